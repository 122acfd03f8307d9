#include "appearance/looks.h"

#include "appearance/theme.h"

namespace nuvaro {

DeviceLook* DeviceLook::instance()
{
    static DeviceLook* look = new DeviceLook;
    return look;
}

DeviceLook* DeviceLook::create(QQmlEngine*, QJSEngine*)
{
    DeviceLook* look = instance();
    QJSEngine::setObjectOwnership(look, QJSEngine::CppOwnership);
    return look;
}

QColor PanelLook::panel() const { return withOpacity(scheme.surface, 0.86); }
QColor PanelLook::focusFill() const { return tv ? QColor(Qt::white) : withOpacity(scheme.onSurface, 0.14); }
QColor PanelLook::row() const { return withOpacity(scheme.surfaceContainerHighest, 0.72); }
QColor PanelLook::onFocusMuted() const { return tv ? withOpacity(QColor(Qt::black), 0.54) : scheme.onSurfaceVariant; }
QColor PanelLook::edge() const { return scheme.outlineVariant; }
QColor PanelLook::muted() const { return scheme.onSurfaceVariant; }

}  // namespace nuvaro
