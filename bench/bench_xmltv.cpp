// Guide benchmarks: XMLTV reading (plain and gzip), hostile guides, guide import and queries.

#include "bench.h"

#include "base/temp_dir.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_parser.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <zlib.h>

using namespace nuvaro;
using namespace nuvaro::bench;

namespace {

using Sink = std::function<void(const QByteArray&)>;

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// A guide of `programmes` half-hour programmes over `channels` channels from `startMs` on, about
// 430 bytes a programme, written in pieces to the sink.
void writeGuide(const Sink& sink, qint64 programmes, int channels, qint64 startMs)
{
    sink("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n");
    QByteArray block;
    for (int c = 0; c < channels; ++c)
        block += "  <channel id=\"ch" + QByteArray::number(c) + ".example\"><display-name lang=\"en\">Channel " + QByteArray::number(c)
                 + "</display-name><icon src=\"http://img.example/" + QByteArray::number(c) + ".png?a=1&amp;b=2\"/></channel>\n";
    sink(block);
    block.clear();
    constexpr qint64 kSlot = 30 * 60 * 1000;
    for (qint64 i = 0; i < programmes; ++i) {
        const qint64 slot = i / channels;
        const int c = int(i % channels);
        block += "  <programme start=\"" + stamp(startMs + slot * kSlot) + "\" stop=\"" + stamp(startMs + (slot + 1) * kSlot)
                 + "\" channel=\"ch" + QByteArray::number(c) + ".example\">\n    <title lang=\"en\">Programme " + QByteArray::number(i)
                 + " &amp; friends</title>\n    <desc lang=\"en\">An episode of the long-running series about people, places and"
                   " the things that happen to them; this week the team looks at what changed since last time.</desc>\n"
                   "    <category lang=\"en\">Series</category>\n    <episode-num system=\"onscreen\">E"
                 + QByteArray::number(slot) + "</episode-num>\n  </programme>\n";
        if (block.size() > (1 << 20)) {
            sink(block);
            block.clear();
        }
    }
    block += "</tv>\n";
    sink(block);
}

class GzipWriter {
public:
    explicit GzipWriter(FILE* out) : out_(out)
    {
        deflateInit2(&z_, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    }
    void write(const QByteArray& data, int flush = Z_NO_FLUSH)
    {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z_.avail_in = uInt(data.size());
        char buffer[1 << 16];
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            deflate(&z_, flush);
            std::fwrite(buffer, 1, sizeof buffer - z_.avail_out, out_);
        } while (z_.avail_out == 0);
    }
    void finish()
    {
        write(QByteArray(), Z_FINISH);
        deflateEnd(&z_);
    }

private:
    FILE* out_;
    z_stream z_{};
};

// Writes a generated guide to `path`, plain or gzip; returns the plain size in bytes.
qint64 generateGuideFile(const QString& path, qint64 programmes, int channels, qint64 startMs, bool packed)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    qint64 plain = 0;
    if (packed) {
        GzipWriter gz(out);
        writeGuide([&](const QByteArray& b) { plain += b.size(); gz.write(b); }, programmes, channels, startMs);
        gz.finish();
    } else {
        writeGuide([&](const QByteArray& b) { plain += b.size(); std::fwrite(b.constData(), 1, size_t(b.size()), out); },
                   programmes, channels, startMs);
    }
    std::fclose(out);
    return plain;
}

XmltvCompression sniffFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return XmltvCompression::none;
    const QByteArray head = f.read(4);
    if (head.size() >= 2 && uchar(head[0]) == 0x1F && uchar(head[1]) == 0x8B)
        return XmltvCompression::gzip;
    if (head.size() >= 4 && head.startsWith("PK"))
        return XmltvCompression::zip;
    return XmltvCompression::none;
}

struct ParseRun {
    double seconds = 0;
    qint64 programmes = 0;
    qint64 rssGrowth = 0;
    QString error;
};

ParseRun parseFile(const QString& path, XmltvCompression compression)
{
    ParseRun run;
    resetPeakRss();
    const qint64 before = currentRss();
    const double t0 = nowSeconds();
    auto events = XmltvParser::standard().parse(xmltvFileBytes(path), compression);
    try {
        while (std::optional<XmltvEvent> e = events->next())
            run.programmes += std::holds_alternative<EpgProgramme>(*e);
    } catch (const IptvException& e) {
        run.error = e.code();
    }
    run.seconds = nowSeconds() - t0;
    run.rssGrowth = peakRss() - before;
    return run;
}

// Unpacked size of a file as the parser sees it.
qint64 unpackedSize(const QString& path, XmltvCompression compression)
{
    if (compression != XmltvCompression::gzip)
        return QFileInfo(path).size();
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "rb");
    qint64 total = 0;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        total += n;
    gzclose(gz);
    return total;
}

int xmltvParse300mb(const Options& options)
{
    const QString name = options.caseName;
    auto reportRun = [&](const QString& prefix, const ParseRun& run, qint64 bytes) {
        if (!run.error.isEmpty()) {
            std::fprintf(stderr, "parse failed: %s\n", qPrintable(run.error));
            return false;
        }
        report(name, prefix + QStringLiteral("throughput"), double(bytes) / run.seconds / 1e6, QStringLiteral("MB/s"));
        report(name, prefix + QStringLiteral("peak-rss-growth"), double(run.rssGrowth) / (1 << 20), QStringLiteral("MB"));
        report(name, prefix + QStringLiteral("programmes"), double(run.programmes), QStringLiteral("count"));
        return true;
    };
    if (!options.inputFile.isEmpty()) {
        const XmltvCompression c = sniffFile(options.inputFile);
        const qint64 bytes = unpackedSize(options.inputFile, c);
        return reportRun(QString(), parseFile(options.inputFile, c), bytes) ? 0 : 1;
    }
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const QString plain = dir.filePath(QStringLiteral("guide.xml"));
    const qint64 bytes = generateGuideFile(plain, 700'000, 2000, start, false);
    if (!reportRun(QString(), parseFile(plain, XmltvCompression::none), bytes))
        return 1;
    QFile::remove(plain);
    const QString packed = dir.filePath(QStringLiteral("guide.xml.gz"));
    generateGuideFile(packed, 700'000, 2000, start, true);
    return reportRun(QStringLiteral("gzip-"), parseFile(packed, XmltvCompression::gzip), bytes) ? 0 : 1;
}

int xmltvHostile(const Options& options)
{
    const QString name = options.caseName;
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    int status = 0;

    // A gzip bomb: a small file unpacking to more than 1 GiB of well-formed markup.
    const QString bomb = dir.filePath(QStringLiteral("bomb.xml.gz"));
    {
        FILE* out = std::fopen(QFile::encodeName(bomb).constData(), "wb");
        GzipWriter gz(out);
        gz.write("<tv>");
        const QByteArray block = QByteArray("<programme/>").repeated(1 << 16);
        for (qint64 written = 0; written < (qint64(1) << 30) + (64 << 20); written += block.size())
            gz.write(block);
        gz.write("</tv>");
        gz.finish();
        std::fclose(out);
    }
    const ParseRun bombRun = parseFile(bomb, XmltvCompression::gzip);
    report(name, QStringLiteral("time-gzip-bomb"), bombRun.seconds, QStringLiteral("s"));
    report(name, QStringLiteral("gzip-bomb-file"), double(QFileInfo(bomb).size()) / (1 << 20), QStringLiteral("MB"));
    report(name, QStringLiteral("gzip-bomb-peak-rss-growth"), double(bombRun.rssGrowth) / (1 << 20), QStringLiteral("MB"));
    if (bombRun.error != QStringLiteral("xml_size_limit")) {
        std::fprintf(stderr, "gzip bomb: expected xml_size_limit, got '%s'\n", qPrintable(bombRun.error));
        status = 1;
    }

    // One attribute value of 200 MB.
    const QString attribute = dir.filePath(QStringLiteral("attribute.xml"));
    {
        FILE* out = std::fopen(QFile::encodeName(attribute).constData(), "wb");
        std::fputs("<tv><programme channel=\"", out);
        const QByteArray block(1 << 20, 'a');
        for (int i = 0; i < 200; ++i)
            std::fwrite(block.constData(), 1, size_t(block.size()), out);
        std::fputs("\"/></tv>", out);
        std::fclose(out);
    }
    const ParseRun attrRun = parseFile(attribute, XmltvCompression::none);
    report(name, QStringLiteral("time-attribute-200mb"), attrRun.seconds, QStringLiteral("s"));
    report(name, QStringLiteral("attribute-peak-rss-growth"), double(attrRun.rssGrowth) / (1 << 20), QStringLiteral("MB"));
    if (attrRun.error != QStringLiteral("xml_field_limit")) {
        std::fprintf(stderr, "attribute: expected xml_field_limit, got '%s'\n", qPrintable(attrRun.error));
        status = 1;
    }
    return status;
}

}  // namespace

NUVARO_BENCH_CASE("xmltv-parse-300mb", xmltvParse300mb);
NUVARO_BENCH_CASE("xmltv-hostile", xmltvHostile);
