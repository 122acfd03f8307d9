#pragma once
// The picture of one library entry: its poster or logo from the network when the address is a
// plain http(s) one, and otherwise a placeholder made from the entry's name (a two-colour gradient
// whose hue follows the name, with the name or its initials over it) or, for films and series, the
// product's missing-cover picture.

#include "data/library_records.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <optional>

namespace nuvaro {

namespace artwork {

// The address to load: `picture` when given, else the entry's poster, else its logo; none when
// that is not an http or https address with a host and without user information.
std::optional<QString> pictureUri(const LibraryChannel& entry, const std::optional<QString>& picture = std::nullopt);
// The same test on one candidate text.
std::optional<QString> usableAddress(const QString& candidate);

// h = 7, then h = (h × 31 + c) AND 0xFFFFF for each code point c of the name.
quint32 placeholderHash(const QString& name);
// The hash modulo 360, in degrees.
int placeholderHue(const QString& name);
// The gradient's colours: hue / 0.45 / 0.26 at the top left, hue + 40 / 0.5 / 0.12 at the bottom right.
QColor placeholderStart(int hue);
QColor placeholderEnd(int hue);
// The first code points of the first two words, in upper case, once bracketed and parenthesised
// parts are left out; "" when the name has no letters or digits.
QString initials(const QString& name);

// The missing-cover picture in the resources.
inline constexpr const char* coverMissingUrl = "qrc:/assets/brand/cover-missing.jpg";
// Network pictures are decoded at this width.
inline constexpr int decodeWidth = 360;

}  // namespace artwork

// QML's view of the rules above.
class ArtworkRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isComputer READ isComputer CONSTANT)
    Q_PROPERTY(QString coverMissing READ coverMissing CONSTANT)
    Q_PROPERTY(int decodeWidth READ decodeWidth CONSTANT)
public:
    static ArtworkRules* create(QQmlEngine*, QJSEngine*) { return new ArtworkRules; }

    // A desktop platform (Windows, macOS or Linux): always true in this build.
    static bool isComputer() { return true; }
    static QString coverMissing() { return QString::fromLatin1(artwork::coverMissingUrl); }
    static int decodeWidth() { return artwork::decodeWidth; }

    // The first non-empty of picture, poster and logo, when it passes the address test; else "".
    Q_INVOKABLE static QString pictureUri(const QString& picture, const QString& poster, const QString& logo);
    Q_INVOKABLE static int hue(const QString& name) { return artwork::placeholderHue(name); }
    Q_INVOKABLE static QColor startColor(const QString& name) { return artwork::placeholderStart(hue(name)); }
    Q_INVOKABLE static QColor endColor(const QString& name) { return artwork::placeholderEnd(hue(name)); }
    Q_INVOKABLE static QString initials(const QString& name) { return artwork::initials(name); }
};

}  // namespace nuvaro
