// Playlist-format and transport figures: the M3U reader over a large playlist in memory, a
// playlist download against a slow consumer, and a large Xtream list reply.
// MB here means 10^6 bytes.

#include "bench.h"

#include "data/playlist_importer.h"
#include "sourcekit/m3u_parser.h"
#include "sourcekit/memory_byte_source.h"
#include "sourcekit/xtream_client.h"
#include "support/http_test_server.h"

#include "support/test_env.h"
#include <QCoroTask>
#include <QFile>
#include <cstdio>
#include <thread>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

constexpr double MB = 1e6;

// A playlist in the style of a large provider's: every entry with guide id, name, logo and
// group, some with request options, a few with non-ASCII names.
QByteArray generatedPlaylist(int entries)
{
    QByteArray out;
    // Reserves about 130 MB for 500,000 entries in one go, so the text does not have to be moved
    // repeatedly as it grows.
    out.reserve(qsizetype(entries) * 260);
    out += "#EXTM3U x-tvg-url=\"http://guide.example.net/epg.xml.gz\" catchup=\"shift\" catchup-days=\"3\"\n";
    // Must hold the longest formatted line. snprintf returns the full length even when it cuts the
    // text off, and that length is what gets appended, so a longer template needs a larger buffer.
    char line[600];
    for (int i = 0; i < entries; ++i) {
        const int group = i % 97;
        // Every 11th name gets two UTF-8 sequences, five bytes in all, so its byte length and
        // character count differ.
        const char* accent = (i % 11 == 0) ? "\xC3\xA9\xE6\x97\xA5" : "";
        int n = std::snprintf(line, sizeof line,
                              "#EXTINF:-1 tvg-id=\"channel%d.ex\" tvg-chno=\"%d\" tvg-name=\"Channel %d%s HD\" "
                              "tvg-logo=\"http://img.example.net/logos/channels/%d.png\" group-title=\"Group %d\",Channel %d%s HD\n",
                              i, i, i, accent, i, group, i, accent);
        out.append(line, n);
        // The option line stands between the #EXTINF line and the address and so belongs to this
        // entry. One entry in 50 has it, 10,000 of the 500,000.
        if (i % 50 == 0)
            out += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)\n";
        n = std::snprintf(line, sizeof line, "http://line.example-provider.net:8080/live/user1234/pass5678/%d.ts\n", i);
        out.append(line, n);
    }
    return out;
}

// Reads the given file, or generates the playlist when none is named. The reported name stays the
// same in both cases, so figures from a file of another size are not comparable with the generated
// ones.
int m3uParse500k(const Options& options)
{
    const QString name = QStringLiteral("m3u-parse-500k");
    QByteArray playlist;
    if (!options.inputFile.isEmpty()) {
        QFile file(options.inputFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(options.inputFile));
            return 1;
        }
        playlist = file.readAll();
    } else {
        playlist = generatedPlaylist(500'000);
    }
    const qsizetype bytes = playlist.size();

    // The playlist is already in memory here, so its bytes belong to the baseline and the growth
    // shows what parsing adds. The peak must be reset first, or the one reached while building the
    // playlist would count.
    resetPeakRss();
    const qint64 rssBefore = currentRss();
    const double start = nowSeconds();
    auto stream = M3uParser().parse(std::make_unique<MemoryByteSource>(playlist, 64 * 1024));
    qint64 entries = 0;
    qint64 nameChars = 0;
    // Each channel is dropped before the next is read, so the growth does not include a list of
    // all channels.
    while (std::optional<Channel> channel = stream->next()) {
        ++entries;
        // Reading each name makes the result depend on the parsed text, and the sum serves as the
        // final check.
        nameChars += channel->name().size();
    }
    const double seconds = nowSeconds() - start;
    const qint64 growth = peakRss() - rssBefore;

    report(name, QStringLiteral("bytes"), double(bytes) / MB, QStringLiteral("MB"));
    report(name, QStringLiteral("entries-read"), double(entries), QStringLiteral("entries"));
    report(name, QStringLiteral("throughput"), double(bytes) / MB / seconds, QStringLiteral("MB/s"));
    report(name, QStringLiteral("entries"), double(entries) / seconds, QStringLiteral("entries/s"));
    report(name, QStringLiteral("peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));
    // Fails when entries were read but all their names were empty. A playlist without entries
    // passes.
    return nameChars > 0 || entries == 0 ? 0 : 1;
}

// Downloads 200 MB while consuming 20 MB a second, so a run takes about ten seconds. A download
// that did not wait for its consumer would show up as memory growth, up to the size of the whole
// body.
int downloadBackpressure(const Options&)
{
    const QString name = QStringLiteral("download-backpressure-200mb");
    constexpr qint64 total = 200'000'000;
    constexpr double consumerRate = 20e6;  // bytes per second
    test::HttpTestServer server;
    test::HttpTestResponse body;
    body.generatedSize = total;  // served as fast as loopback allows, never held whole
    server.route("/big.m3u", body);
    PlaylistImporter importer(nullptr);

    resetPeakRss();
    const qint64 rssBefore = currentRss();
    const double start = nowSeconds();
    std::unique_ptr<ByteSource> source = test::runTask(importer.download(server.url(QStringLiteral("/big.m3u"))));
    qint64 received = 0;
    while (std::optional<QByteArray> chunk = source->next()) {
        received += chunk->size();
        // Compares the time the bytes so far should have taken with the time that has passed: 40
        // MB after 1.5 s gives 2.0 - 1.5 = 0.5 s to sleep. Because it counts from the start, a
        // late chunk is made up for by shorter sleeps afterwards.
        const double due = double(received) / consumerRate - (nowSeconds() - start);
        if (due > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(due));
    }
    const double seconds = nowSeconds() - start;
    const qint64 growth = peakRss() - rssBefore;
    report(name, QStringLiteral("received"), double(received) / MB, QStringLiteral("MB"));
    report(name, QStringLiteral("consumer-rate"), double(received) / MB / seconds, QStringLiteral("MB/s"));
    report(name, QStringLiteral("peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));
    // Passes only if the body arrived complete, so a broken download cannot pass on good memory
    // figures.
    return received == total ? 0 : 1;
}

// A get_vod_streams reply in the usual provider shape, about 372 bytes per film.
QByteArray generatedVodList(int films)
{
    QByteArray out;
    // The two extra bytes are for the brackets around the list.
    out.reserve(qsizetype(films) * 380 + 2);
    out += '[';
    // As with the playlist lines, the formatted film must fit, because the length snprintf returns
    // is appended unchecked.
    char item[800];
    for (int i = 1; i <= films; ++i) {
        // The values follow from the film number: film 17 has the year 1967, the rating 7.3 and
        // the five-point rating 3.8. Film 1 has no comma before it, which keeps the array valid
        // JSON. The `added` value reaches 1,600,500,000 for 500,000 films and still fits an int.
        const int n = std::snprintf(
            item, sizeof item,
            "%s{\"num\":%d,\"name\":\"Film number %d (%d)\",\"title\":\"Film number %d\",\"year\":\"%d\","
            "\"stream_type\":\"movie\",\"stream_id\":%d,\"stream_icon\":\"http:\\/\\/img.example.net\\/posters\\/%d.jpg\","
            "\"rating\":\"%d.%d\",\"rating_5based\":%d.%d,\"added\":\"%d\",\"is_adult\":0,\"category_id\":\"%d\","
            "\"category_ids\":[%d],\"container_extension\":\"mkv\",\"custom_sid\":null,\"direct_source\":\"\",\"tmdb\":\"\"}",
            i == 1 ? "" : ",", i, i, 1950 + i % 75, i, 1950 + i % 75, i, i, i % 10, i % 7, (i % 10) / 2, i % 9,
            1'600'000'000 + i, i % 120, i % 120);
        out.append(item, n);
    }
    out += ']';
    return out;
}

// Serves the reply from a local server and fetches it through the real client, so the time covers
// transfer, indexing and the decoding of each object.
int xtreamDecode500k(const Options& options)
{
    const QString name = QStringLiteral("xtream-decode-500k");
    QByteArray reply;
    if (!options.inputFile.isEmpty()) {
        QFile file(options.inputFile);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        reply = file.readAll();
    } else {
        reply = generatedVodList(500'000);
    }
    test::HttpTestServer server;
    server.route("/player_api.php", test::HttpTestResponse::text(reply, "application/json"));
    auto http = std::make_shared<HttpClient>();
    XtreamClient client(XtreamCredentials({.server = server.url(QStringLiteral("/")), .username = QStringLiteral("user"),
                                           .password = QStringLiteral("pass")}),
                        http);

    // Taken after the reply was built and handed to the server, so that memory is part of the
    // baseline.
    resetPeakRss();
    const qint64 rssBefore = currentRss();
    const double start = nowSeconds();
    const XtreamList list = test::runTask(client.list(QStringLiteral("get_vod_streams")));
    // Splits the run: up to here the reply is fetched and indexed, and the loop below decodes the
    // objects. The reported `time` covers both parts.
    const double fetched = nowSeconds();
    qint64 ids = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Decodes one object per step and drops it again, so the decoded films are never all held
        // together.
        const Json film = list.object(i);
        if (const Json* id = member(film, "stream_id"); id && id->is_number_integer())
            ++ids;
    }
    const double seconds = nowSeconds() - start;
    const qint64 growth = peakRss() - rssBefore;
    report(name, QStringLiteral("reply"), double(reply.size()) / MB, QStringLiteral("MB"));
    report(name, QStringLiteral("objects"), double(list.size()), QStringLiteral("objects"));
    report(name, QStringLiteral("fetch-and-index"), fetched - start, QStringLiteral("s"));
    report(name, QStringLiteral("time"), seconds, QStringLiteral("s"));
    report(name, QStringLiteral("peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));
    // Each object must have an integer `stream_id`; one that is missing or of another type makes
    // the case fail.
    return ids == list.size() ? 0 : 1;
}

// Hostile inputs: a playlist whose header line is as long as a line may be, made of 170,000
// short attributes (every one of the 54,872 three-character keys, then again from the first) that
// reach every one of the 1,000 entries after it, read and mapped to library entries as an import
// does; and an Xtream list whose first object repeats each of 100,000 keys, decoded object by
// object.
int m3uHostileAttributes(const Options&)
{
    const QString name = QStringLiteral("m3u-hostile-attributes");
    static const char keyChars[] = "abcdefghijklmnopqrstuvwxyz0123456789_-";
    // Writes i as three base-38 digits, lowest first: 0 gives "aaa", 1 gives "baa" and 38 gives
    // "aba". After 54,872 keys it starts again at "aaa", so 170,000 attributes make three full
    // rounds and 5,384 more.
    auto key = [](int i) {
        i %= 38 * 38 * 38;
        const char bytes[] = {keyChars[i % 38], keyChars[(i / 38) % 38], keyChars[i / (38 * 38)]};
        return QByteArray(bytes, 3);
    };
    constexpr int attributes = 170'000;
    constexpr int entries = 1'000;

    QByteArray playlist = "#EXTM3U";
    playlist.reserve(attributes * 6 + entries * 120);
    for (int i = 0; i < attributes; ++i)
        playlist += ' ' + key(i) + "=1";
    playlist += '\n';
    // The length without the line break: 7 characters for the tag and 6 for each attribute,
    // 1,020,007 in all.
    const qsizetype headerLine = playlist.size() - 1;
    for (int i = 0; i < entries; ++i)
        playlist += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"G\",Channel " + QByteArray::number(i)
            + "\nhttp://line.example.net/live/u/p/" + QByteArray::number(i) + ".ts\n";

    resetPeakRss();
    qint64 rssBefore = currentRss();
    double start = nowSeconds();
    qint64 mapped = 0;
    {
        // The inner block destroys the stream before the clock is read, so the time includes
        // releasing what it held.
        ImportStream stream(QStringLiteral("bench"),
                            M3uParser().parse(std::make_unique<MemoryByteSource>(playlist, 64 * 1024)));
        // Only entries with a name are counted, and the final check wants all 1,000 of them.
        while (std::optional<LibraryChannel> entry = stream.next())
            mapped += entry->name.isEmpty() ? 0 : 1;
    }
    double seconds = nowSeconds() - start;
    qint64 growth = peakRss() - rssBefore;
    report(name, QStringLiteral("header-line"), double(headerLine), QStringLiteral("characters"));
    report(name, QStringLiteral("entries-read"), double(mapped), QStringLiteral("entries"));
    report(name, QStringLiteral("time"), seconds, QStringLiteral("s"));
    report(name, QStringLiteral("peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));

    constexpr int keys = 100'000;
    QByteArray reply = "[{\"stream_id\":1,\"name\":\"First\"";
    reply.reserve(keys * 30 + entries * 80);
    // The first round gives each key the value 0 and the second repeats all of them with 1, so the
    // duplicates lie 100,000 keys apart.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < keys; ++i)
            reply += ",\"k" + QByteArray::number(i) + "\":" + QByteArray::number(round);
    reply += '}';
    // Starts at 2 because the large object above is film 1, which makes 1,000 objects in total.
    for (int i = 2; i <= entries; ++i)
        reply += ",{\"stream_id\":" + QByteArray::number(i) + ",\"name\":\"Film " + QByteArray::number(i)
            + "\",\"stream_icon\":\"http://img.example.net/" + QByteArray::number(i) + ".jpg\"}";
    reply += ']';
    // Taken now because the reply is moved into the index below and its size can no longer be
    // relied on afterwards.
    const qsizetype replyBytes = reply.size();

    // Starts a fresh measurement; without the reset the playlist's peak could hide that of the
    // list.
    resetPeakRss();
    rssBefore = currentRss();
    start = nowSeconds();
    qint64 objects = 0;
    qint64 firstKeys = 0;
    {
        const XtreamList list = XtreamList::index(std::move(reply));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Json object = list.object(i);
            // Repeated keys must collapse into one: 100,000 keys plus `stream_id` and `name` make
            // 100,002. If both copies were kept, the count would be 200,002 and the case would
            // fail.
            if (i == 0)
                firstKeys = qint64(object.size());
            objects += member(object, "stream_id") ? 1 : 0;
        }
    }
    seconds = nowSeconds() - start;
    growth = peakRss() - rssBefore;
    report(name, QStringLiteral("xtream-reply"), double(replyBytes) / MB, QStringLiteral("MB"));
    report(name, QStringLiteral("xtream-objects"), double(objects), QStringLiteral("objects"));
    report(name, QStringLiteral("xtream-time"), seconds, QStringLiteral("s"));
    report(name, QStringLiteral("xtream-peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));
    // Both halves must be right, but the figures are reported before this check, so a failed run
    // still prints them.
    return mapped == entries && objects == entries && firstKeys == keys + 2 ? 0 : 1;
}

}  // namespace

NUVARO_BENCH_CASE("m3u-hostile-attributes", m3uHostileAttributes);
NUVARO_BENCH_CASE("m3u-parse-500k", m3uParse500k);
NUVARO_BENCH_CASE("download-backpressure-200mb", downloadBackpressure);
NUVARO_BENCH_CASE("xtream-decode-500k", xtreamDecode500k);
