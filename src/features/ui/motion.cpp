/*
 * Holds the one animation switch, created on first use and shared by C++ and QML.
 */
#include "features/ui/motion.h"

namespace nuvaro {

Motion::Motion() : enabled_(qgetenv("NUVARO_ANIMATIONS") != "0") {}

Motion* Motion::instance()
{
    static Motion* motion = new Motion;
    return motion;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*)
{
    Motion* m = instance();
    // Keeps the QML engine from deleting the object that instance() goes on returning.
    QJSEngine::setObjectOwnership(m, QJSEngine::CppOwnership);
    return m;
}

void Motion::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    emit enabledChanged();
}

}  // namespace nuvaro
