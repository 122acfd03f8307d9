/*
 * Reads Trakt title objects into checked values, writes them in a flat cache form and picks the
 * title that fits a library name. Both readers end in fromJson, so a cached title passes the same
 * checks as one from the network. Text and pictures of the wrong type become absent, while a
 * number member of the wrong type throws and ends the reading. Matching works because the
 * constructor and matchTrakt derive their keys with the same titleKey function.
 */
#include "data/trakt_title.h"

#include "data/title_key.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace nuvaro {

// A member that must be a number: nullopt when missing or null, the value when it is a number of
// either kind, TraktTypeError for anything else.
std::optional<double> traktNumber(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    // toJson writes absent values as null, so null has to read as absent here.
    if (!value || value->is_null())
        return std::nullopt;
    // Number-like text such as "8.1" throws as well; it is not converted.
    if (!value->is_number())
        throw TraktTypeError();
    return value->get<double>();
}

// The whole part of a number member, kept inside the 64-bit range.
std::optional<qint64> traktWholeNumber(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Integers are read directly because a double is exact only up to 2^53. Unsigned values beyond
    // the signed range are clamped to its maximum.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), quint64(LLONG_MAX)))
                                           : value->get<qint64>();
    const std::optional<double> real = traktNumber(object, key);
    if (!real || !std::isfinite(*real))
        return std::nullopt;
    // Cuts towards zero: 7.9 gives 7 and -7.9 gives -7.
    const double whole = std::trunc(*real);
    // The limit lies just inside the 64-bit range, about 9.22e18; converting a double outside that
    // range would be undefined behaviour.
    if (whole >= 9.2e18 || whole <= -9.2e18)
        return std::nullopt;
    return qint64(whole);
}

QString traktKindName(TraktKind kind) { return kind == TraktKind::movie ? QStringLiteral("movie") : QStringLiteral("show"); }

QString traktKindText(TraktKind kind) { return QStringLiteral("TraktKind.") + traktKindName(kind); }

std::optional<TraktKind> traktKindFromName(const QString& name)
{
    if (name == QLatin1String("movie"))
        return TraktKind::movie;
    if (name == QLatin1String("show"))
        return TraktKind::show;
    return std::nullopt;
}

std::optional<TraktKind> traktKindOf(const LibraryChannel& entry)
{
    // Tested before the kind, so an episode is refused whatever its kind says.
    if (entry.seriesId)
        return std::nullopt;
    if (entry.kind == QLatin1String("vod"))
        return TraktKind::movie;
    if (entry.kind == QLatin1String("series"))
        return TraktKind::show;
    return std::nullopt;
}

namespace {


std::optional<QString> cleanText(const Json* value, int maxLength)
{
    if (!value || !value->is_string())
        return std::nullopt;
    QString text = toQString(value->get_ref<const std::string&>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The length is counted in UTF-16 units, after the outer spaces have been removed.
    if (text.size() > maxLength)
        text.truncate(maxLength);
    return text;
}

// Accepts a string or an array whose first element is a string, and skips other or empty values:
// {"poster": ["a", "b"], "thumb": []} gives only poster → a.
QList<std::pair<QString, QString>> imageMap(const Json* value)
{
    QList<std::pair<QString, QString>> out;
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it) {
        const Json& v = it.value();
        const Json* picked = nullptr;
        if (v.is_string())
            picked = &v;
        else if (v.is_array() && !v.empty() && v.front().is_string())
            picked = &v.front();
        if (picked && !picked->get_ref<const std::string&>().empty())
            out.append({toQString(it.key()), toQString(picked->get_ref<const std::string&>())});
    }
    return out;
}

// Separate from the template because the text must first be converted to a standard string;
// overload resolution prefers this one for QString.
Json orNull(const std::optional<QString>& v) { return v ? Json(toStd(*v)) : Json(nullptr); }
template <typename T>
Json orNull(const std::optional<T>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

}  // namespace

// key_ reads f_.title and not the moved-from parameter, which works because f_ is declared, and so
// initialized, first.
TraktTitle::TraktTitle(Fields fields) : f_(std::move(fields)), key_(titleKey(f_.title).key) {}

std::optional<QString> TraktTitle::image(const QString& kind) const
{
    for (const auto& [name, address] : f_.images)
        if (name == kind)
            return address;
    return std::nullopt;
}

std::optional<TraktTitle> TraktTitle::fromJson(TraktKind kind, const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> title = stringMember(value, "title");
    // Trimming serves only this test; the title is stored with its spaces.
    if (!title || title->trimmed().isEmpty())
        return std::nullopt;
    const Json* ids = member(value, "ids");
    if (!ids || !ids->is_object())
        return std::nullopt;
    const std::optional<qint64> traktId = traktWholeNumber(*ids, "trakt");
    if (!traktId)
        return std::nullopt;

    Fields f;
    f.kind = kind;
    f.title = *title;
    f.traktId = *traktId;
    // A year outside the int range becomes absent, where a plain conversion would change its
    // value.
    if (const std::optional<qint64> year = traktWholeNumber(value, "year");
        year && *year >= std::numeric_limits<int>::min() && *year <= std::numeric_limits<int>::max())
        f.year = int(*year);
    f.tmdbId = traktWholeNumber(*ids, "tmdb");
    f.imdbId = stringMember(*ids, "imdb");
    // A rating of 0 is treated as no rating; 10 is still accepted.
    if (const std::optional<double> rating = traktNumber(value, "rating"); rating && *rating > 0 && *rating <= 10)
        f.rating = rating;
    // Zero votes is kept as a real count, unlike a zero rating.
    if (const std::optional<qint64> votes = traktWholeNumber(value, "votes"); votes && *votes >= 0)
        f.votes = votes;
    f.overview = cleanText(member(value, "overview"), 600);
    f.originalTitle = cleanText(member(value, "original_title"), 200);
    if (const Json* genres = member(value, "genres"); genres && genres->is_array()) {
        int considered = 0;
        for (const Json& genre : *genres) {
            // The limit counts the entries looked at, not those kept: ["a", 1, "", "b", "c"] gives
            // a and b, and c is never reached.
            if (considered++ == 4)
                break;
            if (!genre.is_string())
                continue;
            const QString text = toQString(genre.get_ref<const std::string&>()).trimmed();
            if (!text.isEmpty())
                f.genres << text;
        }
    }
    f.images = imageMap(member(value, "images"));
    return TraktTitle(std::move(f));
}

std::optional<TraktTitle> TraktTitle::fromCache(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> kindName = stringMember(value, "kind");
    const std::optional<TraktKind> kind = kindName ? traktKindFromName(*kindName) : std::nullopt;
    // The kind has to come from the entry itself, so one without a known kind is dropped.
    if (!kind)
        return std::nullopt;
    Json trakt = Json::object();
    Json ids = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        // Undoes the flattening of toJson: {"kind": "movie", "title": "T", "trakt": 7} becomes
        // {"title": "T", "ids": {"trakt": 7}}, the shape fromJson expects.
        if (key == "trakt" || key == "tmdb" || key == "imdb")
            ids[key] = it.value();
        else if (key != "kind")
            trakt[key] = it.value();
    }
    trakt["ids"] = std::move(ids);
    return fromJson(*kind, trakt);
}

Json TraktTitle::toJson() const
{
    // The member names must stay in step with fromCache, which sorts the ids from the rest by
    // name.
    Json out = Json::object();
    out["kind"] = toStd(traktKindName(f_.kind));
    out["title"] = toStd(f_.title);
    out["year"] = orNull(f_.year);
    out["trakt"] = f_.traktId;
    out["tmdb"] = orNull(f_.tmdbId);
    out["imdb"] = orNull(f_.imdbId);
    out["rating"] = orNull(f_.rating);
    out["votes"] = orNull(f_.votes);
    out["overview"] = orNull(f_.overview);
    Json genres = Json::array();
    for (const QString& genre : f_.genres)
        genres.push_back(toStd(genre));
    out["genres"] = std::move(genres);
    out["original_title"] = orNull(f_.originalTitle);
    Json pictures = Json::object();
    for (const auto& [name, address] : f_.images)
        pictures[toStd(name)] = toStd(address);
    out["images"] = std::move(pictures);
    return out;
}

QString TraktRating::label() const
{
    QString count;
    // Below 1000 the count is exact, above it is rounded to thousands: 1499 gives 1k, 1500 gives
    // 2k and 1,234,567 gives 1235k.
    if (votes < 1000)
        count = QString::number(votes);
    else
        count = QString::number(qint64(std::round(double(votes) / 1000.0))) + QLatin1Char('k');
    return QStringLiteral("Trakt ") + QString::number(score, 'f', 1) + QStringLiteral("/10 · ") + count;
}

std::optional<TraktTitle> matchTrakt(const QList<TraktTitle>& candidates, TraktKind kind, const QString& name,
                                     std::optional<int> year)
{
    const TitleKey key = titleKey(name);
    if (key.key.size() < 2)
        return std::nullopt;
    // A year passed in overrides the year tag of the name.
    const std::optional<int> wanted = year ? year : key.year;
    const TraktTitle* first = nullptr;
    for (const TraktTitle& candidate : candidates) {
        if (candidate.kind() != kind || candidate.key() != key.key)
            continue;
        // Only two known and different years rule a candidate out.
        if (wanted && candidate.year() && *candidate.year() != *wanted)
            continue;
        // The same title listed twice is no conflict: the first one is kept and the search goes
        // on, since a later candidate may still differ.
        if (!first)
            first = &candidate;
        else if (first->traktId() != candidate.traktId())
            return std::nullopt;  // two different titles: never a guess
    }
    if (!first)
        return std::nullopt;
    return *first;
}

}  // namespace nuvaro
