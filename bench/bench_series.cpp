// Series figures: reading a large "get_series_info" reply.

#include "bench.h"

#include "base/json.h"
#include "data/series_detail.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

// A reply in the style of a long-running series: `seasons` seasons of `perSeason` episodes, each
// with the usual loosely typed fields (numbers as text, an info object with pictures, dates,
// plots and durations), seasons listed out of order.
QByteArray generatedSeriesReply(int seasons, int perSeason)
{
    Json reply = Json::object();
    reply["info"] = {{"name", "Generated series"},
                     {"plot", "A long story told over many seasons."},
                     {"cover", "https://img.example.net/series/cover.jpg"},
                     {"backdrop_path", Json::array({"https://img.example.net/series/backdrop.jpg"})},
                     {"genre", "Drama"},
                     {"releaseDate", "2001-09-01"},
                     {"rating", "8.1"},
                     {"tmdb", "4242"}};
    Json episodes = Json::object();
    int id = 100000;
    for (int s = seasons; s >= 1; --s) {
        Json list = Json::array();
        for (int e = 1; e <= perSeason; ++e) {
            Json info = {{"movie_image", "https://img.example.net/episodes/" + std::to_string(id) + ".jpg"},
                         {"plot", "Episode " + std::to_string(e) + " of season " + std::to_string(s)
                                      + ": things happen, and then more things happen to the same people."},
                         {"releasedate", "2010-01-" + std::to_string(1 + e % 28)},
                         {"duration_secs", std::to_string(2400 + e)},
                         {"duration", "00:40:00"},
                         {"rating", 7.5}};
            list.push_back({{"id", std::to_string(id++)},
                            {"episode_num", e % 3 == 0 ? Json(e) : Json(std::to_string(e))},
                            {"title", " Episode " + std::to_string(e) + " "},
                            {"container_extension", e % 5 == 0 ? "mkv" : "mp4"},
                            {"season", s},
                            {"added", "1690000000"},
                            {"info", info}});
        }
        episodes[std::to_string(s)] = list;
    }
    reply["episodes"] = episodes;
    return QByteArray::fromStdString(reply.dump());
}

int seriesParse5k(const Options& options)
{
    QByteArray body;
    if (!options.inputFile.isEmpty()) {
        QFile file(options.inputFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(options.inputFile));
            return 1;
        }
        body = file.readAll();
    } else {
        body = generatedSeriesReply(50, 100);
    }
    const std::optional<Json> reply = parseJson(body);
    if (!reply) {
        std::fprintf(stderr, "the reply is not JSON\n");
        return 1;
    }

    std::vector<double> times;
    qsizetype episodes = 0;
    for (int run = 0; run < 9; ++run) {
        const double start = nowSeconds();
        const SeriesDetail detail = parseSeriesDetail(*reply);
        times.push_back((nowSeconds() - start) * 1000.0);
        episodes = 0;
        for (const Season& s : detail.seasons)
            episodes += s.episodes.size();
    }
    std::sort(times.begin(), times.end());
    report(options.caseName, QStringLiteral("episodes"), double(episodes), QStringLiteral("episodes"));
    report(options.caseName, QStringLiteral("time"), times[times.size() / 2], QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("time-max"), times.back(), QStringLiteral("ms"));
    return episodes > 0 ? 0 : 1;
}

}  // namespace

NUVARO_BENCH_CASE("series-parse-5k", seriesParse5k);
