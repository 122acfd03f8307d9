/*
 * Judges playlist categories and channel names by the words in them, in order to sort them for a
 * viewer's country. Category names are first normalised by words, then compared with fixed word
 * lists; categoryRank turns the hits into a number, and orderCategories sorts by it together with
 * pins and usage. Swedish live channels have a separate ranking, given once as an SQL expression
 * and once as a C++ function. Both are built from the same two tables, so that they agree. The
 * tables and patterns are created on first use or at compile time and do not change afterwards.
 */
#include "data/category_policy.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace nuvaro {

namespace {

using WordList = std::vector<QString>;

// The lists hold UTF-8 literals such as "populära". Entries must be lower case and free of the
// separators that words removes, or they cannot match.
WordList list(std::initializer_list<const char*> items)
{
    WordList out;
    for (const char* i : items)
        out.push_back(QString::fromUtf8(i));
    return out;
}

const WordList& swedishSportWords()
{
    static const WordList w = list({"allsvenskan", "superettan", "shl", "hockeyallsvenskan", "svensk sport"});
    return w;
}

const WordList& foreignWords()
{
    static const WordList w =
        list({"arabic", "arabiska", "albania", "albanien", "albanska", "albanian", "turkish", "turkiska", "turkey",
              "kurdish", "ex yu", "czech", "slovakia", "ramadan", "globoplay", "india", "indian", "hindi", "china",
              "chinese", "russian", "ryska"});
    return w;
}

const WordList& nordicWords()
{
    static const WordList w = list({"nordic", "nordisk", "nordiska", "scandinavia", "skandinavien"});
    return w;
}

const WordList& highlightWords()
{
    static const WordList w = list({"4k", "uhd", "top", "popular", "populära", "premiere", "premiär", "multi sub",
                                    "multisub", "storfilmer"});
    return w;
}

const QSet<QString>& nordicCountries()
{
    static const QSet<QString> s{"SE", "NO", "DK", "FI", "IS"};
    return s;
}

const QSet<QString>& mainCountries()
{
    static const QSet<QString> s{"SE", "NO", "DK", "FI", "IS", "GB", "DE", "FR", "ES", "IT", "NL", "PL"};
    return s;
}

// A vector and not a map, because the order decides: the first country with a hit wins. "US | SE"
// contains words of both and gives "SE", which stands first.
const std::vector<std::pair<QString, WordList>>& countryWords()
{
    static const std::vector<std::pair<QString, WordList>> table = {
        {"SE", list({"se", "swe", "sweden", "svenska", "svensk", "sverige", "swedish", "astrid lindgren", "beck",
                     "wallander", "barn"})},
        {"NO", list({"no", "nor", "norway", "norge", "norsk", "norwegian"})},
        {"DK", list({"dk", "denmark", "danmark", "dansk", "danish"})},
        {"FI", list({"fi", "finland", "finska", "finnish"})},
        {"IS", list({"iceland", "island", "isländska"})},
        {"US", list({"us", "usa", "united states", "american", "amerikanska", "hollywood"})},
        {"GB", list({"uk", "gb", "united kingdom", "british", "english", "engelska", "england", "britbox"})},
        {"DE", list({"de", "germany", "tyska", "german", "deutschland", "zdf", "ard"})},
        {"FR", list({"fr", "france", "franska", "french"})},
        {"ES", list({"es", "spain", "spanska", "spanish"})},
        {"IT", list({"it", "italy", "italien", "italian", "mediaset", "rai"})},
        {"NL", list({"nl", "netherlands", "holland", "dutch"})},
        {"PL", list({"pl", "poland", "polska", "polish"})},
    };
    return table;
}

// Narrower than countryWords: these are names that stand for the country itself when they make up
// the whole category. Short codes such as "se" and themes such as "beck" are left out.
const QMap<QString, WordList>& countryNames()
{
    static const QMap<QString, WordList> table = {
        {"SE", list({"sweden", "sverige", "svenska", "swedish", "svensk"})},
        {"NO", list({"norway", "norge", "norsk", "norwegian"})},
        {"DK", list({"denmark", "danmark", "dansk", "danish"})},
        {"FI", list({"finland", "finska", "finnish"})},
        {"IS", list({"iceland", "island"})},
        {"US", list({"usa", "united states"})},
        {"GB", list({"uk", "united kingdom"})},
        {"DE", list({"germany", "deutschland", "german"})},
        {"FR", list({"france", "french"})},
        {"ES", list({"spain", "spanish"})},
        {"IT", list({"italy", "italian"})},
        {"NL", list({"netherlands", "dutch"})},
        {"PL", list({"poland", "polish"})},
    };
    return table;
}

// The spaces around name and word make this a whole-word test that also works at both ends: "uk"
// is found in "UK|Sport" but not in "Ukraine". An entry of two words needs a single space between
// them, which "EX-YU" has after normalising.
bool anyMatches(const QString& name, const WordList& words)
{
    const QString padded = QLatin1Char(' ') + category_detail::words(name) + QLatin1Char(' ');
    for (const QString& w : words)
        if (padded.contains(QLatin1Char(' ') + w + QLatin1Char(' ')))
            return true;
    return false;
}

}  // namespace

QRegularExpression namePattern(const QString& pattern, QRegularExpression::PatternOptions extra)
{
    // The Unicode option makes \w and \s cover letters such as "å" and not just ASCII.
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
}

namespace category_detail {

// A run of separators becomes one space, but spaces beside it stay: "UK|Sport" gives "uk sport",
// while "UK | Sport" keeps three spaces. Callers that compare whole names must trim.
QString words(const QString& name)
{
    static const QRegularExpression separators = namePattern(QStringLiteral("[_|/\\[\\]():-]+"));
    return name.toLower().replace(separators, QStringLiteral(" "));
}

// The word must already be lower case, since only the name is normalised.
bool matches(const QString& name, const QString& word)
{
    return (QLatin1Char(' ') + words(name) + QLatin1Char(' ')).contains(QLatin1Char(' ') + word + QLatin1Char(' '));
}

bool foreignLanguage(const QString& name) { return anyMatches(name, foreignWords()); }

bool isCountryName(const QString& name, const QString& country)
{
    auto it = countryNames().constFind(country);
    if (it == countryNames().constEnd())
        return false;
    // The whole name must match: "[Sweden]" counts as the country, "Sweden Sport" does not.
    const QString trimmed = words(name).trimmed();
    return std::find(it->begin(), it->end(), trimmed) != it->end();
}

}  // namespace category_detail

bool adultCategory(const QString& name)
{
    const QString w = category_detail::words(name);
    // The channel brand contains "adult" and would otherwise match below.
    if (w.contains(QLatin1String("adult swim")))
        return false;
    // \z, not $: the name must not count as ended before a final newline.
    static const QRegularExpression adult = namePattern(
        QString::fromUtf8("(^|[^a-z0-9åäö])(adults?|xxx|porn\\w*|eroti\\w*|vuxen\\w*|nsfw)([^a-z0-9åäö]|\\z)|18\\s*\\+"),
        QRegularExpression::CaseInsensitiveOption);
    // The words need a non-letter, non-digit or the end on both sides, so "adulthood" does not
    // match, whereas "porn", "eroti" and "vuxen" accept any ending. "18+" and "18 +" match
    // anywhere in the name.
    return adult.match(w).hasMatch();
}

std::optional<QString> categoryCountry(const QString& name)
{
    const QString padded = QLatin1Char(' ') + category_detail::words(name) + QLatin1Char(' ');
    for (const auto& [country, words] : countryWords())
        for (const QString& w : words)
            if (padded.contains(QLatin1Char(' ') + w + QLatin1Char(' ')))
                return country;
    return std::nullopt;
}

// Lower numbers come first, and the first rule that fits decides. For live categories and a viewer
// in "SE", "Sverige" gives -1, "Norge" 2, "Deutschland" 3, a name without known words 4, "USA
// Sport" 5 and "Arabic" 6.
int categoryRank(const QString& name, const QString& country, const std::optional<QString>& kind)
{
    if (adultCategory(name))
        return 99;
    if (category_detail::isCountryName(name, country))
        return -1;
    const bool live = kind && *kind == QLatin1String("live");
    static const QRegularExpression twentyFourSeven = namePattern(QStringLiteral("24\\s*[/|:\\-]?\\s*7"));
    // Tested on the raw name; "24/7", "24-7", "24 7" and "247" all match. The rank puts these
    // behind everything but adult categories.
    if (live && twentyFourSeven.match(name).hasMatch())
        return 90;
    if (live && country == QLatin1String("SE") && anyMatches(name, swedishSportWords()))
        return 1;
    // Comes before the country test, so "UK Indian" gets 6 even for a viewer in "GB".
    if (category_detail::foreignLanguage(name))
        return 6;
    const std::optional<QString> c = categoryCountry(name);
    if (c && *c == country)
        return 0;
    const bool nordicViewer = nordicCountries().contains(country);
    if (nordicViewer && anyMatches(name, nordicWords()))
        return 0;
    const bool filmsOrSeries = kind && (*kind == QLatin1String("vod") || *kind == QLatin1String("series"));
    // Films and series in English, or with a highlight word, rank just behind the viewer's own;
    // live categories skip this rule.
    if (filmsOrSeries && ((c && (*c == QLatin1String("US") || *c == QLatin1String("GB"))) ||
                          anyMatches(name, highlightWords())))
        return 1;
    if (nordicViewer && c && nordicCountries().contains(*c))
        return 2;
    if (c && mainCountries().contains(*c))
        return 3;
    // Of the countries in the word table, only "US" is missing from mainCountries, so this rank is
    // for American categories that no earlier rule took.
    if (c)
        return 5;
    return 4;
}

QStringList orderCategories(const QStringList& groups, const QString& country, const std::optional<QString>& kind,
                            const QSet<QString>& pinned, const QMap<QString, qint64>& usage)
{
    // The sort keys are worked out once per group, because the ranking runs several patterns and
    // would otherwise repeat in every comparison.
    struct Record {
        int adult;
        QString group;
        QString name;
        int pinned;
        int rank;
        qint64 used;
    };
    std::vector<Record> records;
    records.reserve(size_t(groups.size()));
    for (const QString& g : groups)
        records.push_back(Record{adultCategory(g) ? 1 : 0, g, g.toLower(), pinned.contains(g) ? 0 : 1,
                                 categoryRank(g, country, kind), usage.value(g, 0)});
    // Adult comes before pinned, so a pinned adult category still stays below all others. Then
    // follow rank, higher usage and the lower-cased name. The stable sort keeps the input order of
    // names that differ only in case.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.adult != b.adult)
            return a.adult < b.adult;
        if (a.pinned != b.pinned)
            return a.pinned < b.pinned;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.used != b.used)
            return a.used > b.used;
        return a.name < b.name;
    });
    QStringList out;
    out.reserve(qsizetype(records.size()));
    for (const Record& r : records)
        out << r.group;
    return out;
}

QString preferredCountry(const QString& setting, const std::optional<QString>& region, const QString& language)
{
    // A setting other than "auto" is returned as written; only the region is converted to upper
    // case.
    if (setting != QLatin1String("auto"))
        return setting;
    if (region && !region->isEmpty())
        return region->toUpper();
    static const QMap<QString, QString> byLanguage = {{"sv", "SE"}, {"nb", "NO"}, {"nn", "NO"},
                                                      {"da", "DK"}, {"fi", "FI"}, {"de", "DE"},
                                                      {"fr", "FR"}, {"es", "ES"}, {"en", "US"}};
    // An empty or missing region leaves the language to decide, and a language outside the table
    // gives "SE".
    return byLanguage.value(language, QStringLiteral("SE"));
}

namespace {

// The parts removed from a lower-cased channel name, in order; "se" last of all.
constexpr const char* kSwedishNameTokens[] = {"sweden", "swedish", "sverige", "svenska", "fhd", "uhd",  "4k",
                                              "hd",     "hevc",    "h265",    "h264",    "1080p", "720p", " se ",
                                              "swe",    " ",       "|",       ":",       "-",     "_",    "[",
                                              "]",      "(",       ")",       ".",       "se"};

// The name must be what is left after all tokens are removed, because both rankings compare the
// whole text. An entry containing a space or "hd", for example, could not be reached.
struct SwedishChannel {
    const char* name;  // normalised, UTF-8
    int rank;
};
// Several spellings share a rank, such as "sjuan", "tv7" and "kanal7". The names are distinct, so
// the order of the entries does not affect the result.
constexpr SwedishChannel kSwedishChannels[] = {
    {"svt1", 0},     {"svt01", 0},   {"svtett", 0},      {"svt2", 1},      {"svt02", 1},    {"svttva", 1},
    {"svttv\xc3\xa5", 1}, {"tv3", 2}, {"kanal3", 2},   {"tv4", 3},       {"kanal4", 3},   {"kanal5", 4},
    {"tv5", 4},      {"tv6", 5},     {"kanal6", 5},      {"sjuan", 6},     {"tv7", 6},      {"kanal7", 6},
    {"kanal9", 7},   {"tv9", 7},     {"tv10", 8},        {"kanal10", 8},   {"kanal11", 9},  {"tv11", 9},
    {"tv12", 10},    {"kanal12", 10}, {"eurosport1", 11}, {"eurosport", 11}, {"eurosport2", 12},
};
// Must stay above the highest rank in the table, 12, so that unlisted channels follow the listed
// ones.
constexpr int kSwedishOtherRank = 20;

}  // namespace

const QString& swedishLiveChannelOrderSql()
{
    static const QString sql = [] {
        QString n = QStringLiteral("lower(name)");
        // Each round wraps the previous expression, so the first token is innermost and is removed
        // first. "fhd" and "uhd" must go before "hd", or an "f" or "u" would remain. Tokens and
        // names go into the quotes unescaped, so none may contain a single quote.
        for (const char* t : kSwedishNameTokens)
            n = QStringLiteral("replace(") + n + QStringLiteral(", '") + QString::fromUtf8(t) + QStringLiteral("', '')");
        QStringList whens;
        for (const SwedishChannel& c : kSwedishChannels)
            whens << QStringLiteral("WHEN '") + QString::fromUtf8(c.name) + QStringLiteral("' THEN ") +
                         QString::number(c.rank);
        return QStringLiteral("CASE ") + n + QLatin1Char(' ') + whens.join(QLatin1Char(' ')) + QStringLiteral(" ELSE ") +
               QString::number(kSwedishOtherRank) + QStringLiteral(" END");
    }();
    return sql;
}

// "SE: TV4 FHD" is lower-cased, loses "fhd", the spaces and the colon, and becomes "setv4";
// removing "se" last leaves "tv4", rank 3.
int swedishLiveChannelRank(std::string_view utf8Name)
{
    // The same steps as the SQL expression, on bytes: SQLite's lower() folds ASCII letters only,
    // and each replace() removes every occurrence, left to right, without overlaps.
    std::string n(utf8Name);
    for (char& ch : n)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    for (const char* token : kSwedishNameTokens) {
        const std::string_view t(token);
        size_t at = n.find(t);
        if (at == std::string::npos)
            continue;
        // Closes the gaps in place: out is the write position, and each kept stretch between two
        // hits moves down to it. In "hdtv4hd", the three bytes "tv4" move to the front and the
        // text is cut to 3.
        size_t out = at;
        while (at != std::string::npos) {
            const size_t from = at + t.size();
            // The search goes on behind the removed token, so a token formed by the removal stays,
            // as with replace(): "hhdd" becomes "hd".
            at = n.find(t, from);
            const size_t end = at == std::string::npos ? n.size() : at;
            // Source and target may overlap, which memmove allows. The target always lies before
            // the source, so bytes not yet searched stay intact.
            std::memmove(n.data() + out, n.data() + from, end - from);
            out += end - from;
        }
        n.resize(out);
    }
    for (const SwedishChannel& c : kSwedishChannels)
        if (n == c.name)
            return c.rank;
    return kSwedishOtherRank;
}

int swedishOtherLiveChannelRank() { return kSwedishOtherRank; }

}  // namespace nuvaro
