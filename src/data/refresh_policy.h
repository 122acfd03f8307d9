#pragma once
// How often account playlists are brought up to date, and whether an update is due.

#include <QCoroTask>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

namespace nuvaro {

enum class RefreshInterval { every30m, every1h, every6h, every12h, every24h, everyWeek, never };

namespace refresh_interval {

inline constexpr RefreshInterval defaultValue = RefreshInterval::every6h;

// Every member, in declaration order.
inline constexpr std::array<RefreshInterval, 7> all = {
    RefreshInterval::every30m, RefreshInterval::every1h,   RefreshInterval::every6h, RefreshInterval::every12h,
    RefreshInterval::every24h, RefreshInterval::everyWeek, RefreshInterval::never};

// The stored form: "30m", "1h", "6h", "12h", "24h", "1w", "never".
QString key(RefreshInterval interval);
// None for never.
std::optional<std::chrono::milliseconds> duration(RefreshInterval interval);
// The member whose key equals the text exactly; the default for anything else.
RefreshInterval fromKey(const std::optional<QString>& text);
// "RefreshInterval.every6h" and so on.
QString toString(RefreshInterval interval);

}  // namespace refresh_interval

class LibraryStore;

class RefreshPolicy {
public:
    // The stored choice; every 6 hours when none or an unknown one is stored.
    static QCoro::Task<RefreshInterval> load(LibraryStore& store);
    static QCoro::Task<> save(LibraryStore& store, RefreshInterval interval);
    // Remembers nowMs as the time of the last completed update.
    static QCoro::Task<> markDone(LibraryStore& store, qint64 nowMs);
    // Whether an update is due at nowMs (see isDue). Storage failures pass through.
    static QCoro::Task<bool> due(LibraryStore& store, qint64 nowMs);

    static inline const QString intervalKey = QStringLiteral("refresh.interval");
    static inline const QString lastAtKey = QStringLiteral("refresh.lastAt");
    // Times are representable within 100,000,000 days either side of the epoch.
    static constexpr qint64 maxTimeMs = 8'640'000'000'000'000LL;

    // The decision on the stored texts: never is never due; a last time that is absent, not a
    // whole number or outside the range of times counts as no update ever made (due); otherwise
    // due once now is at least one interval after it.
    static bool isDue(const std::optional<QString>& storedInterval, const std::optional<QString>& storedLastAt,
                      qint64 nowMs);

    // The stored last time as milliseconds since the epoch; none when it is absent, not a whole
    // number or outside the range of representable times.
    static std::optional<qint64> parseLastAt(const std::optional<QString>& text);
};

}  // namespace nuvaro
