/*
 * Sends allow-listed provider actions over HTTP and turns the replies into frozen JSON or an
 * indexed list. Both paths go through fetchBody(), which retries passing failures and maps errors
 * to IptvException codes, and then hand the body to a worker for decoding. The coroutines take
 * their arguments by value, so these stay alive in the coroutine frame while it is suspended.
 */
#include "sourcekit/xtream_client.h"

#include "base/async.h"
#include "sourcekit/iptv_exception.h"

#include <algorithm>

namespace nuvaro {

namespace {

const QString allowedActions[] = {
    QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),  QStringLiteral("get_vod_categories"),
    QStringLiteral("get_vod_streams"),     QStringLiteral("get_vod_info"),      QStringLiteral("get_series_categories"),
    QStringLiteral("get_series"),          QStringLiteral("get_series_info"),   QStringLiteral("get_short_epg"),
    QStringLiteral("get_simple_data_table"),
};

// Picks failures that may pass on their own: connection trouble, time-outs and server errors. A
// 503 is tried again, while a 404 fails at once.
bool isRetriable(const HttpError& error)
{
    const QString& code = error.code();
    if (code == QLatin1String("connection_failed") || code == QLatin1String("connect_timeout")
        || code == QLatin1String("receive_timeout") || code == QLatin1String("send_timeout"))
        return true;
    return error.status() >= 500;
}

}  // namespace

XtreamClient::XtreamClient(XtreamCredentials credentials, std::shared_ptr<HttpClient> http, Options options)
    : http_(std::move(http)), urls_(std::move(credentials)), options_(options)
{
    // Set on the shared HTTP client itself, so it reaches everyone who holds that client; the
    // receive and send time-outs go with each request instead.
    http_->setConnectTimeout(options_.timeout);
}

bool XtreamClient::isAllowedAction(const QString& action)
{
    return std::find(std::begin(allowedActions), std::end(allowedActions), action) != std::end(allowedActions);
}

// Returns the kind unchanged when it is known. The match is exact, so "Live" throws.
QString XtreamClient::kind(const QString& kind)
{
    if (kind == QLatin1String("live") || kind == QLatin1String("vod") || kind == QLatin1String("series"))
        return kind;
    throw IptvException(QStringLiteral("unsupported_kind"));
}

QCoro::Task<QByteArray> XtreamClient::fetchBody(QString action, TextMap parameters, std::optional<CancelToken> cancelToken)
{
    if (!isAllowedAction(action))
        throw IptvException(QStringLiteral("unsupported_action"));
    HttpRequest request;
    request.url = urls_.api(action, parameters);
    request.receiveTimeout = options_.timeout;
    request.sendTimeout = options_.timeout;
    request.maxBodyBytes = maxReplyBytes;
    if (cancelToken)
        request.cancelToken = *cancelToken;

    // The attempt number starts at 0, so retries = 2 allows three requests in all.
    for (int attempt = 0;; ++attempt) {
        bool retry = false;
        try {
            // Checked on each round, which also catches a cancellation that came during the wait
            // before a retry.
            if (cancelToken && cancelToken->isCancelled())
                throw IptvException(QStringLiteral("cancelled"));
            auto fetching = http_->fetch(request);  // a named task: see list()
            HttpReply reply = co_await fetching;
            reply.requireStatus(200, 299);
            co_return std::move(reply.body);
        } catch (const IptvException&) {
            // Passes the "cancelled" thrown above through unchanged; the last handler would
            // otherwise turn it into "invalid_provider_response".
            throw;
        } catch (const HttpError& error) {
            // Tested before the retry rules, so an oversized body is reported as a bad reply and
            // not fetched again.
            if (error.code() == QLatin1String("too_large"))
                throw IptvException(QStringLiteral("invalid_provider_response"));
            const bool retriable = isRetriable(error);
            // Cancellation wins over a retry and over "provider_unavailable", even if the request
            // failed for another reason at the same moment.
            if (error.code() == QLatin1String("cancelled") || (cancelToken && cancelToken->isCancelled()))
                throw IptvException(QStringLiteral("cancelled"));
            if (!retriable || attempt >= options_.retries)
                throw IptvException(QStringLiteral("provider_unavailable"));
            // Only a flag is set here, because C++ forbids co_await inside a catch handler; the
            // wait follows below.
            retry = true;
        } catch (...) {
            throw IptvException(QStringLiteral("invalid_provider_response"));
        }
        if (retry) {
            // The wait doubles from 100 to 200, 400 and so on; the shift is capped at 5, so it
            // stays at 3200 from the sixth wait on.
            auto waiting = delay(qint64(100) << std::min(attempt, 5));
            co_await waiting;
        }
    }
}

QCoro::Task<FrozenJson> XtreamClient::request(QString action, TextMap parameters, std::optional<CancelToken> cancelToken)
{
    auto fetching = fetchBody(std::move(action), std::move(parameters), std::move(cancelToken));
    QByteArray body = co_await fetching;
    // A reply may be hundreds of megabytes: it is decoded off the calling thread. (The job is a
    // named local: see list().)
    auto job = [body = std::move(body)]() mutable {
        std::optional<Json> value = decodeReply(body);
        // Drops the job's hold on the raw bytes before the result is built, so a large reply is
        // not kept beside its decoded form longer than needed.
        body = QByteArray();
        // A bare string, number or null is valid JSON but not a usable reply, so only an object or
        // an array passes.
        if (!value || !(value->is_object() || value->is_array()))
            throw IptvException(QStringLiteral("invalid_provider_response"));
        return FrozenJson(std::make_shared<const Json>(std::move(*value)));
    };
    auto decoding = runOnWorker(std::move(job));
    co_return co_await decoding;
}

QCoro::Task<XtreamList> XtreamClient::list(QString action, TextMap parameters)
{
    // No cancel token is passed, so a list request runs until it succeeds or its retries are used
    // up.
    auto fetching = fetchBody(std::move(action), std::move(parameters), std::nullopt);
    QByteArray body = co_await fetching;
    // Indexing a long list takes a while: keep it off the calling thread. (The job is a named
    // local: g++ 12 destroys lambda temporaries inside a co_await expression twice.)
    auto job = [body = std::move(body)]() mutable { return XtreamList::index(std::move(body)); };
    auto indexed = runOnWorker(std::move(job));
    co_return co_await indexed;
}

QCoro::Task<FrozenJson> XtreamClient::info(QString seriesId)
{
    TextMap parameters;
    parameters.set(QStringLiteral("series_id"), seriesId);
    auto requesting = request(QStringLiteral("get_series_info"), std::move(parameters));
    co_return co_await requesting;
}

}  // namespace nuvaro
