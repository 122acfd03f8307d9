/*
 * Stateless adapter that lets QML address palettes by a plain int, which each lookup converts with
 * appPalette::fromIndex.
 */
#pragma once
// The palettes as QML sees them (QML: Palettes): names, labels, backdrop assets, colours.

#include "appearance/app_palette.h"

#include <QObject>
#include <QQmlEngine>

namespace nuvaro {

class Palettes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count CONSTANT)
public:
    // Makes a new object per call and sets no ownership, so the engine that asked for it owns and
    // deletes it.
    static Palettes* create(QQmlEngine*, QJSEngine*) { return new Palettes; }
    static int count() { return appPaletteCount; }
    Q_INVOKABLE QString name(int index) const { return appPalette::name(appPalette::fromIndex(index)); }
    Q_INVOKABLE QString label(int index) const { return appPalette::label(appPalette::fromIndex(index)); }
    // "qrc:/assets/themes/<stem>.png"
    Q_INVOKABLE QString assetUrl(int index) const
    {
        // The asset path has no scheme or leading slash of its own: "assets/themes/x.png" becomes
        // "qrc:/assets/themes/x.png".
        return QStringLiteral("qrc:/") + appPalette::asset(appPalette::fromIndex(index));
    }
    Q_INVOKABLE QColor accent(int index) const { return appPalette::accent(appPalette::fromIndex(index)); }
    Q_INVOKABLE QColor darkBackground(int index) const { return appPalette::darkBackground(appPalette::fromIndex(index)); }
    Q_INVOKABLE int parse(const QString& text) const { return int(appPalette::parse(text)); }
};

}  // namespace nuvaro
