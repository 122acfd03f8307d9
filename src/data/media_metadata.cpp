/*
 * Turns loosely typed JSON into checked film and series details, and back into JSON. fromMap reads
 * provider replies as well as toJson's own output, trying alternative keys in order and leaving a
 * field unset when its value is unusable. text and image clean the strings, and the numeric ranges
 * are checked last. merge lays one set of details over another, relying on unset fields to mean
 * "unknown".
 */
#include "data/media_metadata.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <cmath>

namespace nuvaro {

namespace {

constexpr int kImageMaxLength = 2048;

// A JSON null counts as missing, so firstOf moves on to the next key instead of stopping at it.
const Json* present(const Json& map, std::string_view key)
{
    const Json* v = member(map, key);
    return (v && !v->is_null()) ? v : nullptr;
}

// The first key of the chain whose value is present; nullptr when none.
const Json* firstOf(const Json& map, std::initializer_list<std::string_view> keys)
{
    for (auto key : keys)
        if (const Json* v = present(map, key))
            return v;
    return nullptr;
}

// The whole trimmed text must be a number: "90" is read, while "90 min", empty text and values
// beyond 64 bits give nothing.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

// Parsing ignores the locale, so "7.5" is read and "7,5" is not. "nan" and "inf" do parse, which
// is why fromMap checks for finite values.
std::optional<double> realNumber(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<int> minutesFrom(const Json& map)
{
    // Clamping before the cast keeps a huge number from wrapping round to a plausible one;
    // fromMap's range check then drops it.
    if (auto n = wholeNumber(textForm(firstOf(map, {"minutes", "runtime"}))))
        return int(qBound(qint64(INT_MIN), *n, qint64(INT_MAX)));

    if (const Json* d = present(map, "duration")) {
        if (auto text = MediaMetadata::text(*d, 16)) {
            const QStringList parts = text->split(QLatin1Char(':'));
            // Only hours, minutes and seconds are understood; a two-part "95:00" falls through to
            // duration_secs.
            if (parts.size() == 3) {
                auto h = wholeNumber(parts[0]);
                auto m = wholeNumber(parts[1]);
                auto s = wholeNumber(parts[2]);
                if (h && m && s && *h >= 0 && *m >= 0 && *m <= 59 && *s >= 0 && *s <= 59) {
                    // A started minute counts as a whole one: "01:42:30" gives 60 + 42 + 1 = 103.
                    // The 16-character limit leaves at most 12 digits for the hours, so the
                    // product fits in 64 bits.
                    const qint64 total = *h * 60 + *m + (*s > 0 ? 1 : 0);
                    return int(qMin<qint64>(total, INT_MAX));
                }
            }
        }
    }

    // Rounds up as well: 6121 seconds give 6180 / 60 = 103 minutes, 6120 give 102. Zero means no
    // duration.
    if (auto secs = wholeNumber(textForm(member(map, "duration_secs"))); secs && *secs > 0)
        return int(qMin<qint64>((*secs + 59) / 60, INT_MAX));
    return std::nullopt;
}

// Converting to UTC first makes the appended Z true: 14:00 at +02:00 is written as 12:00:00.000Z.
QString isoUtc(const QDateTime& time)
{
    // Millisecond precision: the microsecond digits are always zero and so never written.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

}  // namespace

const MediaMetadata& MediaMetadata::empty()
{
    static const MediaMetadata none;
    return none;
}

// The fetch time counts too, so details holding nothing but that time are not empty.
bool MediaMetadata::isEmpty() const
{
    return !f_.plot && !f_.cast && !f_.director && !f_.genre && !f_.poster && !f_.backdrop && !f_.year &&
           !f_.minutes && !f_.rating && !f_.fetchedAt;
}

// Compares field by field; a new field has to be added here and in isEmpty, merge, fromMap and
// toJson.
bool MediaMetadata::operator==(const MediaMetadata& o) const
{
    return f_.plot == o.f_.plot && f_.cast == o.f_.cast && f_.director == o.f_.director && f_.genre == o.f_.genre &&
           f_.poster == o.f_.poster && f_.backdrop == o.f_.backdrop && f_.year == o.f_.year &&
           f_.minutes == o.f_.minutes && f_.rating == o.f_.rating && f_.fetchedAt == o.f_.fetchedAt;
}

// Numbers are not converted; anything but a string gives nothing. The limit applies to the raw
// text, before tags and outer spaces go, so the result can be shorter.
std::optional<QString> MediaMetadata::text(const Json& value, int maxLength)
{
    if (!value.is_string())
        return std::nullopt;
    QString s = toQString(value.get_ref<const std::string&>());
    if (s.size() > maxLength)
        s.truncate(maxLength);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    s.remove(tags);
    s = s.trimmed();
    // Text made up of tags or spaces alone counts as absent, which lets merge keep an earlier
    // value.
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

std::optional<QString> MediaMetadata::image(const Json& value)
{
    if (value.is_array()) {
        size_t tried = 0;
        for (const Json& item : value) {
            // The first usable address among the first five items wins; a sixth is not looked at.
            // A nested list is searched the same way with its own count.
            if (tried++ == 5)
                break;
            if (auto found = image(item))
                return found;
        }
        return std::nullopt;
    }
    if (!value.is_string())
        return std::nullopt;
    // A cut address would be a wrong address: a longer text is no picture address at all.
    if (QString::fromUtf8(value.get_ref<const std::string&>()).size() > kImageMaxLength)
        return std::nullopt;
    auto cleaned = text(value, kImageMaxLength);
    if (!cleaned)
        return std::nullopt;
    // Read as every other address is: raw spaces, "|", braces and the like are common in
    // provider picture paths and are no reason to drop the picture.
    const QUrl url(*cleaned, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A relative path such as "/images/a.jpg" has no scheme and is dropped here.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return cleaned;
}

// Holds the keys that fromMap and minutesFrom read; a key added there must be added here to keep
// the list complete.
const std::vector<std::string_view>& MediaMetadata::mapKeys()
{
    static const std::vector<std::string_view> keys = {
        "rating", "rating_5based", "releasedate", "releaseDate", "release_date", "year", "minutes", "runtime",
        "duration", "duration_secs", "detail_version", "fetched_at", "plot", "description", "cast", "actors",
        "director", "genre", "poster", "movie_image", "cover", "stream_icon", "backdrop", "backdrop_path",
    };
    return keys;
}

MediaMetadata MediaMetadata::fromMap(const Json& map)
{
    if (!map.is_object())
        return MediaMetadata();
    Fields f;

    f.rating = realNumber(textForm(present(map, "rating")));
    if (!f.rating) {
        // Doubles the five-point scale to match the ten-point one: 3.9 becomes 7.8.
        if (auto five = realNumber(textForm(present(map, "rating_5based"))))
            f.rating = *five * 2;
    }

    if (const Json* y = firstOf(map, {"releasedate", "releaseDate", "release_date", "year"})) {
        if (auto t = text(*y, 32)) {
            // Takes what stands before the first hyphen: "2014-05-16" and "2014" both give 2014,
            // while "16.05.2014" gives no year.
            if (auto n = wholeNumber(t->section(QLatin1Char('-'), 0, 0)))
                f.year = int(qBound(qint64(INT_MIN), *n, qint64(INT_MAX)));
        }
    }

    f.minutes = minutesFrom(map);

    // A fetch time counts only beside the version number toJson writes. Without it the details
    // have no age, and the repository's load treats them as stale.
    if (const Json* version = member(map, "detail_version"); version && version->is_number() && *version == 2) {
        if (const Json* at = present(map, "fetched_at")) {
            if (auto t = text(*at, 64)) {
                QDateTime parsed = QDateTime::fromString(*t, Qt::ISODateWithMs);
                if (parsed.isValid())
                    f.fetchedAt = parsed.toUTC();
            }
        }
    }

    if (const Json* v = firstOf(map, {"plot", "description"}))
        f.plot = text(*v, 5000);
    if (const Json* v = firstOf(map, {"cast", "actors"}))
        f.cast = text(*v, 1200);
    if (const Json* v = present(map, "director"))
        f.director = text(*v, 300);
    if (const Json* v = present(map, "genre"))
        f.genre = text(*v, 300);
    if (const Json* v = firstOf(map, {"poster", "movie_image", "cover", "stream_icon"}))
        f.poster = image(*v);
    if (const Json* v = firstOf(map, {"backdrop", "backdrop_path"}))
        f.backdrop = image(*v);

    // Values out of range are dropped, not clamped, so a year of 0 becomes unknown and cannot
    // replace a good one in merge.
    if (f.year && (*f.year < 1880 || *f.year > 2200))
        f.year.reset();
    if (f.minutes && (*f.minutes < 1 || *f.minutes > 14400))
        f.minutes.reset();
    // Written as a negated condition so that NaN, which fails each comparison, is dropped too.
    if (f.rating && !(std::isfinite(*f.rating) && *f.rating > 0 && *f.rating <= 10))
        f.rating.reset();
    return MediaMetadata(std::move(f));
}

Json MediaMetadata::toJson() const
{
    Json out = Json::object();
    auto put = [&out](const char* key, const std::optional<QString>& v) {
        if (v)
            out[key] = toStd(*v);
    };
    put("plot", f_.plot);
    put("cast", f_.cast);
    put("director", f_.director);
    put("genre", f_.genre);
    put("poster", f_.poster);
    put("backdrop", f_.backdrop);
    // Written as a string because fromMap reads the year through text, which refuses numbers.
    // Minutes and rating are read through textForm instead.
    if (f_.year)
        out["year"] = std::to_string(*f_.year);
    if (f_.minutes)
        out["minutes"] = *f_.minutes;
    if (f_.rating)
        out["rating"] = *f_.rating;
    if (f_.fetchedAt) {
        out["detail_version"] = 2;
        out["fetched_at"] = toStd(isoUtc(*f_.fetchedAt));
    }
    return out;
}

// A value in other wins, and a missing one never erases: plot A with year 1999, merged with year
// 2000 alone, keeps plot A and takes 2000. Both operands stay unchanged.
MediaMetadata MediaMetadata::merge(const MediaMetadata& other) const
{
    Fields f = f_;
    const Fields& o = other.f_;
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs)
            mine = theirs;
    };
    take(f.plot, o.plot);
    take(f.cast, o.cast);
    take(f.director, o.director);
    take(f.genre, o.genre);
    take(f.poster, o.poster);
    take(f.backdrop, o.backdrop);
    take(f.year, o.year);
    take(f.minutes, o.minutes);
    take(f.rating, o.rating);
    take(f.fetchedAt, o.fetchedAt);
    return MediaMetadata(std::move(f));
}

}  // namespace nuvaro
