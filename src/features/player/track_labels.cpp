/*
 * Turns a track's language tag and title into the words shown for it, in Swedish or English. One
 * table of languages is indexed on first use and only read afterwards. languageName finds a tag's
 * name there, and describeTrack joins that name with whatever the title adds to it. Any interface
 * language other than "sv" gets the English names.
 */
#include "features/player/track_labels.h"

#include "l10n/app_localizations.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace nuvaro {

namespace {

struct LanguageRow {
    const char* code;
    // Some languages have two codes in use, such as "deu" and "ger" for German; both must be
    // listed to be recognised.
    std::vector<const char*> threeLetter;
    const char* english;
    const char* swedish;
};

// The 44 languages in display order.
const std::vector<LanguageRow>& languageRows()
{
    // "no" and "nb" carry the same names on purpose of display: either tag reads "Norwegian" or
    // "Norska".
    static const std::vector<LanguageRow> rows = {
        {"sv", {"swe"}, "Swedish", "Svenska"},
        {"en", {"eng"}, "English", "Engelska"},
        {"da", {"dan"}, "Danish", "Danska"},
        {"no", {"nor"}, "Norwegian", "Norska"},
        {"nb", {"nob"}, "Norwegian", "Norska"},
        {"fi", {"fin"}, "Finnish", "Finska"},
        {"de", {"deu", "ger"}, "German", "Tyska"},
        {"fr", {"fra", "fre"}, "French", "Franska"},
        {"es", {"spa"}, "Spanish", "Spanska"},
        {"it", {"ita"}, "Italian", "Italienska"},
        {"pt", {"por"}, "Portuguese", "Portugisiska"},
        {"nl", {"nld", "dut"}, "Dutch", "Nederländska"},
        {"pl", {"pol"}, "Polish", "Polska"},
        {"ru", {"rus"}, "Russian", "Ryska"},
        {"tr", {"tur"}, "Turkish", "Turkiska"},
        {"ar", {"ara"}, "Arabic", "Arabiska"},
        {"fa", {"fas", "per"}, "Persian", "Persiska"},
        {"he", {"heb"}, "Hebrew", "Hebreiska"},
        {"hi", {"hin"}, "Hindi", "Hindi"},
        {"ja", {"jpn"}, "Japanese", "Japanska"},
        {"ko", {"kor"}, "Korean", "Koreanska"},
        {"zh", {"zho", "chi"}, "Chinese", "Kinesiska"},
        {"cs", {"ces", "cze"}, "Czech", "Tjeckiska"},
        {"el", {"ell", "gre"}, "Greek", "Grekiska"},
        {"hu", {"hun"}, "Hungarian", "Ungerska"},
        {"ro", {"ron", "rum"}, "Romanian", "Rumänska"},
        {"uk", {"ukr"}, "Ukrainian", "Ukrainska"},
        {"is", {"isl", "ice"}, "Icelandic", "Isländska"},
        {"et", {"est"}, "Estonian", "Estniska"},
        {"lv", {"lav"}, "Latvian", "Lettiska"},
        {"lt", {"lit"}, "Lithuanian", "Litauiska"},
        {"hr", {"hrv"}, "Croatian", "Kroatiska"},
        {"sr", {"srp"}, "Serbian", "Serbiska"},
        {"bs", {"bos"}, "Bosnian", "Bosniska"},
        {"sk", {"slk", "slo"}, "Slovak", "Slovakiska"},
        {"sl", {"slv"}, "Slovenian", "Slovenska"},
        {"bg", {"bul"}, "Bulgarian", "Bulgariska"},
        {"th", {"tha"}, "Thai", "Thailändska"},
        {"vi", {"vie"}, "Vietnamese", "Vietnamesiska"},
        {"id", {"ind"}, "Indonesian", "Indonesiska"},
        {"ms", {"msa", "may"}, "Malay", "Malajiska"},
        {"ku", {"kur"}, "Kurdish", "Kurdiska"},
        {"sq", {"sqi", "alb"}, "Albanian", "Albanska"},
        {"mk", {"mkd", "mac"}, "Macedonian", "Makedonska"},
    };
    return rows;
}

// The hashes answer lookups by code. The lists hold the same names in row order, since a QHash has
// no order of its own and describeTrack searches them one after the other.
struct Tables {
    QHash<QString, QString> swedish;
    QHash<QString, QString> english;
    QHash<QString, QString> twoLetterOf;  // three-letter code → two-letter code
    QStringList swedishInOrder;
    QStringList englishInOrder;
};

const Tables& tables()
{
    // Built once, on the first call, and never changed, so references and pointers into it stay
    // valid while the program runs.
    static const Tables t = [] {
        Tables out;
        for (const LanguageRow& row : languageRows()) {
            const QString code = QString::fromLatin1(row.code);
            // The names hold letters beyond ASCII, as in "Nederländska", and need UTF-8 decoding;
            // the codes are plain ASCII.
            out.swedish.insert(code, QString::fromUtf8(row.swedish));
            out.english.insert(code, QString::fromUtf8(row.english));
            out.swedishInOrder << QString::fromUtf8(row.swedish);
            out.englishInOrder << QString::fromUtf8(row.english);
            for (const char* three : row.threeLetter)
                out.twoLetterOf.insert(QString::fromLatin1(three), code);
        }
        return out;
    }();
    return t;
}

// An empty string passes; the caller tests the length first.
bool allLetters(const QString& s)
{
    for (QChar c : s)
        if (!c.isLetter())
            return false;
    return true;
}

}  // namespace

// Names the language of a tag, or gives nothing when it is absent or not in the table. "pt-BR"
// becomes "pt" and then "Portuguese"; "ger" becomes "de" and then "German", or "Tyska" for "sv".
std::optional<QString> languageName(const std::optional<QString>& tag, const QString& uiLanguage)
{
    if (!tag)
        return std::nullopt;
    const QString lowered = tag->toLower().trimmed();
    // "und" and "mis" are the standard codes for undetermined and uncoded languages, so they name
    // nothing.
    if (lowered.isEmpty() || lowered == u"und" || lowered == u"mis")
        return std::nullopt;
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    // Only the part before the first separator counts; region and script are ignored.
    QString part = lowered.section(separator, 0, 0);
    const Tables& t = tables();
    // Three letters must be translated first, because the name tables are keyed by the short
    // codes.
    if (part.size() == 3 && allLetters(part)) {
        const auto it = t.twoLetterOf.constFind(part);
        if (it == t.twoLetterOf.constEnd())
            return std::nullopt;
        part = *it;
    }
    const QHash<QString, QString>& names = uiLanguage == u"sv" ? t.swedish : t.english;
    const auto it = names.constFind(part);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

// With language "swe" and title "Svenska SDH" the label is "Svenska" and the sublabel "SDH"; in an
// English interface the label is "Swedish".
TrackLabel describeTrack(const AppLocalizations& texts, const QString& uiLanguage, const QString& id,
                         const std::optional<QString>& language, const std::optional<QString>& title)
{
    if (id == u"auto")
        return {texts.automaticTrack(), std::nullopt};
    if (id == u"no")
        return {texts.off(), std::nullopt};
    const std::optional<QString> name = languageName(language, uiLanguage);
    const std::optional<QString> rest = title ? std::optional<QString>(title->trimmed()) : std::nullopt;
    if (name) {
        QString remainder = rest.value_or(QString());
        const Tables& t = tables();
        bool cut = false;
        // Both lists are tried, since a title need not be in the interface language. At most one
        // name is cut.
        for (const QStringList* names : {&t.swedishInOrder, &t.englishInOrder}) {
            for (const QString& n : *names) {
                if (remainder.startsWith(n, Qt::CaseInsensitive)) {
                    remainder = remainder.mid(n.size()).trimmed();
                    cut = true;
                    break;
                }
            }
            if (cut)
                break;
        }
        // A remainder that is itself a language tag adds nothing: title "swe" on a Swedish track
        // leaves the name alone.
        if (!remainder.isEmpty() && languageName(remainder, uiLanguage))
            remainder.clear();
        if (remainder.isEmpty())
            return {*name, std::nullopt};
        return {*name, remainder};
    }
    // Without a known language the title serves as label, then the raw tag, then the id. Tag "tlh"
    // without a title reads "tlh".
    if (rest && !rest->isEmpty())
        return {*rest, std::nullopt};
    if (language)
        return {*language, std::nullopt};
    return {id, std::nullopt};
}

// Gives the code that languageName and describeTrack expect as uiLanguage.
QString uiLanguageCode(const AppLocalizations& texts) { return canonicalLanguageCode(texts.localeName()); }

}  // namespace nuvaro
