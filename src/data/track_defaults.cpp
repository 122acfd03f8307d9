/*
 * Matches the free-form language tag and title of a media track to a fixed set of languages, and
 * picks the track that suits a wanted language. Everything reads one table built on first use: the
 * codes, the tag and title matching and the display names all come from its rows. Choosing a track
 * runs the matching twice per track, once on the tag alone and once on the title alone, so that
 * the two can be ranked.
 */
#include "data/track_defaults.h"

#include <QRegularExpression>

#include <array>

namespace nuvaro {

namespace {

// Tags are compared whole and words are searched for inside a title, both against lowered text, so
// both must be written in lower case here.
struct Language {
    const char* code;
    std::vector<const char*> tags;
    std::vector<const char*> words;
    const char* swedish;
    const char* english;
};

// The row order counts: it is the order of codes(), and the first row that matches wins in
// codeOf().
const std::vector<Language>& languages()
{
    static const std::vector<Language> table = {
        {"sv", {"sv", "swe"}, {"swedish", "svenska"}, "Svenska", "Swedish"},
        {"en", {"en", "eng"}, {"english", "engelska"}, "Engelska", "English"},
        {"no", {"no", "nor", "nb", "nob", "nn", "nno"}, {"norwegian", "norsk", "norska"}, "Norska", "Norwegian"},
        {"da", {"da", "dan"}, {"danish", "dansk", "danska"}, "Danska", "Danish"},
        {"fi", {"fi", "fin"}, {"finnish", "suomi", "finska"}, "Finska", "Finnish"},
        {"de", {"de", "ger", "deu"}, {"german", "deutsch", "tyska"}, "Tyska", "German"},
        {"fr", {"fr", "fre", "fra"}, {"french", "francais", "franska"}, "Franska", "French"},
        {"es", {"es", "spa"}, {"spanish", "espanol", "spanska"}, "Spanska", "Spanish"},
        {"it", {"it", "ita"}, {"italian", "italiano", "italienska"}, "Italienska", "Italian"},
        {"ar", {"ar", "ara"}, {"arabic", "arabiska"}, "Arabiska", "Arabic"},
        {"tr", {"tr", "tur"}, {"turkish", "turkce", "turkiska"}, "Turkiska", "Turkish"},
    };
    return table;
}

}  // namespace

const QStringList& TrackDefaults::codes()
{
    static const QStringList list = [] {
        QStringList out;
        for (const Language& l : languages())
            out << QString::fromLatin1(l.code);
        return out;
    }();
    return list;
}

std::optional<QString> TrackDefaults::codeOf(const std::optional<QString>& tag, const std::optional<QString>& title)
{
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const QString lowered = tag.value_or(QString()).toLower();
    // Only the part before the first separator counts: "en-US" is lowered to "en-us" and looked up
    // as "en". A part found in no row falls through to the title.
    const QString part = lowered.section(separator, 0, 0);
    if (!part.isEmpty())
        for (const Language& l : languages())
            for (const char* t : l.tags)
                if (part == QLatin1String(t))
                    return QString::fromLatin1(l.code);
    // A title naming two languages gets the earlier row: "English / Svenska" gives "sv".
    const QString name = title.value_or(QString()).toLower();
    if (!name.isEmpty())
        for (const Language& l : languages())
            for (const char* w : l.words)
                if (name.contains(QLatin1String(w)))
                    return QString::fromLatin1(l.code);
    return std::nullopt;
}

std::optional<int> TrackDefaults::bestIndex(const QString& code, const std::vector<TrackLanguage>& tracks)
{
    std::optional<int> best;
    int bestScore = 0;
    for (int i = 0; i < int(tracks.size()); ++i) {
        int score = 0;
        // Passing the tag without a title keeps a title match from scoring 2.
        if (codeOf(tracks[size_t(i)].language) == code)
            score = 2;
        else if (codeOf(std::nullopt, tracks[size_t(i)].title) == code)
            score = 1;
        // Strictly greater, so the earlier track keeps a tie and a score of 0 is never chosen. For
        // "sv", an untagged track titled "Svenska", then tracks tagged "swe" and "sv", score 1, 2,
        // 2: index 1 wins.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

QString TrackDefaults::nameOf(const QString& code, const QString& uiLanguage)
{
    for (const Language& l : languages())
        if (code == QLatin1String(l.code))
            return QString::fromUtf8(uiLanguage == u"sv" ? l.swedish : l.english);
    return code;
}

}  // namespace nuvaro
