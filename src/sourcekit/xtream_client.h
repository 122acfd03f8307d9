#pragma once
// Player API requests to one Xtream-Codes account.
//
// Only the ten player API actions are sent. Each request gets `timeout` as its receive and send
// time-out (the constructor also sets the shared HTTP client's connect time-out to it, for every
// later user of that client). Connection failures, time-outs and statuses of 500 and above are
// retried up to `retries` times, waiting 100 ms, 200 ms, … (doubling, at most 3.2 s) in between;
// nothing else is retried. Replies are capped at 262,144,000 bytes and decoded as JSON whatever
// their content type. Failures are IptvException with one code; no address, user name or
// password ever goes into one.

#include "base/http_client.h"
#include "base/json.h"
#include "sourcekit/text_map.h"
#include "sourcekit/xtream_list.h"
#include "sourcekit/xtream_urls.h"

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace nuvaro {

// A reply that no one can change.
using FrozenJson = std::shared_ptr<const Json>;

struct XtreamClientOptions {
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    int retries = 2;
};

class XtreamClient {
public:
    using Options = XtreamClientOptions;

    static constexpr qint64 maxReplyBytes = 262'144'000;

    XtreamClient(XtreamCredentials credentials, std::shared_ptr<HttpClient> http, Options options = {});

    const XtreamUrls& urls() const { return urls_; }

    // The decoded reply: a JSON object or array. Fails with "unsupported_action" (nothing is
    // sent), "invalid_provider_response", "cancelled" or "provider_unavailable".
    QCoro::Task<FrozenJson> request(QString action, TextMap parameters = {},
                                    std::optional<CancelToken> cancelToken = std::nullopt);

    // A list reply whose every element is an object, decoded one object at a time (see
    // XtreamList). A reply that is not such a list fails with "invalid_provider_response".
    QCoro::Task<XtreamList> list(QString action, TextMap parameters = {});

    // "get_series_info" for one series.
    QCoro::Task<FrozenJson> info(QString seriesId);

    // The kind when it is "live", "vod" or "series"; else IptvException "unsupported_kind".
    static QString kind(const QString& kind);

    static bool isAllowedAction(const QString& action);

    QString toString() const { return QStringLiteral("XtreamClient([redacted])"); }

private:
    // The reply body of the first accepted attempt.
    QCoro::Task<QByteArray> fetchBody(QString action, TextMap parameters, std::optional<CancelToken> cancelToken);

    std::shared_ptr<HttpClient> http_;
    XtreamUrls urls_;
    Options options_;
};

}  // namespace nuvaro
