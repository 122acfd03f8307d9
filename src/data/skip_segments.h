#pragma once
// Skip ranges of an episode (recap, intro, credits), the lookup that fetches them from the
// TheIntroDB web service, and the rule that picks the one skip offered at a position.

#include "base/json.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace nuvaro {

class HttpClient;

// Season and episode number of one episode entry.
struct EpisodeRef {
    int season = 0;
    int episode = 0;
    friend bool operator==(const EpisodeRef&, const EpisodeRef&) = default;
};

// The series' film-database (TMDB) id and, by library id of each episode entry, its numbers.
struct SkipSource {
    qint64 tmdbId = 0;
    QHash<QString, EpisodeRef> episodes;
};

// start >= 0 and, with an end, start < end.
struct SkipRange {
    std::chrono::microseconds start{0};
    std::optional<std::chrono::microseconds> end;
    friend bool operator==(const SkipRange&, const SkipRange&) = default;
};

struct SkipSegments {
    std::optional<SkipRange> opening;  // the recap, or an intro that starts in the first 10 s
    std::optional<SkipRange> intro;
    std::optional<SkipRange> credits;

    // All three absent: nothing is known about the episode.
    bool isEmpty() const { return !opening && !intro && !credits; }
    friend bool operator==(const SkipSegments&, const SkipSegments&) = default;

    // The ranges of a reply body; empty when it is not an object. Throws
    // CodedError("skip_range_invalid") when a "start_ms" or "end_ms" is neither a number nor null.
    static SkipSegments fromJson(const Json& body);
};

enum class SkipKind { Recap, Intro, Next, Forward };
// "SkipKind.recap", "SkipKind.intro", "SkipKind.next", "SkipKind.forward".
QString skipKindText(SkipKind kind);

struct SkipAction {
    SkipKind kind = SkipKind::Intro;
    std::optional<std::chrono::microseconds> target;  // absent for Next
    friend bool operator==(const SkipAction&, const SkipAction&) = default;
};

// The skip on offer at a position, or none. segments is absent while no lookup result is in.
std::optional<SkipAction> skipActionFor(std::chrono::microseconds duration, bool hasNext, bool lookupDone,
                                        std::chrono::microseconds position,
                                        const std::optional<SkipSegments>& segments);

class SkipLookup {
public:
    explicit SkipLookup(std::shared_ptr<HttpClient> client);
    // A lookup with a new HTTP client of default settings.
    static SkipLookup withNewClient();

    // The ranges of one episode; never fails (every failure gives the empty value). Answers are
    // kept for the whole run, except failures and transient refusals, which are asked again.
    QCoro::Task<SkipSegments> find(int episode, int season, qint64 seriesId);

    // The service's base address, for every lookup made afterwards.
    static QUrl baseAddress();
    static void setBaseAddress(const QUrl& address);
    static QUrl defaultBaseAddress();

    // Statuses that say "not now" rather than "nothing known": not kept.
    static bool isTransientStatus(int status);

private:
    std::shared_ptr<HttpClient> client_;
};

}  // namespace nuvaro
