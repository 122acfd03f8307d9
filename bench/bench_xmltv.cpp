// Guide benchmarks: XMLTV reading (plain and gzip), hostile guides, guide import and queries.

#include "bench.h"

#include "base/async.h"
#include "base/temp_dir.h"
#include "data/epg_store.h"
#include "data/library_database.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_parser.h"

#include <QCoroTask>
#include <algorithm>
#include <vector>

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

// Formats a time the way XMLTV writes it, in UTC with an explicit offset: 1704110400000 gives
// "20240101120000 +0000". Milliseconds are dropped.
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
    // Grouped by channel and in time order within a channel, as guide generators write them.
    constexpr qint64 kSlot = 30 * 60 * 1000;
    // Rounded up so that the channel index stays below channels: 10 programmes over 3 channels
    // give 4 a channel, spread as 4, 4 and 2. With 700,000 over 2,000 it is exactly 350.
    const qint64 perChannel = (programmes + channels - 1) / channels;
    for (qint64 i = 0; i < programmes; ++i) {
        // With 350 a channel, programme 701 is slot 1 of channel 2. Its stop time equals the start
        // of slot 2, so a channel's programmes join without gaps.
        const qint64 slot = i % perChannel;
        const int c = int(i / perChannel);
        block += "  <programme start=\"" + stamp(startMs + slot * kSlot) + "\" stop=\"" + stamp(startMs + (slot + 1) * kSlot)
                 + "\" channel=\"ch" + QByteArray::number(c) + ".example\">\n    <title lang=\"en\">Programme " + QByteArray::number(i)
                 + " &amp; friends</title>\n    <desc lang=\"en\">An episode of the long-running series about people, places and"
                   " the things that happen to them; this week the team looks at what changed since last time.</desc>\n"
                   "    <category lang=\"en\">Series</category>\n    <episode-num system=\"onscreen\">E"
                 + QByteArray::number(slot) + "</episode-num>\n  </programme>\n";
        // Hands the text on once it passes 1 MiB, so memory stays small however long the guide is.
        // What is left after the loop goes out together with the closing tag.
        if (block.size() > (1 << 20)) {
            sink(block);
            block.clear();
        }
    }
    block += "</tv>\n";
    sink(block);
}

// A guide shaped like the ones providers publish: `channels` channels over `days` days of short
// programmes (34 minutes, about 420 bytes each) with a title in two languages, references, a
// category and two episode numbers. 300 channels over 9 days is about 48 MB.
void writeShortGuide(const Sink& sink, int channels, int days, qint64 startMs)
{
    sink("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n");
    QByteArray block;
    for (int c = 0; c < channels; ++c)
        block += "  <channel id=\"Kanal" + QByteArray::number(c) + ".se\">\n    <display-name lang=\"sv\">Kanal " + QByteArray::number(c)
                 + "</display-name>\n    <icon src=\"https://img.example/" + QByteArray::number(c) + ".png\" />\n  </channel>\n";
    sink(block);
    block.clear();
    // One entry is spelled with a numeric character reference. Together with the named references
    // and the raw UTF-8 bytes in the texts below, this puts several kinds of decoding into the
    // guide. The index slot % 6 must match the number of entries.
    static const char* const kCategories[] = {"Nyheter", "Sport", "Film", "Serier", "Dokument&#228;r", "Barn"};
    constexpr qint64 kSlot = 34 * 60 * 1000;
    // Whole slots only: 9 days are 777,600,000 ms, which holds 381 slots of 34 minutes. With 300
    // channels that makes 114,300 programmes.
    const qint64 perChannel = qint64(days) * 24 * 60 * 60 * 1000 / kSlot;
    for (int c = 0; c < channels; ++c) {
        const QByteArray channel = "Kanal" + QByteArray::number(c) + ".se";
        for (qint64 slot = 0; slot < perChannel; ++slot) {
            // Runs from 0 to 96 and starts over, so titles and episode numbers repeat within a
            // channel while start times do not.
            const QByteArray n = QByteArray::number(slot % 97);
            block += "  <programme start=\"" + stamp(startMs + slot * kSlot) + "\" stop=\"" + stamp(startMs + (slot + 1) * kSlot)
                     + "\" channel=\"" + channel + "\">\n    <title lang=\"sv\">Nyheter &amp; v&#228;der " + n
                     + "</title>\n    <title lang=\"en\">News &amp; weather " + n
                     + "</title>\n    <desc lang=\"sv\">Dagens h\xc3\xa4ndelser &quot;direkt&quot;.</desc>\n"
                       "    <category>"
                     + kCategories[slot % 6] + "</category>\n    <episode-num system=\"xmltv_ns\">" + QByteArray::number(slot % 9) + "."
                     + n + ".</episode-num>\n    <episode-num system=\"onscreen\">S" + QByteArray::number(slot % 9 + 1) + "E" + n
                     + "</episode-num>\n  </programme>\n";
            if (block.size() > (1 << 20)) {
                sink(block);
                block.clear();
            }
        }
    }
    block += "</tv>\n";
    sink(block);
}

// Compresses a stream piece by piece into a file that the caller opens and closes. finish() has to
// be called once, after the last write and before the file is closed, or the end of the stream is
// missing.
class GzipWriter {
public:
    explicit GzipWriter(FILE* out) : out_(out)
    {
        // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
        // own format. The zeroed z_stream selects zlib's default memory functions.
        deflateInit2(&z_, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    }
    void write(const QByteArray& data, int flush = Z_NO_FLUSH)
    {
        // zlib reads this buffer without changing it; the const_cast is there for the pointer
        // type. The size is passed as a 32-bit number, so one piece must stay below 4 GiB.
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
        // Carries no new input. It pushes out what deflate still holds back, followed by the gzip
        // trailer.
        write(QByteArray(), Z_FINISH);
        deflateEnd(&z_);
    }

private:
    FILE* out_;
    z_stream z_{};
};

// Writes what `write` produces to `path`, plain or gzip; returns the plain size in bytes.
qint64 writeFile(const QString& path, bool packed, const std::function<void(const Sink&)>& write)
{
    FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    qint64 plain = 0;
    if (packed) {
        GzipWriter gz(out);
        // Counts the bytes before they are compressed, so the result is the same for a plain and a
        // packed file of the same content.
        write([&](const QByteArray& b) { plain += b.size(); gz.write(b); });
        // Has to come before fclose below, as it still writes to the file.
        gz.finish();
    } else {
        write([&](const QByteArray& b) { plain += b.size(); std::fwrite(b.constData(), 1, size_t(b.size()), out); });
    }
    std::fclose(out);
    return plain;
}

// Writes a generated guide to `path`, plain or gzip; returns the plain size in bytes.
qint64 generateGuideFile(const QString& path, qint64 programmes, int channels, qint64 startMs, bool packed)
{
    return writeFile(path, packed, [&](const Sink& sink) { writeGuide(sink, programmes, channels, startMs); });
}

// Tells the format from the first bytes and ignores the file name. A file that can't be opened is
// treated as plain.
XmltvCompression sniffFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return XmltvCompression::none;
    const QByteArray head = f.read(4);
    // The cast to uchar matters: where char is signed, the byte 0x8B reads as -117 and would not
    // equal 0x8B.
    if (head.size() >= 2 && uchar(head[0]) == 0x1F && uchar(head[1]) == 0x8B)
        return XmltvCompression::gzip;
    if (head.size() >= 4 && head.startsWith("PK"))
        return XmltvCompression::zip;
    return XmltvCompression::none;
}

// The outcome of one parse. An empty error means the guide was read to its end; otherwise error
// holds the code, and the other fields describe the run up to the failure.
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
    // The peak is reset and the baseline read before the parser exists, so the growth includes the
    // parser's own buffers.
    const qint64 before = currentRss();
    const double t0 = nowSeconds();
    auto events = XmltvParser::standard().parse(xmltvFileBytes(path), compression);
    try {
        // Events are pulled one by one and dropped at once, so the memory growth reflects the
        // reader and not a collected guide. The comparison adds 1 for a programme and 0 for any
        // other event.
        while (std::optional<XmltvEvent> e = events->next())
            run.programmes += std::holds_alternative<EpgProgramme>(*e);
    } catch (const IptvException& e) {
        // Keeps the code instead of passing the exception on, so time and memory are also recorded
        // for a guide the reader refuses. The hostile cases depend on this.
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
    // gzread returns 0 at the end and a negative number on an error, and both end the loop.
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        total += n;
    gzclose(gz);
    return total;
}

// With an input file, measures that file alone. Otherwise it generates three guides in turn: a
// long one read plain, the same one read from gzip, and one of short programmes.
int xmltvParse300mb(const Options& options)
{
    const QString name = options.caseName;
    // Reports one run, with prefix telling the variants apart. Returns false without reporting any
    // figure if the parse failed, as throughput would then cover bytes that were not read.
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
        // Done before parseFile starts its clock, as sizing a gzip file means unpacking all of it.
        const qint64 bytes = unpackedSize(options.inputFile, c);
        return reportRun(QString(), parseFile(options.inputFile, c), bytes) ? 0 : 1;
    }
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const QString plain = dir.filePath(QStringLiteral("guide.xml"));
    // 700,000 programmes of about 430 bytes come to roughly 300 MB.
    const qint64 bytes = generateGuideFile(plain, 700'000, 2000, start, false);
    if (!reportRun(QString(), parseFile(plain, XmltvCompression::none), bytes))
        return 1;
    // Frees the disk space of the plain guide before the packed one is written.
    QFile::remove(plain);
    const QString packed = dir.filePath(QStringLiteral("guide.xml.gz"));
    generateGuideFile(packed, 700'000, 2000, start, true);
    // Reuses the plain size from the first guide. Both were generated from the same arguments,
    // start time included, so their unpacked text is identical and the two throughputs compare
    // directly.
    if (!reportRun(QStringLiteral("gzip-"), parseFile(packed, XmltvCompression::gzip), bytes))
        return 1;
    QFile::remove(packed);

    // The shape of real guides: many short programmes, so more markup per byte.
    const QString shortGuide = dir.filePath(QStringLiteral("short.xml"));
    const qint64 shortBytes = writeFile(shortGuide, false, [&](const Sink& sink) { writeShortGuide(sink, 300, 9, start); });
    const ParseRun shortRun = parseFile(shortGuide, XmltvCompression::none);
    if (!shortRun.error.isEmpty()) {
        std::fprintf(stderr, "parse failed: %s\n", qPrintable(shortRun.error));
        return 1;
    }
    report(name, QStringLiteral("throughput-short"), double(shortBytes) / shortRun.seconds / 1e6, QStringLiteral("MB/s"));
    report(name, QStringLiteral("size-short"), double(shortBytes) / 1e6, QStringLiteral("MB"));
    report(name, QStringLiteral("programmes-short"), double(shortRun.programmes), QStringLiteral("count"));
    return 0;
}

// Here a refusal is the good outcome, and each guide must fail with its own code. A wrong result
// sets status but doesn't end the case, so the second guide is still measured.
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
        // The tag is 12 bytes, so a block is 786,432 bytes. Reaching 1 GiB plus 64 MiB takes 1451
        // of them, all written from this one buffer.
        const QByteArray block = QByteArray("<programme/>").repeated(1 << 16);
        for (qint64 written = 0; written < (qint64(1) << 30) + (64 << 20); written += block.size())
            gz.write(block);
        gz.write("</tv>");
        gz.finish();
        std::fclose(out);
    }
    const ParseRun bombRun = parseFile(bomb, XmltvCompression::gzip);
    // The figures go out before the check, so they can be seen even when the result is wrong.
    report(name, QStringLiteral("time-gzip-bomb"), bombRun.seconds, QStringLiteral("s"));
    report(name, QStringLiteral("gzip-bomb-file"), double(QFileInfo(bomb).size()) / (1 << 20), QStringLiteral("MB"));
    report(name, QStringLiteral("gzip-bomb-peak-rss-growth"), double(bombRun.rssGrowth) / (1 << 20), QStringLiteral("MB"));
    // Also fails when the parse succeeded, since error is then empty.
    if (bombRun.error != QStringLiteral("xml_size_limit")) {
        std::fprintf(stderr, "gzip bomb: expected xml_size_limit, got '%s'\n", qPrintable(bombRun.error));
        status = 1;
    }

    // One attribute value of 200 MB.
    const QString attribute = dir.filePath(QStringLiteral("attribute.xml"));
    {
        FILE* out = std::fopen(QFile::encodeName(attribute).constData(), "wb");
        std::fputs("<tv><programme channel=\"", out);
        // Written 200 times from one 1 MiB buffer, so this side never holds the whole value. The
        // attribute and its tag are closed properly afterwards, which leaves the length as the one
        // unusual thing about the document.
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

// Made-up child names. `time`: one programme with 160,000 distinct empty children, about 1.5 MB
// of well-formed XML that gzip packs to a few hundred KB; the reader refuses it once its table of
// names is full. `time-at-bound`: 100 programmes with 8,000 distinct children each, inside that
// bound, which are read.
int xmltvHostileChildren(const Options& options)
{
    const QString name = options.caseName;
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    int status = 0;
    // Builds one programme with children named c0, c1, c2 and so on, no two alike. The required
    // times, channel and title are there too, so the number of names is what sets it apart from an
    // ordinary programme.
    auto programme = [](int children) {
        QByteArray doc = "<programme start=\"20240101120000 +0000\" stop=\"20240101130000 +0000\" channel=\"a\">";
        for (int i = 0; i < children; ++i)
            doc += "<c" + QByteArray::number(i) + "/>";
        return doc + "<title>T</title></programme>";
    };

    const QString path = dir.filePath(QStringLiteral("children.xml.gz"));
    const qint64 plain = writeFile(path, true, [&](const Sink& sink) { sink("<tv>" + programme(160'000) + "</tv>"); });
    const ParseRun run = parseFile(path, XmltvCompression::gzip);
    report(name, QStringLiteral("time"), run.seconds, QStringLiteral("s"));
    report(name, QStringLiteral("plain-size"), double(plain) / (1 << 20), QStringLiteral("MB"));
    report(name, QStringLiteral("gzip-file"), double(QFileInfo(path).size()) / 1024, QStringLiteral("KB"));
    if (run.error != QStringLiteral("invalid_xmltv")) {
        std::fprintf(stderr, "children: expected invalid_xmltv, got '%s'\n", qPrintable(run.error));
        status = 1;
    }

    const QString bounded = dir.filePath(QStringLiteral("bounded.xml.gz"));
    writeFile(bounded, true, [&](const Sink& sink) {
        // Built once and sent 100 times, so all the programmes share the same 8,000 child names
        // and the document as a whole holds no more distinct ones than a single programme does.
        const QByteArray one = programme(8'000);
        sink("<tv>");
        for (int i = 0; i < 100; ++i)
            sink(one);
        sink("</tv>");
    });
    const ParseRun boundedRun = parseFile(bounded, XmltvCompression::gzip);
    report(name, QStringLiteral("time-at-bound"), boundedRun.seconds, QStringLiteral("s"));
    // Both parts are needed: a reader that skipped these programmes without an error would pass
    // the first test but not the count.
    if (!boundedRun.error.isEmpty() || boundedRun.programmes != 100) {
        std::fprintf(stderr, "children at the bound: expected 100 programmes, got %lld ('%s')\n", boundedRun.programmes,
                     qPrintable(boundedRun.error));
        status = 1;
    }
    return status;
}

// Tags full of distinct attributes. `time`: eight programme tags of 1 MB each (about 110,000
// attributes, just inside the markup-token bound), which the reader refuses at the first.
// `time-at-cap`: 64 MB of tags that carry as many attributes as a tag may, which are read.
int xmltvHostileAttributes(const Options& options)
{
    const QString name = options.caseName;
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    int status = 0;

    const QString huge = dir.filePath(QStringLiteral("attributes.xml.gz"));
    writeFile(huge, true, [](const Sink& sink) {
        sink("<tv>");
        for (int t = 0; t < 8; ++t) {
            QByteArray tag = "<programme";
            // Grows the tag until it reaches 1,048,000 bytes. The last attribute adds at most 11
            // bytes and the closing "/>" two, so the tag ends at 1,048,012 bytes or less, under 1
            // MiB.
            for (int i = 0; tag.size() < 1'048'000; ++i)
                tag += " a" + QByteArray::number(i) + "=\"\"";
            tag += "/>";
            sink(tag);
        }
        sink("</tv>");
    });
    const ParseRun hugeRun = parseFile(huge, XmltvCompression::gzip);
    report(name, QStringLiteral("time"), hugeRun.seconds, QStringLiteral("s"));
    report(name, QStringLiteral("gzip-file"), double(QFileInfo(huge).size()) / 1024, QStringLiteral("KB"));
    if (hugeRun.error != QStringLiteral("xml_field_limit")) {
        std::fprintf(stderr, "attributes: expected xml_field_limit, got '%s'\n", qPrintable(hugeRun.error));
        status = 1;
    }

    const QString capped = dir.filePath(QStringLiteral("capped.xml.gz"));
    const qint64 plain = writeFile(capped, true, [](const Sink& sink) {
        QByteArray tag = "<programme start=\"20240101120000 +0000\" stop=\"20240101130000 +0000\" channel=\"a\"";
        // Starts at 3 because start, stop and channel are already in the tag, which brings the
        // total to exactly kAttributeLimit. Starting lower would push the tag over the limit and
        // have it refused.
        for (int i = 3; i < XmltvParser::kAttributeLimit; ++i)
            tag += " a" + QByteArray::number(i) + "=\"\"";
        tag += "/>\n";
        sink("<tv>");
        // Repeats the tag to fill about 1 MiB, and at least once should a single tag be larger
        // than that.
        const QByteArray block = tag.repeated(qMax(1, int((1 << 20) / tag.size())));
        for (qint64 written = 0; written < (qint64(64) << 20); written += block.size())
            sink(block);
        sink("</tv>");
    });
    const ParseRun cappedRun = parseFile(capped, XmltvCompression::gzip);
    report(name, QStringLiteral("time-at-cap"), cappedRun.seconds, QStringLiteral("s"));
    // Uses the unpacked size, so the figure can be set beside the plain throughput of the ordinary
    // guides.
    report(name, QStringLiteral("throughput-at-cap"), double(plain) / cappedRun.seconds / 1e6, QStringLiteral("MB/s"));
    // Each tag is a complete programme, so a run that ends without an error but counts none is
    // also a failure.
    if (!cappedRun.error.isEmpty() || cappedRun.programmes == 0) {
        std::fprintf(stderr, "attributes at the cap: expected programmes, got '%s'\n", qPrintable(cappedRun.error));
        status = 1;
    }
    return status;
}

// Runs a task on this thread's event loop; rethrows its failure.
template <typename T>
T wait(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> value;
    // Named rather than passed as a temporary, because the coroutine uses the captured references
    // through this object until waitFor returns.
    auto body = [&]() -> QCoro::Task<> {
        try {
            // The optional lets T be a type without a default constructor. If no error was caught,
            // the value is set by the time it is moved out below.
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(body());
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// 500,000 library entries in a real library database: every third carries one of the 2,000
// guide ids, the rest have none. (The sealed column holds filler: the guide never reads it.)
void fillLibrary(LibraryDatabase& db, int entries, int guideIds)
{
    db.runBlocking([&](SqlConnection& c) {
        // One transaction for all the rows; committing 500,000 inserts one by one would make the
        // setup very slow.
        SqlTransactionGuard tx(c);
        c.prepare("INSERT INTO sources(id,name,config) VALUES('source','Bench','x')").exec();
        SqlStatement insert = c.prepare("INSERT INTO channels(id,source_id,name,grp,tvg,secret) VALUES(?,'source',?,'Group',?,'x')");
        for (int i = 0; i < entries; ++i) {
            // Entry 6003 is a multiple of 3 and gives 2001 % 2000 = 1, so it carries
            // "ch1.example". Of 500,000 entries 166,667 have an id, about 83 for each of the
            // 2,000.
            const std::optional<QString> tvg =
                i % 3 == 0 ? std::optional<QString>(QStringLiteral("ch%1.example").arg((i / 3) % guideIds)) : std::nullopt;
            // The letter moves on by 7 places an entry, so names are not inserted in alphabetical
            // order: entry 1 is "Channel H 1", entry 2 "Channel O 2", entry 4 "Channel C 4".
            insert.bindAll(QStringLiteral("entry-%1").arg(i), QStringLiteral("Channel %1 %2").arg(QChar(u'A' + (i * 7) % 26)).arg(i), tvg);
            insert.exec();
            // SQLite wants a statement reset before new values can be bound to it.
            insert.reset();
        }
        tx.commit();
    });
}

// Sorts its own copy and needs at least one value.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Cuts the rank down to a whole index: 300 values with p = 0.95 give index 285. The upper
    // bound keeps p = 1 on the last value.
    return values[size_t(std::min<double>(values.size() - 1, p * values.size()))];
}

// Imports the same guide twice into one database, so the first run meets an empty table and the
// second has to deal with the rows of the first.
int epgImport300mb(const Options& options)
{
    const QString name = options.caseName;
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QString guide = options.inputFile;
    if (guide.isEmpty()) {
        guide = dir.filePath(QStringLiteral("guide.xml"));
        // Starts 12 hours in the past. With 350 half-hour slots a channel the guide runs for 175
        // hours, so the current time lies inside it.
        generateGuideFile(guide, 700'000, 2000, now - 12 * 3'600'000LL, false);
    }
    const XmltvCompression compression = sniffFile(guide);
    LibraryDatabase db(dir.filePath(QStringLiteral("library.sqlite")));
    EpgStore store(db);
    try {
        resetPeakRss();
        const qint64 before = currentRss();
        double t0 = nowSeconds();
        const qint64 rows = wait(store.importFile(guide, compression));
        report(name, QStringLiteral("time-empty"), nowSeconds() - t0, QStringLiteral("s"));
        t0 = nowSeconds();
        wait(store.importFile(guide, compression));
        report(name, QStringLiteral("time-replace"), nowSeconds() - t0, QStringLiteral("s"));
        // The peak was reset once, before the first import, so this covers both runs.
        report(name, QStringLiteral("peak-rss-growth"), double(peakRss() - before) / (1 << 20), QStringLiteral("MB"));
        report(name, QStringLiteral("rows"), double(rows), QStringLiteral("count"));
    } catch (const CodedError& e) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(e.code()));
        return 1;
    }
    return 0;
}

// The guide of the query benchmarks, written straight into the table: 2,000 guide ids with
// 350 half-hour programmes each (700,000 rows).
void fillGuide(LibraryDatabase& db, EpgStore& store, qint64 from)
{
    wait(store.programmeCount());  // creates the tables
    db.runBlocking([&](SqlConnection& c) {
        SqlTransactionGuard tx(c);
        // The values go in by position, so their order here must follow the column order of the
        // table.
        SqlStatement insert = c.prepare("INSERT INTO epg_programmes VALUES('default',?,?,?,?,?,?)");
        for (int ch = 0; ch < 2000; ++ch) {
            for (int i = 0; i < 350; ++i) {
                // The stop time of one programme is the start of the next, so a channel's 350 rows
                // cover 175 hours without gaps.
                insert.bindAll(QStringLiteral("ch%1.example").arg(ch), from + i * 1'800'000LL, from + (i + 1) * 1'800'000LL,
                               QStringLiteral("Programme %1 on %2").arg(i).arg(ch),
                               QStringLiteral("An episode of the long-running series about people and places."), QStringLiteral("Series"));
                insert.exec();
                insert.reset();
            }
        }
        tx.commit();
        // Runs after the commit so that SQLite's planner statistics describe the filled tables.
        // The queries timed later are planned with them.
        c.exec("ANALYZE");
    });
}

int epgWindow500k(const Options& options)
{
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    LibraryDatabase db(dir.filePath(QStringLiteral("library.sqlite")));
    EpgStore store(db);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    fillLibrary(db, 500'000, 2000);
    // The guide reaches from 24 hours ago to 151 hours ahead, which leaves the window asked for
    // below well inside the data.
    fillGuide(db, store, now - 24 * 3'600'000LL);
    std::vector<double> ms;
    // A round asks for the next 20 ids, so the 2,000 ids are used up after 100 rounds and the 300
    // rounds go through them three times.
    for (int round = 0; round < 300; ++round) {
        QStringList ids;
        for (int i = 0; i < 20; ++i)
            ids << QStringLiteral("ch%1.example").arg((round * 20 + i) % 2000);
        const double t0 = nowSeconds();
        // From one hour back to eight ahead, nine hours in all, which spans 18 half-hour slots on
        // each of the 20 channels.
        const auto w = wait(store.window(ids, now - 3'600'000LL, now + 8 * 3'600'000LL));
        ms.push_back((nowSeconds() - t0) * 1000);
        // The result must hold one entry for each id asked for; a smaller one would make the
        // timing meaningless.
        if (w.size() != 20)
            return 1;
    }
    report(options.caseName, QStringLiteral("latency-p95"), percentile(ms, 0.95), QStringLiteral("ms"));
    report(options.caseName, QStringLiteral("latency-p50"), percentile(ms, 0.50), QStringLiteral("ms"));
    return 0;
}

// Times the same page query 40 times at the start of the list and 40 times at offset 250,000, to
// show what a deep offset costs. Both tables are filled before the first timing.
int epgChannelPage500k(const Options& options)
{
    PrivateTempDir dir(QStringLiteral("nuvaro-bench"));
    LibraryDatabase db(dir.filePath(QStringLiteral("library.sqlite")));
    EpgStore store(db);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    fillLibrary(db, 500'000, 2000);
    fillGuide(db, store, now - 24 * 3'600'000LL);
    for (qint64 offset : {qint64(0), qint64(250'000)}) {
        // Made anew for each offset, so the two reported figures don't mix.
        std::vector<double> ms;
        for (int round = 0; round < 40; ++round) {
            const double t0 = nowSeconds();
            const QList<GuideChannel> page = wait(store.channelPage(now, offset, QString(), QString(), now + 3 * 3'600'000LL));
            ms.push_back((nowSeconds() - t0) * 1000);
            // A full page of 64 entries is expected at both offsets. A shorter one ends the case,
            // as it would be timed on less work.
            if (page.size() != 64)
                return 1;
        }
        report(options.caseName, QStringLiteral("latency-p95-offset-%1").arg(offset), percentile(ms, 0.95), QStringLiteral("ms"));
    }
    return 0;
}

}  // namespace

NUVARO_BENCH_CASE("epg-import-300mb", epgImport300mb);
NUVARO_BENCH_CASE("epg-window-500k", epgWindow500k);
NUVARO_BENCH_CASE("epg-channel-page-500k", epgChannelPage500k);
NUVARO_BENCH_CASE("xmltv-parse-300mb", xmltvParse300mb);
NUVARO_BENCH_CASE("xmltv-hostile", xmltvHostile);
NUVARO_BENCH_CASE("xmltv-hostile-children", xmltvHostileChildren);
NUVARO_BENCH_CASE("xmltv-hostile-attributes", xmltvHostileAttributes);
