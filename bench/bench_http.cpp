// HTTP client throughput: a generated body streamed from the loopback test server through the
// client into a byte counter.

#include "bench.h"

#include "base/http_client.h"
#include "support/http_test_server.h"

#include <cstdio>

namespace {

// Pulls a 500 MB body chunk by chunk and adds up the sizes without keeping the data, so memory
// growth reflects the transfer and not a stored copy. The server makes the body from its size. A
// byte count that differs from the requested size fails the case before anything is reported.
int httpLoopback500mb(const nuvaro::bench::Options& options)
{
    constexpr qint64 kSize = 500LL * 1000 * 1000;
    nuvaro::test::HttpTestServer server;
    nuvaro::test::HttpTestResponse body;
    body.generatedSize = kSize;
    server.route("/big", body);

    nuvaro::HttpClient client;
    nuvaro::HttpRequest request;
    request.url = server.url(QStringLiteral("/big"));

    // The peak is reset before the baseline and the transfer, so earlier peaks in the process stay
    // out of the growth.
    nuvaro::bench::resetPeakRss();
    const qint64 rssBefore = nuvaro::bench::currentRss();
    const double start = nuvaro::bench::nowSeconds();
    nuvaro::HttpResponse response = client.send(request);
    qint64 received = 0;
    while (auto chunk = response.body->next())
        received += chunk->size();
    const double seconds = nuvaro::bench::nowSeconds() - start;
    const qint64 peakGrowth = nuvaro::bench::peakRss() - rssBefore;

    if (received != kSize) {
        std::fprintf(stderr, "received %lld of %lld bytes\n", static_cast<long long>(received), static_cast<long long>(kSize));
        return 1;
    }
    // Decimal megabytes: 500 MB in 2 seconds is 250 MB/s.
    nuvaro::bench::report(options.caseName, QStringLiteral("throughput"), kSize / 1e6 / seconds, QStringLiteral("MB/s"));
    nuvaro::bench::report(options.caseName, QStringLiteral("peak-rss-growth"), peakGrowth / 1e6, QStringLiteral("MB"));
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("http-loopback-500mb", httpLoopback500mb);
