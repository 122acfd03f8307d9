/*
 * Gives a library entry something to draw: an address that passes the image check, or a hue, two
 * gradient colours and initials derived from the name alone. Both forms of pictureUri choose one
 * candidate first and test only that one, so a rejected poster is not followed by a try of the
 * logo.
 */
#include "features/films/media_artwork.h"

#include "features/common/common_ui.h"

#include <QRegularExpression>

namespace nuvaro::artwork {

std::optional<QString> usableAddress(const QString& candidate)
{
    const QString address = CommonUi::usableImageAddress(candidate);
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

std::optional<QString> pictureUri(const LibraryChannel& entry, const std::optional<QString>& picture)
{
    QString candidate;
    if (picture)
        candidate = *picture;
    else if (entry.metadata.poster())
        candidate = *entry.metadata.poster();
    else if (entry.logo)
        candidate = *entry.logo;
    return usableAddress(candidate);
}

quint32 placeholderHash(const QString& name)
{
    quint32 h = 7;
    // Code points, not UTF-16 units, so a surrogate pair counts once. The mask keeps 20 bits, so
    // the product with 31 fits 32 bits. "AB" goes 7, 282, 8808, which gives hue 168.
    for (const char32_t c : name.toUcs4())
        h = (h * 31 + quint32(c)) & 0xFFFFFu;
    return h;
}

int placeholderHue(const QString& name) { return int(placeholderHash(name) % 360); }

QColor placeholderStart(int hue) { return QColor::fromHslF(float(hue % 360) / 360.0f, 0.45f, 0.26f); }

QColor placeholderEnd(int hue) { return QColor::fromHslF(float((hue + 40) % 360) / 360.0f, 0.5f, 0.12f); }

QString initials(const QString& name)
{
    static const QRegularExpression bracketed(QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)"));
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QString text = name;
    // A space keeps the words around a removed part separate: "Blue(HD)Sky" gives "BS", not "B".
    text.replace(bracketed, QStringLiteral(" "));
    const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        const QString& piece = pieces[i];
        // The whole first code point, also one outside the basic plane.
        const qsizetype length = piece.size() > 1 && piece[0].isHighSurrogate() && piece[1].isLowSurrogate() ? 2 : 1;
        out += piece.left(length);
    }
    return out.toUpper();
}

}  // namespace nuvaro::artwork

namespace nuvaro {

QString ArtworkRules::pictureUri(const QString& picture, const QString& poster, const QString& logo)
{
    // Empty text counts as missing here, while the overload above takes any set picture.
    const QString candidate = !picture.isEmpty() ? picture : !poster.isEmpty() ? poster : logo;
    return artwork::usableAddress(candidate).value_or(QString());
}

}  // namespace nuvaro
