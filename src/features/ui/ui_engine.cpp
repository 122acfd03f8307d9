/*
 * Prepares a QML engine for use: the icon font is looked up once per process, while the import
 * path and the picture factory are added to each engine that lacks them.
 */
#include "features/ui/ui_engine.h"

#include "appearance/theme.h"
#include "features/ui/network_pictures.h"

#include <QFile>
#include <QFontDatabase>
#include <QQmlEngine>

namespace nuvaro {

void prepareQmlEngine(QQmlEngine* engine)
{
    // Runs on the first call only, so the QGuiApplication that QFontDatabase needs must already
    // exist.
    static const bool fontReady = [] {
        if (QFontDatabase::families().contains(Theme::iconFont()))
            return true;
        // fontconfig does not know the font (a private font folder): load the packaged file.
        const QString path =
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        return QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0;
    }();
    if (!fontReady)
        qWarning("the Material icon font is not installed; icons show as their names");
    if (engine && !engine->importPathList().contains(QStringLiteral("qrc:/")))
        engine->addImportPath(QStringLiteral("qrc:/"));
    NetworkPictures::install(engine);
}

}  // namespace nuvaro
