/*
 * Turns the stored refresh choice and the time of the last update into a yes or no on whether an
 * update is due. Both values live as text preferences in the LibraryStore, and no state is kept
 * here between calls. Saving writes the interval's key and marking an update done writes a time,
 * while the due check reads both back and hands the raw texts to a decision that needs no store.
 * Unreadable text never fails: a bad interval becomes the default and a bad time counts as no
 * update yet.
 */
#include "data/refresh_policy.h"

#include "data/library_store.h"

#include <algorithm>

namespace nuvaro {

namespace refresh_interval {

QString key(RefreshInterval interval)
{
    switch (interval) {
    case RefreshInterval::every30m: return QStringLiteral("30m");
    case RefreshInterval::every1h: return QStringLiteral("1h");
    case RefreshInterval::every6h: return QStringLiteral("6h");
    case RefreshInterval::every12h: return QStringLiteral("12h");
    case RefreshInterval::every24h: return QStringLiteral("24h");
    case RefreshInterval::everyWeek: return QStringLiteral("1w");
    case RefreshInterval::never: return QStringLiteral("never");
    }
    // Reached only by a value cast from outside the enumerators; it matches the key of
    // defaultValue, so keep the two in step.
    return QStringLiteral("6h");
}

std::optional<std::chrono::milliseconds> duration(RefreshInterval interval)
{
    using namespace std::chrono;
    switch (interval) {
    case RefreshInterval::every30m: return minutes(30);
    case RefreshInterval::every1h: return hours(1);
    case RefreshInterval::every6h: return hours(6);
    case RefreshInterval::every12h: return hours(12);
    case RefreshInterval::every24h: return hours(24);
    case RefreshInterval::everyWeek: return hours(24 * 7);
    case RefreshInterval::never: return std::nullopt;
    }
    return std::nullopt;
}

RefreshInterval fromKey(const std::optional<QString>& text)
{
    if (text) {
        // Searching through key() keeps one table for both directions. The match is exact, so "6H"
        // or " 6h" falls through to the default.
        for (RefreshInterval interval : all)
            if (key(interval) == *text)
                return interval;
    }
    return defaultValue;
}

QString toString(RefreshInterval interval)
{
    // Indexed by the enumerator's integer value, so the order must follow the enum's declaration.
    static const char* const names[] = {"every30m", "every1h", "every6h", "every12h", "every24h", "everyWeek", "never"};
    return QStringLiteral("RefreshInterval.") + QLatin1String(names[int(interval)]);
}

}  // namespace refresh_interval

QCoro::Task<RefreshInterval> RefreshPolicy::load(LibraryStore& store)
{
    auto reading = store.preference(intervalKey);
    const std::optional<QString> stored = co_await reading;
    co_return refresh_interval::fromKey(stored);
}

QCoro::Task<> RefreshPolicy::save(LibraryStore& store, RefreshInterval interval)
{
    auto writing = store.setPreference(intervalKey, refresh_interval::key(interval));
    co_await writing;
}

QCoro::Task<> RefreshPolicy::markDone(LibraryStore& store, qint64 nowMs)
{
    auto writing = store.setPreference(lastAtKey, QString::number(nowMs));
    co_await writing;
}

QCoro::Task<bool> RefreshPolicy::due(LibraryStore& store, qint64 nowMs)
{
    auto readingInterval = store.preference(intervalKey);
    const std::optional<QString> interval = co_await readingInterval;
    // With never chosen, the answer is known here and the last time is not read.
    if (!refresh_interval::duration(refresh_interval::fromKey(interval)))
        co_return false;
    auto readingLast = store.preference(lastAtKey);
    const std::optional<QString> lastAt = co_await readingLast;
    co_return isDue(interval, lastAt, nowMs);
}

std::optional<qint64> RefreshPolicy::parseLastAt(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // A sign counts only in first place with something after it: "-5" passes, a lone "-" does
        // not.
        const bool sign = i == 0 && (c == u'+' || c == u'-') && t.size() > 1;
        if (!sign && (c < u'0' || c > u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    // A string of digits too long for 64 bits passes the loop above and is caught by ok.
    if (!ok || value < -maxTimeMs || value > maxTimeMs)
        return std::nullopt;
    return value;
}

bool RefreshPolicy::isDue(const std::optional<QString>& storedInterval, const std::optional<QString>& storedLastAt,
                          qint64 nowMs)
{
    const auto length = refresh_interval::duration(refresh_interval::fromKey(storedInterval));
    if (!length)
        return false;
    const std::optional<qint64> last = parseLastAt(storedLastAt);
    if (!last)
        return true;
    // |last| is bounded by maxTimeMs, so the difference overflows only for a now near the ends
    // of the 64-bit range; such a now is treated as the nearest bound.
    const qint64 now = std::clamp(nowMs, -2 * maxTimeMs, 2 * maxTimeMs);
    // With "1h" (3,600,000 ms) and a last time of 1,000,000, the update falls due at exactly
    // 4,600,000. A last time later than now gives a negative difference, so not due.
    return now - *last >= length->count();
}

}  // namespace nuvaro
