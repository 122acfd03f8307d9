/*
 * Reduces a service reply to at most one opening, one intro and one credits range, and picks the
 * skip to offer from them. find() looks in the shared answer table first, then sends a request and
 * passes the reply body through fromJson(). skipActionFor() does no I/O and works only on its
 * arguments. The table and the base address are process-wide, each behind its own mutex.
 */
#include "data/skip_segments.h"

#include "base/errors.h"
#include "base/http_client.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace nuvaro {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// A "start_ms" or "end_ms" member: absent for missing or null, else whole milliseconds.
std::optional<qint64> millisecondsMember(const Json& object, std::string_view key)
{
    const Json* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Held at 2^53 because ranges are kept in microseconds: 2^53 ms is about 9.007e18 µs, just
    // under the signed 64-bit limit of about 9.223e18.
    if (value->is_number_integer())
        return value->is_number_unsigned() ? qint64(std::min<quint64>(value->get<quint64>(), quint64(1) << 53))
                                           : value->get<qint64>();
    if (value->is_number_float()) {
        // Truncated towards zero; values beyond any real stream length are held at 2^53 ms.
        const double limit = 9007199254740992.0;
        return qint64(std::trunc(std::clamp(value->get<double>(), -limit, limit)));
    }
    // Text or a boolean ends the whole parse, not just this element; find() turns that into an
    // empty answer it does not store.
    throw CodedError(QStringLiteral("skip_range_invalid"));
}

std::vector<SkipRange> rangeList(const Json& body, std::string_view key)
{
    std::vector<SkipRange> ranges;
    const Json* list = member(body, key);
    if (!list || !list->is_array())
        return ranges;
    for (const Json& element : *list) {
        if (!element.is_object())
            continue;
        const auto start = millisecondsMember(element, "start_ms");
        const auto end = millisecondsMember(element, "end_ms");
        // A missing start drops the element, while a missing end keeps it as open-ended. Start
        // 5000 with end 5000 is dropped as empty.
        if (!start || *start < 0 || (end && *start >= *end))
            continue;
        SkipRange range{milliseconds(*start), std::nullopt};
        if (end)
            range.end = milliseconds(*end);
        ranges.push_back(range);
    }
    // fromJson() relies on the front being the earliest range; equal starts keep the order of the
    // reply.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const SkipRange& a, const SkipRange& b) { return a.start < b.start; });
    return ranges;
}

// A range from 30 s to 60 s holds from 29 s up to, but not including, 58 s. An open-ended range
// never holds, as it gives no place to jump to.
bool holds(const std::optional<SkipRange>& range, microseconds position)
{
    return range && range->end && position >= range->start - seconds(1) && position < *range->end - seconds(2);
}

// The answers of the whole run, by "<series id>:<season>:<episode>". Only the UI thread looks
// things up, but the lock keeps a lookup from another thread from corrupting the table.
std::mutex cacheMutex;
QHash<QString, SkipSegments>& cache()
{
    static QHash<QString, SkipSegments> table;
    return table;
}

std::mutex addressMutex;
QUrl& configuredAddress()
{
    static QUrl address = SkipLookup::defaultBaseAddress();
    return address;
}

}  // namespace

SkipSegments SkipSegments::fromJson(const Json& body)
{
    SkipSegments segments;
    if (!body.is_object())
        return segments;
    const std::vector<SkipRange> intros = rangeList(body, "intro");
    const std::vector<SkipRange> recaps = rangeList(body, "recap");
    const std::vector<SkipRange> credits = rangeList(body, "credits");
    if (!recaps.empty())
        segments.opening = recaps.front();
    // With no recap, intros at 4 to 30 s and 95 to 120 s fill the opening and the intro. With a
    // recap, the one at 4 s is dropped.
    for (const SkipRange& intro : intros) {
        const bool early = intro.start < seconds(10) && intro.end.has_value();
        if (early) {
            if (!segments.opening)
                segments.opening = intro;
        } else if (!segments.intro) {
            segments.intro = intro;
        }
    }
    if (!credits.empty())
        segments.credits = credits.front();
    return segments;
}

QString skipKindText(SkipKind kind)
{
    switch (kind) {
    case SkipKind::Recap:
        return QStringLiteral("SkipKind.recap");
    case SkipKind::Intro:
        return QStringLiteral("SkipKind.intro");
    case SkipKind::Next:
        return QStringLiteral("SkipKind.next");
    case SkipKind::Forward:
        return QStringLiteral("SkipKind.forward");
    }
    return {};
}

// The first match wins, so a range outranks Next, and Next outranks the blind jump forward. An
// early intro kept as the opening is offered as Recap.
std::optional<SkipAction> skipActionFor(microseconds duration, bool hasNext, bool lookupDone, microseconds position,
                                        const std::optional<SkipSegments>& segments)
{
    if (segments && holds(segments->opening, position))
        return SkipAction{SkipKind::Recap, *segments->opening->end};
    if (segments && holds(segments->intro, position))
        return SkipAction{SkipKind::Intro, *segments->intro->end};
    if (hasNext && duration > seconds(300)) {
        // In a 2,700 s episode Next appears from 2,675 s, or from 2,600 s if the credits start
        // there. Credits starting within the first 120 s are ignored.
        const bool creditsStarted = segments && segments->credits && segments->credits->start > seconds(120) &&
                                    position >= segments->credits->start;
        if (creditsStarted || position >= duration - seconds(25))
            return SkipAction{SkipKind::Next, std::nullopt};
    }
    // Credits alone still count as nothing known. At 18 s the jump goes to 78 s; waiting for
    // lookupDone keeps it from showing while a real range may still arrive.
    const bool nothingKnown = !segments || (!segments->opening && !segments->intro);
    if (lookupDone && nothingKnown && duration > seconds(1200) && position >= seconds(15) && position < seconds(25))
        return SkipAction{SkipKind::Forward, position + seconds(60)};
    return std::nullopt;
}

SkipLookup::SkipLookup(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

SkipLookup SkipLookup::withNewClient() { return SkipLookup(std::make_shared<HttpClient>()); }

QUrl SkipLookup::defaultBaseAddress() { return QUrl(QStringLiteral("https://api.theintrodb.org")); }

QUrl SkipLookup::baseAddress()
{
    std::lock_guard lock(addressMutex);
    return configuredAddress();
}

void SkipLookup::setBaseAddress(const QUrl& address)
{
    std::lock_guard lock(addressMutex);
    configuredAddress() = address;
}

bool SkipLookup::isTransientStatus(int status) { return status == 408 || status == 425 || status == 429; }

QCoro::Task<SkipSegments> SkipLookup::find(int episode, int season, qint64 seriesId)
{
    const QString key = QStringLiteral("%1:%2:%3").arg(seriesId).arg(season).arg(episode);
    {
        std::lock_guard lock(cacheMutex);
        const auto hit = cache().constFind(key);
        if (hit != cache().constEnd())
            co_return *hit;
    }
    try {
        QUrl url = baseAddress();
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(path + QStringLiteral("/v2/media"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("tmdb_id"), QString::number(seriesId));
        query.addQueryItem(QStringLiteral("season"), QString::number(season));
        query.addQueryItem(QStringLiteral("episode"), QString::number(episode));
        url.setQuery(query);

        HttpRequest request;
        request.url = url;
        request.receiveTimeout = milliseconds(6000);
        request.sendTimeout = milliseconds(6000);
        // This copy keeps the client alive in the coroutine if the SkipLookup is destroyed during
        // the wait; no member is read after it.
        std::shared_ptr<HttpClient> client = client_;
        const HttpReply reply = co_await client->fetch(std::move(request));
        if (reply.status < 100 || reply.status >= 500 || isTransientStatus(reply.status))
            co_return SkipSegments{};
        // Other statuses, such as 404, store the empty value, so that episode is not asked about
        // again in this run.
        SkipSegments result;
        if (reply.status == 200) {
            const std::optional<Json> body = parseJson(reply.body);
            if (!body)
                co_return SkipSegments{};
            result = SkipSegments::fromJson(*body);
        }
        // Locked only after the co_await, so the mutex is not held while the coroutine is
        // suspended. Two overlapping lookups of one episode both send a request, and the later
        // insert replaces the earlier.
        std::lock_guard lock(cacheMutex);
        cache().insert(key, result);
        co_return result;
    } catch (...) {
        co_return SkipSegments{};
    }
}

}  // namespace nuvaro
