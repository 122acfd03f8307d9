// Playlist-format figures: the M3U reader over a large playlist in memory.
// MB here means 10^6 bytes.

#include "bench.h"

#include "sourcekit/m3u_parser.h"
#include "sourcekit/memory_byte_source.h"

#include <QFile>
#include <cstdio>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

constexpr double MB = 1e6;

// A playlist in the style of a large provider's: every entry with guide id, name, logo and
// group, some with request options, a few with non-ASCII names.
QByteArray generatedPlaylist(int entries)
{
    QByteArray out;
    out.reserve(qsizetype(entries) * 260);
    out += "#EXTM3U x-tvg-url=\"http://guide.example.net/epg.xml.gz\" catchup=\"shift\" catchup-days=\"3\"\n";
    char line[600];
    for (int i = 0; i < entries; ++i) {
        const int group = i % 97;
        const char* accent = (i % 11 == 0) ? "\xC3\xA9\xE6\x97\xA5" : "";
        int n = std::snprintf(line, sizeof line,
                              "#EXTINF:-1 tvg-id=\"channel%d.ex\" tvg-name=\"Channel %d%s HD\" "
                              "tvg-logo=\"http://img.example.net/logos/%d.png\" group-title=\"Group %d\",Channel %d%s HD\n",
                              i, i, accent, i, group, i, accent);
        out.append(line, n);
        if (i % 50 == 0)
            out += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64)\n";
        n = std::snprintf(line, sizeof line, "http://line.example-provider.net:8080/live/user1234/pass5678/%d.ts\n", i);
        out.append(line, n);
    }
    return out;
}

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

    resetPeakRss();
    const qint64 rssBefore = currentRss();
    const double start = nowSeconds();
    auto stream = M3uParser().parse(std::make_unique<MemoryByteSource>(playlist, 64 * 1024));
    qint64 entries = 0;
    qint64 nameChars = 0;
    while (std::optional<Channel> channel = stream->next()) {
        ++entries;
        nameChars += channel->name().size();
    }
    const double seconds = nowSeconds() - start;
    const qint64 growth = peakRss() - rssBefore;

    report(name, QStringLiteral("bytes"), double(bytes) / MB, QStringLiteral("MB"));
    report(name, QStringLiteral("entries-read"), double(entries), QStringLiteral("entries"));
    report(name, QStringLiteral("throughput"), double(bytes) / MB / seconds, QStringLiteral("MB/s"));
    report(name, QStringLiteral("entries"), double(entries) / seconds, QStringLiteral("entries/s"));
    report(name, QStringLiteral("peak-rss-growth"), double(growth) / MB, QStringLiteral("MB"));
    return nameChars > 0 || entries == 0 ? 0 : 1;
}

}  // namespace

NUVARO_BENCH_CASE("m3u-parse-500k", m3uParse500k);
