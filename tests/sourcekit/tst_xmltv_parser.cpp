/*
 * Checks the reading of XMLTV guides, plain or packed as gzip or zip: which channels and
 * programmes come out, which inputs are refused with which code, and how early the reading stops.
 * Bytes go through a source into the parser, and drain sorts the events into an Outcome with the
 * failure's code. Many tests repeat this with several chunk sizes, because a result must not
 * depend on where the input is cut. Size tests build parsers with small limits of their own, and
 * ProbeBytes shows how much was read. The class points TMPDIR at a folder of its own and checks
 * after each test that nothing is left there.
 */
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xmltv_parser.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

using namespace nuvaro;

namespace {

// Channels and programmes go into separate lists, so their order relative to each other is lost;
// within one kind the order is kept. What came before a failure stays beside the code.
struct Outcome {
    QList<EpgChannel> channels;
    QList<EpgProgramme> programmes;
    QString error;  // the failure's code; empty when the stream ended normally
};

Outcome drain(PullSource<XmltvEvent>& events)
{
    Outcome out;
    try {
        while (std::optional<XmltvEvent> event = events.next()) {
            // An event is either a channel or a programme. With a third kind in the variant,
            // std::get below would throw std::bad_variant_access, which is not caught here.
            if (auto* c = std::get_if<EpgChannel>(&*event))
                out.channels.append(*c);
            else
                out.programmes.append(std::get<EpgProgramme>(*event));
        }
    } catch (const IptvException& e) {
        out.error = e.code();
    }
    return out;
}

Outcome parseBytes(const QByteArray& bytes, XmltvCompression compression = XmltvCompression::none,
                   const XmltvParser& parser = XmltvParser::standard(), qsizetype chunk = 4096)
{
    // The stream is drained before this function returns, so a parser passed in as a temporary
    // lives as long as the stream that came from it.
    auto events = parser.parse(xmltvMemoryBytes(bytes, chunk), compression);
    return drain(*events);
}

// The prolog goes between the XML declaration and the root, the place where a DOCTYPE may stand.
// The body is put in unescaped, so tests can pass broken markup.
QByteArray guide(const QByteArray& body, const QByteArray& prolog = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<tv>" + body + "</tv>";
}

// A programme that meets all the rules: readable times, start before stop, and a channel. Tests
// add it behind doubtful input to see whether the parse went on.
const QByteArray kOneProgramme =
    "<programme start=\"20240101120000 +0000\" stop=\"20240101130000 +0000\" channel=\"a\"><title>T</title></programme>";

QByteArray gzip(const QByteArray& data)
{
    z_stream s{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, and with the spare 64 bytes a single deflate call
    // with Z_FINISH can write everything. No loop is needed, unlike in gzipRepeated.
    QByteArray out(int(deflateBound(&s, uLong(data.size()))) + 64, Qt::Uninitialized);
    // zlib declares its input pointer without const but does not write through it, so the cast
    // leaves the data unchanged.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // The buffer was made for the worst case; this cuts it down to the bytes really written.
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// A gzip member of `count` repetitions of `unit`, made without holding the whole text.
QByteArray gzipRepeated(const QByteArray& head, const QByteArray& unit, qint64 count)
{
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    QByteArray block;
    // Collects at least 1 MiB of whole units, so a unit is never cut. The unit must not be empty,
    // or the block would never grow and the loop would not end.
    while (block.size() < (1 << 20))
        block += unit;
    const qint64 perBlock = block.size() / unit.size();
    auto pump = [&](const QByteArray& in, int flush) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        s.avail_in = uInt(in.size());
        // A full output buffer means that deflate may have more to give, so it is called again.
        // Space left over means that the input is used up, and the next block can be set.
        do {
            s.next_out = reinterpret_cast<Bytef*>(buffer.data());
            s.avail_out = uInt(buffer.size());
            deflate(&s, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(s.avail_out));
        } while (s.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    // The count is rounded up to whole blocks. For "<x/>" a block holds 1,048,576 / 4 = 262,144
    // units, so 16 << 20 units take exactly 64 rounds.
    for (qint64 done = 0; done < count; done += perBlock)
        pump(block, Z_NO_FLUSH);
    // There is no more input, but Z_FINISH is needed to write what deflate still holds back, and
    // the gzip trailer.
    pump(QByteArray(), Z_FINISH);
    deflateEnd(&s);
    return out;
}

// For a symlink the data is the path it points to; a folder's data is not used. Kind defaults to
// file, so plain entries can be written as just a name and data.
struct ZipEntry {
    enum Kind { file, folder, symlink };
    QString name;
    QByteArray data;
    Kind kind = file;
};

QByteArray makeZip(const QList<ZipEntry>& entries)
{
    if (entries.isEmpty())  // libzip writes no file for an empty archive: the bare end record
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // Once initTestCase has set TMPDIR, this folder lies inside the watched one as well. It is
    // removed when the function returns, before a test counts what the parser left there.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    Q_ASSERT(archive);
    for (const ZipEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        // zip_dir_add stores the name with a slash at its end and takes no data, so the rest of
        // the loop does not apply to a folder.
        if (e.kind == ZipEntry::folder) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip copies nothing until zip_close, so the data must outlive the loop.
        auto* copy = new QByteArray(e.data);
        zip_source_t* source = zip_source_buffer(archive, copy->constData(), zip_uint64_t(copy->size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        // With ZIP_OPSYS_UNIX the upper 16 bits of the external attributes hold the Unix file
        // mode, hence the shift. The type bits in it are what tells a symlink from a regular file.
        if (e.kind == ZipEntry::symlink)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
        else
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
    }
    // The archive is written to disk here, so the file can be read back only after this call.
    zip_close(archive);
    QFile f(dir.filePath(QStringLiteral("a.zip")));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Sets the size that the central directory declares for the first entry named `name`.
QByteArray withDeclaredSize(QByteArray zipBytes, const QByteArray& name, quint32 size)
{
    // Starts at the first central directory record. The name also stands in the local header
    // further up, and searching from the start would find that one.
    const qsizetype central = zipBytes.indexOf(QByteArray("PK\x01\x02", 4));
    const qsizetype at = zipBytes.indexOf(name, central);
    Q_ASSERT(central >= 0 && at > central);
    // In a central directory record the name follows 46 fixed bytes, so going back 46 from the
    // name gives the start of the record.
    const qsizetype header = at - 46;
    // The uncompressed size is stored at offset 24 as four bytes, lowest first: a size of 10
    // becomes 0A 00 00 00. The entry's data stays as it was, so the declared and the real size now
    // differ.
    for (int i = 0; i < 4; ++i)
        zipBytes[header + 24 + i] = char((size >> (8 * i)) & 0xFF);
    return zipBytes;
}

// A byte source that records how it was used.
class ProbeBytes final : public ByteSource {
public:
    // The counters are raw pointers to variables in the test, so these must be declared before the
    // stream and outlive it.
    ProbeBytes(QByteArray data, std::atomic<int>* pulls, std::atomic<bool>* cancelled)
        : data_(std::move(data)), pulls_(pulls), cancelled_(cancelled)
    {
    }
    std::optional<QByteArray> next() override
    {
        // Counts the pull that reports the end as well. A chunk has at most 64 bytes, so pulls *
        // 64 is an upper bound on what the parser has taken.
        ++*pulls_;
        if (pos_ >= data_.size())
            return std::nullopt;
        QByteArray out = data_.mid(pos_, 64);
        pos_ += 64;
        return out;
    }
    // Only notes the call; next() would go on giving data. If nothing comes after a cancel, the
    // parser's stream has seen to it.
    void cancel() override { *cancelled_ = true; }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
    std::atomic<int>* pulls_;  // the parser may pull on a thread of its own
    std::atomic<bool>* cancelled_;
};

}  // namespace

// The slots gzip and zip share their names with other things at file scope, so inside the class
// the packing function has to be called as ::gzip.
class TestXmltvParser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void dates_data();
    void dates();
    void doctype_data();
    void doctype();
    void programmeFields_data();
    void programmeFields();
    void unusableProgrammesAreDropped_data();
    void unusableProgrammesAreDropped();
    void channelsAndDocumentShape();
    void programmeInsideChannelBelongsToTheChannel();
    void utf8IsStrict_data();
    void utf8IsStrict();
    void malformedXml_data();
    void malformedXml();
    void rawLimitIsExact();
    void fieldAndTextRunLimits_data();
    void fieldAndTextRunLimits();
    void hugeMarkupTokens_data();
    void hugeMarkupTokens();
    void attributesPerTag_data();
    void attributesPerTag();
    void tagOfManyAttributesStopsEarly();
    void namesAreBounded_data();
    void namesAreBounded();
    void eventsBeforeAFailureAreDelivered();
    void productionLimitsAreWiredIn();
    void gzip_data();
    void gzip();
    void gzipBombStopsAtTheUnpackedLimit();
    void zip_data();
    void zip();
    void zipDeclaredSizeIsCheckedBeforeExtraction();
    void cancellingRemovesTheTemporaryFolder();
    void streamIsLazyAndCancelsItsInput();
    void fileInput();
    void corpusGuides();

private:
    QStringList tempEntries() const;
    // Shared by all tests as the place for temporary files, and removed with the test object.
    QTemporaryDir tmp_;
};

void TestXmltvParser::initTestCase()
{
    // Temporary folders of the zip path go here, so the tests can see that none is left behind.
    QVERIFY(tmp_.isValid());
    // Has to be set before the first parse or QTemporaryDir, since the temporary path is looked up
    // when a folder is made. Qt Test runs initTestCase ahead of the other tests.
    qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
}

QStringList TestXmltvParser::tempEntries() const
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot would also be
    // seen.
    return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Qt Test calls this after each test function and each data row, so a leftover is reported with
// the row that caused it, even if that test does not look itself.
void TestXmltvParser::cleanup() { QCOMPARE(tempEntries(), QStringList()); }

void TestXmltvParser::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");  // ISO form, empty when absent
    QTest::newRow("no offset") << "20240101120000" << "2024-01-01T12:00:00";
    // The offset is taken away from the clock time to get UTC: 12:00 +0100 is 11:00, and 12:00
    // -0230 is 14:30.
    QTest::newRow("plus one hour") << "20240101120000 +0100" << "2024-01-01T11:00:00";
    QTest::newRow("minus 2:30") << "20240101120000 -0230" << "2024-01-01T14:30:00";
    QTest::newRow("offset crosses the day") << "20240101003000 +0100" << "2023-12-31T23:30:00";
    QTest::newRow("leap day") << "20240229000000" << "2024-02-29T00:00:00";
    // The full leap year rule is needed: 2000 divides by 400 and has a 29th of February, while
    // 1900 divides by 100 only and has none.
    QTest::newRow("leap day of 2000") << "20000229000000" << "2000-02-29T00:00:00";
    QTest::newRow("no leap day in 2023") << "20230229000000" << "";
    QTest::newRow("no leap day in 1900") << "19000229000000" << "";
    QTest::newRow("31st of April") << "20240431000000" << "";
    QTest::newRow("month 13") << "20241301000000" << "";
    QTest::newRow("month 0") << "20240001000000" << "";
    QTest::newRow("day 0") << "20240100000000" << "";
    QTest::newRow("hour 24") << "20240101240000" << "";
    QTest::newRow("minute 60") << "20240101126000" << "";
    // Seconds stop at 59, so a leap second is not accepted either.
    QTest::newRow("second 60") << "20240101120060" << "";
    QTest::newRow("offset hour 24") << "20240101120000 +2400" << "";
    QTest::newRow("offset minute 60") << "20240101120000 +0060" << "";
    // 12:00 plus 23:59 is 11:59 on the next day; the result may move into another day in either
    // direction.
    QTest::newRow("largest offset") << "20240101120000 -2359" << "2024-01-02T11:59:00";
    QTest::newRow("trailing blanks") << "20240101120000  " << "2024-01-01T12:00:00";
    QTest::newRow("trailing blanks after offset") << "20240101120000 +0100 \t" << "2024-01-01T11:00:00";
    QTest::newRow("tabs before offset") << "20240101120000\t\t+0100" << "2024-01-01T11:00:00";
    // A no-break space counts as a blank in front of the offset, although it takes two bytes in
    // UTF-8 and is not ASCII.
    QTest::newRow("non-breaking space") << QString::fromUtf8("20240101120000\xc2\xa0+0100") << "2024-01-01T11:00:00";
    // Blanks are allowed behind the time but not before it, and an offset needs at least one blank
    // in front of it.
    QTest::newRow("leading blank") << " 20240101120000" << "";
    QTest::newRow("offset without blank") << "20240101120000+0100" << "";
    QTest::newRow("short offset") << "20240101120000 +010" << "";
    QTest::newRow("long offset") << "20240101120000 +01000" << "";
    QTest::newRow("named zone") << "20240101120000 BST" << "";
    // All fourteen digits are required; a time without seconds is not filled up with zeros.
    QTest::newRow("twelve digits") << "202401011200" << "";
    QTest::newRow("letters") << "2024O101120000" << "";
    // These are digits by Unicode but not ASCII ones. A check such as QChar::isDigit would let
    // them through, so the row pins down the narrower rule.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4") + "0101120000" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("year 1000") << "10000101000000" << "1000-01-01T00:00:00";
}

void TestXmltvParser::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<qint64> ms = parseXmltvDate(text);
    if (utc.isEmpty()) {
        QVERIFY2(!ms, qPrintable(text));
        return;
    }
    QVERIFY2(ms.has_value(), qPrintable(text));
    QDateTime expected = QDateTime::fromString(utc, Qt::ISODate);
    // fromString reads the text as local time. Setting the time spec keeps the clock reading and
    // only changes its zone to UTC, so the expected value does not depend on the machine's time
    // zone.
    expected.setTimeSpec(Qt::UTC);
    QCOMPARE(*ms, expected.toMSecsSinceEpoch());
    // The reader goes the UTF-8 way; it must agree.
    const Outcome o = parseBytes(guide("<programme start=\"" + text.toUtf8() + "\" stop=\"99991231235959\" channel=\"a\"/>"));
    // The stop in this guide is the last second of the year 9999, later than any start in the
    // table. The programme can therefore be lost only if the reader fails to read the start.
    QCOMPARE(o.error, QString());
    QCOMPARE(o.programmes.size(), 1);
    QCOMPARE(o.programmes[0].start, *ms);
}

void TestXmltvParser::doctype_data()
{
    QTest::addColumn<QByteArray>("doctype");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QByteArray() << "";
    // What passes is a DOCTYPE named tv with the system identifier xmltv.dtd and no internal
    // subset. The rows below break one or more of these conditions.
    QTest::newRow("xmltv.dtd") << QByteArray("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">") << "";
    // A public identifier in front does not matter, nor do single quotes or a blank before the
    // closing bracket; the system identifier decides.
    QTest::newRow("public id first") << QByteArray("<!DOCTYPE tv PUBLIC \"-//x//y\" 'xmltv.dtd' >") << "";
    QTest::newRow("no external id") << QByteArray("<!DOCTYPE tv>") << "xml_doctype_rejected";
    QTest::newRow("other system id") << QByteArray("<!DOCTYPE tv SYSTEM \"other.dtd\">") << "xml_doctype_rejected";
    QTest::newRow("remote system id") << QByteArray("<!DOCTYPE tv SYSTEM \"https://example.invalid/xmltv.dtd\">") << "xml_doctype_rejected";
    QTest::newRow("other name") << QByteArray("<!DOCTYPE foo SYSTEM \"xmltv.dtd\">") << "xml_doctype_rejected";
    // The brackets alone are enough for a refusal, so the outcome does not depend on what is
    // declared inside them.
    QTest::newRow("empty internal subset") << QByteArray("<!DOCTYPE tv SYSTEM \"xmltv.dtd\" [ ]>") << "xml_doctype_rejected";
    QTest::newRow("entity expansion") << QByteArray("<!DOCTYPE tv SYSTEM \"xmltv.dtd\" [ <!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\"> ]>")
                                      << "xml_doctype_rejected";
    QTest::newRow("external entity") << QByteArray("<!DOCTYPE tv [ <!ENTITY x SYSTEM \"file:///etc/passwd\"> ]>") << "xml_doctype_rejected";
}

void TestXmltvParser::doctype()
{
    QFETCH(QByteArray, doctype);
    QFETCH(QString, error);
    // With one byte per chunk the DOCTYPE arrives in pieces, and the decision has to wait until it
    // is complete.
    for (qsizetype chunk : {qsizetype(1), qsizetype(4096)}) {
        const Outcome o = parseBytes(guide(kOneProgramme, doctype + "\n"), XmltvCompression::none, XmltvParser::standard(), chunk);
        QCOMPARE(o.error, error);
        QCOMPARE(o.programmes.size(), error.isEmpty() ? 1 : 0);
    }
}

void TestXmltvParser::programmeFields_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("desc");      // "<none>" when absent
    QTest::addColumn<QString>("category");  // "<none>" when absent
    // Stands for an absent value, so that absent and present but empty can be told apart. The
    // title has no such state: a missing one reads as an empty string.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("repeated title: first language wins")
        << QByteArray("<title lang=\"sv\">Nyheter</title><title lang=\"en\">News</title>") << "Nyheter" << none << none;
    QTest::newRow("repeated desc and category")
        << QByteArray("<desc>Ett</desc><category>Film</category><desc>One</desc><category>Drama</category>") << "" << "Ett" << "Film";
    // The first title counts even when it is empty; "Late" does not fill the gap.
    QTest::newRow("empty repeated first stays empty") << QByteArray("<title/><title>Late</title>") << "" << none << none;
    // The text of nested elements is joined into the field, while their tags disappear.
    QTest::newRow("nested element in desc") << QByteArray("<desc>Hello <b>big</b> world</desc>") << "" << "Hello big world" << none;
    QTest::newRow("empty desc") << QByteArray("<desc></desc><category/>") << "" << "" << "";
    // Trimming leaves nothing, yet the description was there, so it is empty and not absent. The
    // category is really missing here.
    QTest::newRow("blank desc") << QByteArray("<desc>  \n </desc>") << "" << "" << none;
    QTest::newRow("text and cdata") << QByteArray("<title>A<![CDATA[&B]]></title>") << "A&B" << none << none;
    // Covers the five predefined entities, a decimal reference and a hexadecimal one beyond the
    // basic plane, which becomes two UTF-16 units in the QString.
    QTest::newRow("references") << QByteArray("<title>&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;</title>")
                                << QString::fromUtf8("&<>\"'\xc3\xa9\xf0\x9f\x98\x80") << none << none;
    // Only the ends are trimmed; the two blanks inside the text stay.
    QTest::newRow("trimmed") << QByteArray("<title>\n\t Spaced  out \r\n</title>") << "Spaced  out" << none << none;
    QTest::newRow("text outside fields ignored") << QByteArray("junk<title>T</title>more") << "T" << none << none;
    // Elements are matched with their prefix taken into account, so x:title neither sets the title
    // nor counts as the first one.
    QTest::newRow("prefixed title is not a title")
        << QByteArray("<x:title xmlns:x=\"urn:x\">X</x:title><title>T</title>") << "T" << none << none;
    QTest::newRow("comments inside a field") << QByteArray("<title>A<!-- c -->B<?pi x?>C</title>") << "ABC" << none << none;
    QTest::newRow("unknown children") << QByteArray("<credits><actor>A</actor></credits><episode-num>1</episode-num><title>T</title>")
                                      << "T" << none << none;
}

void TestXmltvParser::programmeFields()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, title);
    QFETCH(QString, desc);
    QFETCH(QString, category);
    const QByteArray doc = guide("<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\">" + children + "</programme>");
    // One byte cuts inside each token, seven bytes cut at shifting places, and the largest size
    // holds the whole document at once. The fields must be the same each time.
    for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(65536)}) {
        const Outcome o = parseBytes(doc, XmltvCompression::none, XmltvParser::standard(), chunk);
        QCOMPARE(o.error, QString());
        QCOMPARE(o.programmes.size(), 1);
        const EpgProgramme& p = o.programmes[0];
        QCOMPARE(p.title, title);
        QCOMPARE(p.desc.value_or(QStringLiteral("<none>")), desc);
        QCOMPARE(p.category.value_or(QStringLiteral("<none>")), category);
    }
}

void TestXmltvParser::unusableProgrammesAreDropped_data()
{
    QTest::addColumn<QByteArray>("programme");
    QTest::newRow("no stop") << QByteArray("<programme start=\"20240101120000\" channel=\"a\"><title>X</title></programme>");
    QTest::newRow("no start") << QByteArray("<programme stop=\"20240101120000\" channel=\"a\"/>");
    QTest::newRow("start equals stop") << QByteArray("<programme start=\"20240101120000\" stop=\"20240101120000\" channel=\"a\"/>");
    QTest::newRow("start after stop") << QByteArray("<programme start=\"20240101130000\" stop=\"20240101120000\" channel=\"a\"/>");
    // 13:00 +0100 and 12:00 +0000 are the same instant, so the comparison has to be made after
    // conversion to UTC and not on the written times.
    QTest::newRow("same instant in other zones")
        << QByteArray("<programme start=\"20240101130000 +0100\" stop=\"20240101120000 +0000\" channel=\"a\"/>");
    QTest::newRow("no channel") << QByteArray("<programme start=\"20240101120000\" stop=\"20240101130000\"/>");
    QTest::newRow("empty channel") << QByteArray("<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"\"/>");
    // The start is not a real date and so counts as missing, although the text would sort before
    // the stop.
    QTest::newRow("february 29th 2023") << QByteArray("<programme start=\"20230229120000\" stop=\"20230301130000\" channel=\"a\"/>");
    QTest::newRow("twelve-digit time") << QByteArray("<programme start=\"202401011200\" stop=\"202401011300\" channel=\"a\"/>");
}

void TestXmltvParser::unusableProgrammesAreDropped()
{
    QFETCH(QByteArray, programme);
    // The parse goes on after the dropped programme.
    const Outcome o = parseBytes(guide(programme + kOneProgramme));
    // A dropped programme is not an error; the stream goes on without a code.
    QCOMPARE(o.error, QString());
    QCOMPARE(o.programmes.size(), 1);
    QCOMPARE(o.programmes[0].title, QStringLiteral("T"));
}

void TestXmltvParser::channelsAndDocumentShape()
{
    // The root's name is not examined, records may stand at any depth and in any order, and
    // attribute values keep their references decoded.
    const QByteArray doc =
        "<guide><programme start=\"20240229230000 -0100\" stop=\"20240301010000 +0000\" channel=\"A&amp;B &amp;#38; &lt;c&gt;\">"
        "<title>First</title></programme>"
        "<wrap><channel id=\"one\"><display-name> Channel One </display-name><display-name>Second name</display-name>"
        "<icon src=\"http://img.invalid/1.png?a=1&amp;b=2\"/></channel></wrap>"
        "<channel id=\"two\"/>"
        "<channel id=\"three\"><icon/><display-name></display-name></channel>"
        "<channel id=\"\"><display-name>dropped</display-name></channel>"
        "<channel><display-name>dropped too</display-name></channel>"
        "<channel id=\" spaced id \"><icon src=\"a\"/><icon src=\"b\"/></channel>"
        "</guide>";
    const Outcome o = parseBytes(doc);
    QCOMPARE(o.error, QString());
    QCOMPARE(o.programmes.size(), 1);
    // References are decoded exactly once. "&amp;#38;" becomes "&#38;" and stays so; a second pass
    // would turn it into a plain "&".
    QCOMPARE(o.programmes[0].channel, QStringLiteral("A&B &#38; <c>"));
    // 23:00 on 29 February at -0100 is midnight UTC on 1 March, so the conversion crosses a day, a
    // month and a leap day.
    QCOMPARE(o.programmes[0].start, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    QCOMPARE(o.programmes[0].stop, QDateTime(QDate(2024, 3, 1), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch());
    // Six channel elements stand in the document. The one with an empty id and the one without an
    // id are dropped, although both have display names.
    QCOMPARE(o.channels.size(), 4);
    QCOMPARE(o.channels[0].id, QStringLiteral("one"));
    // The first display-name wins, and it is trimmed. Ids are not: " spaced id " keeps its blanks
    // further down.
    QCOMPARE(o.channels[0].name, QStringLiteral("Channel One"));
    QCOMPARE(o.channels[0].icon, std::optional<QString>(QStringLiteral("http://img.invalid/1.png?a=1&b=2")));
    // Without a display-name the id serves as the name. Channel three below has an empty
    // display-name, which counts as given and stays empty.
    QCOMPARE(o.channels[1].name, QStringLiteral("two"));
    QCOMPARE(o.channels[1].icon, std::nullopt);
    QCOMPARE(o.channels[2].name, QString());
    // An icon element without src gives a present, empty icon, unlike channel two, which has no
    // icon element at all.
    QCOMPARE(o.channels[2].icon, std::optional<QString>(QString()));
    QCOMPARE(o.channels[3].id, QStringLiteral(" spaced id "));
    // For icons the last one wins, the opposite of the rule for display names.
    QCOMPARE(o.channels[3].icon, std::optional<QString>(QStringLiteral("b")));
    // The text form shows none of the content, so ids, names and titles do not reach a log through
    // it.
    QCOMPARE(o.channels[0].toString(), QStringLiteral("EpgChannel([redacted])"));
    QCOMPARE(o.programmes[0].toString(), QStringLiteral("EpgProgramme([redacted])"));
}

void TestXmltvParser::programmeInsideChannelBelongsToTheChannel()
{
    const Outcome o = parseBytes(guide("<channel id=\"c\"><programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"c\">"
                                       "<title>inner</title></programme><display-name>C</display-name></channel>"
                                       "<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"c\"/>"));
    QCOMPARE(o.error, QString());
    QCOMPARE(o.channels.size(), 1);
    QCOMPARE(o.channels[0].name, QStringLiteral("C"));
    // The programme inside the channel is not delivered as one of its own; the one counted here
    // stands after the channel.
    QCOMPARE(o.programmes.size(), 1);
    // The delivered programme has no title, which also shows that "inner" has not leaked out of
    // the channel into the next record.
    QCOMPARE(o.programmes[0].title, QString());
}

void TestXmltvParser::utf8IsStrict_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("title");
    const QByteArray latin1Decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    auto withTitle = [](const QByteArray& decl, const QByteArray& title) {
        return decl + "<tv><programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\"><title>" + title + "</title></programme></tv>";
    };
    // The literal is split in two because a hex escape would otherwise take the 5 as another
    // digit. The byte is valid Latin-1, but the declaration is not followed and the input must be
    // UTF-8.
    QTest::newRow("latin-1 byte under latin-1 declaration") << withTitle(latin1Decl, "\xa3" "5") << "invalid_xmltv" << "";
    // The same declaration with real UTF-8 bytes passes, and the title is decoded as UTF-8 and not
    // as two Latin-1 characters.
    QTest::newRow("utf-8 under latin-1 declaration") << withTitle(latin1Decl, "\xc2\xa3" "5") << "" << QString::fromUtf8("\xc2\xa3" "5");
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + withTitle("", "x") << "" << "x";
    QTest::newRow("four-byte character") << withTitle("", "\xf0\x9f\x93\xba") << "" << QString::fromUtf8("\xf0\x9f\x93\xba");
    QTest::newRow("overlong slash") << withTitle("", "\xc0\xaf") << "invalid_xmltv" << "";
    QTest::newRow("overlong three bytes") << withTitle("", "\xe0\x80\xaf") << "invalid_xmltv" << "";
    QTest::newRow("surrogate") << withTitle("", "\xed\xa0\x80") << "invalid_xmltv" << "";
    QTest::newRow("past U+10FFFF") << withTitle("", "\xf4\x90\x80\x80") << "invalid_xmltv" << "";
    QTest::newRow("lone continuation") << withTitle("", "a\x80") << "invalid_xmltv" << "";
    // The cut-off sequence stands behind the closed root, so the check has to cover the input up
    // to its very end.
    QTest::newRow("truncated at the end") << withTitle("", "x") + "\xe2\x82" << "invalid_xmltv" << "";
    // The length is given because the text holds zero bytes; without it the array would end at the
    // first of them.
    QTest::newRow("utf-16 document") << QByteArray("\xff\xfe<\0t\0v\0/\0>\0", 12) << "invalid_xmltv" << "";
}

void TestXmltvParser::utf8IsStrict()
{
    QFETCH(QByteArray, doc);
    QFETCH(QString, error);
    QFETCH(QString, title);
    // Chunks of one and three bytes cut multi-byte characters, so a half-read sequence must be
    // carried over to the next chunk and not be refused.
    for (qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(65536)}) {
        const Outcome o = parseBytes(doc, XmltvCompression::none, XmltvParser::standard(), chunk);
        QCOMPARE(o.error, error);
        // Failing rows compare the code alone. In the row with bytes after the root, the programme
        // is complete before the error is met.
        if (error.isEmpty()) {
            QCOMPARE(o.programmes.size(), 1);
            QCOMPARE(o.programmes[0].title, title);
        }
    }
}

void TestXmltvParser::malformedXml_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::newRow("empty input") << QByteArray();
    // Blanks alone are not a document: a root element is required, as it is for empty input.
    QTest::newRow("blank input") << QByteArray("  \n");
    QTest::newRow("unclosed root") << QByteArray("<tv>") + kOneProgramme;
    QTest::newRow("mismatched end") << QByteArray("<tv><programme></channel></tv>");
    // Only the five predefined entities are known without a declaration, and nbsp, familiar from
    // HTML, is not one of them.
    QTest::newRow("undeclared entity") << guide("<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\"><title>&nbsp;</title></programme>");
    QTest::newRow("duplicate attribute") << guide("<programme channel=\"a\" channel=\"b\"/>");
    QTest::newRow("control character") << guide("<title>\x01</title>");
    QTest::newRow("two roots") << guide("") + "<tv/>";
}

void TestXmltvParser::malformedXml()
{
    QFETCH(QByteArray, doc);
    QCOMPARE(parseBytes(doc).error, QStringLiteral("invalid_xmltv"));
}

void TestXmltvParser::rawLimitIsExact()
{
    const QByteArray doc = guide(kOneProgramme);
    // Both size limits equal the document's size, so reaching a limit is allowed and only going
    // past it fails.
    const XmltvParser exact(doc.size(), doc.size(), 1000);
    QCOMPARE(parseBytes(doc, XmltvCompression::none, exact).error, QString());
    // One limit at a time is a byte too small while the other has room. Without compression the
    // raw and the unpacked bytes are the same, and each limit has to refuse them by itself.
    const XmltvParser oneShort(doc.size() - 1, 1 << 20, 1000);
    QCOMPARE(parseBytes(doc, XmltvCompression::none, oneShort).error, QStringLiteral("xml_size_limit"));
    const XmltvParser unpackedShort(1 << 20, doc.size() - 1, 1000);
    QCOMPARE(parseBytes(doc, XmltvCompression::none, unpackedShort).error, QStringLiteral("xml_size_limit"));
}

void TestXmltvParser::fieldAndTextRunLimits_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // The parser in fieldAndTextRunLimits has a field limit of 100, so these two are the longest
    // text that passes and the shortest that fails.
    const QByteArray at = QByteArray(100, 'x');
    const QByteArray over = QByteArray(101, 'x');
    auto programme = [](const QByteArray& children) {
        return "<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\">" + children + "</programme>";
    };
    QTest::newRow("title at the limit") << programme("<title>" + at + "</title>") << "";
    QTest::newRow("title over the limit") << programme("<title>" + over + "</title>") << "xml_field_limit";
    // Characters, not bytes: 100 two-byte characters pass.
    QTest::newRow("non-ascii at the limit") << programme("<title>" + QByteArray("\xc3\xa9").repeated(100) + "</title>") << "";
    QTest::newRow("three-byte characters at the limit") << programme("<title>" + QByteArray("\xe2\x82\xac").repeated(100) + "</title>") << "";
    QTest::newRow("three-byte characters over the limit")
        << programme("<title>x" + QByteArray("\xe2\x82\xac").repeated(100) + "</title>") << "xml_field_limit";
    // A character outside the basic plane counts two.
    QTest::newRow("four-byte characters at the limit") << programme("<title>" + QByteArray("\xf0\x9f\x98\x80").repeated(50) + "</title>") << "";
    QTest::newRow("four-byte characters over the limit")
        << programme("<title>" + QByteArray("\xf0\x9f\x98\x80").repeated(50) + "x</title>") << "xml_field_limit";
    // One group is 1 + 1 + 1 + 2 = 5 units, and twenty of them make exactly 100.
    QTest::newRow("mixed widths at the limit")
        << programme("<title>" + QByteArray("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80").repeated(20) + "</title>") << "";
    // The whole tag counts: 68 characters of ASCII and 16 of two units each make 100.
    QTest::newRow("markup token of four-byte characters at the limit")
        << "<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"" + QByteArray("\xf0\x9f\x98\x80").repeated(16) + "\"/>"
        << "";
    // One more such character makes 68 + 34 = 102, and the tag is refused although no field text
    // was read.
    QTest::newRow("markup token of four-byte characters over the limit")
        << "<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"" + QByteArray("\xf0\x9f\x98\x80").repeated(17) + "\"/>"
        << "xml_field_limit";
    // 60 and 41 make 101: the text on both sides of the nested element counts towards the same
    // field.
    QTest::newRow("field grown through nested text")
        << programme("<desc>" + QByteArray(60, 'x') + "<b/>" + QByteArray(41, 'y') + "</desc>") << "xml_field_limit";
    // The limit also holds for content that is thrown away, and the two inner texts are added up
    // under the outer credits element.
    QTest::newRow("unknown field over the limit")
        << programme("<credits><a>" + QByteArray(60, 'x') + "</a><a>" + QByteArray(41, 'y') + "</a></credits>") << "xml_field_limit";
    QTest::newRow("cdata counts for the field") << programme("<title>" + QByteArray(60, 'x') + "<![CDATA[" + QByteArray(41, 'y') + "]]></title>")
                                               << "xml_field_limit";
    // The first title has used the limit up. The second one is ignored and not added, or the sum
    // would be 200.
    QTest::newRow("repeated title adds nothing") << programme("<title>" + at + "</title><title>" + at + "</title>") << "";
    // Records with many distinct unknown children keep the same rules.
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "<c" + QByteArray::number(i) + "/>";
    QTest::newRow("many names, repeated unknown child adds nothing")
        << programme(many + "<x>" + at + "</x>" + many + "<x>" + at + "</x>") << "";
    QTest::newRow("many names, unknown child over the limit") << programme(many + "<x>" + over + "</x>") << "xml_field_limit";
    // In the first record x is empty, in the second it is too long. The note that x was already
    // seen has to end with the first record, or the long text would be ignored as a repeat.
    QTest::newRow("many names, each name counts once per record")
        << programme(many + "<x/>") + programme(many + "<x>" + over + "</x>") << "xml_field_limit";
    QTest::newRow("text run outside records") << QByteArray(101, ' ') + programme("") << "xml_field_limit";
    // Each reference counts as the one character it stands for, so 101 of them are needed,
    // whatever their length in the source.
    QTest::newRow("text run made of references") << programme("") + QByteArray("&#32;").repeated(101) << "xml_field_limit";
    // Markup ends a run and the count starts again, so twice 100 blanks pass.
    QTest::newRow("runs split by markup") << QByteArray(100, ' ') + "<x/>" + QByteArray(100, ' ') + programme("") << "";
}

void TestXmltvParser::fieldAndTextRunLimits()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // The size limits are 1 MiB each and far away, so a failure can come only from the field limit
    // of 100.
    const XmltvParser parser(1 << 20, 1 << 20, 100);
    for (qsizetype chunk : {qsizetype(1), qsizetype(4096)})
        QCOMPARE(parseBytes(guide(body), XmltvCompression::none, parser, chunk).error, error);
}

void TestXmltvParser::hugeMarkupTokens_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    // The fillers hold characters that look like the end of the token, here a '>' inside quotes.
    // Taking it for the end would cut the token short, and the limit would not be met.
    QTest::newRow("attribute value") << QByteArray("<tv><programme channel=\"") << QByteArray("a>b");
    QTest::newRow("single-quoted attribute") << QByteArray("<tv><programme channel='") << QByteArray("a\"b");
    // The attribute name repeats, which is an error of its own. The expected code is still the
    // field limit, so the size has to be checked before the finished tag is looked at.
    QTest::newRow("tag of attributes") << QByteArray("<tv><programme ") << QByteArray("a=\"1\" ");
    QTest::newRow("element name") << QByteArray("<tv><") << QByteArray("n");
    // This and the next two fillers repeat parts of the closing mark without ever completing it,
    // so the token stays open.
    QTest::newRow("comment") << QByteArray("<tv><!--") << QByteArray("- >");
    QTest::newRow("processing instruction") << QByteArray("<tv><?pi ") << QByteArray("? ");
    QTest::newRow("cdata section") << QByteArray("<tv><title><![CDATA[") << QByteArray("]>");
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE tv SYSTEM \"") << QByteArray("x");
}

void TestXmltvParser::hugeMarkupTokens()
{
    // One token far larger than the field limit fails early with the field limit; the stream
    // is never gathered whole.
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    const XmltvParser parser(1 << 30, 1 << 30, 1000);
    QByteArray doc = head;
    // The token is never closed. A parser that waited for its end would read all 200,000 bytes.
    while (doc.size() < 200'000)
        doc += filler;
    std::atomic<int> pulls = 0;
    std::atomic<bool> cancelled = false;
    auto events = parser.parse(std::make_unique<ProbeBytes>(doc, &pulls, &cancelled), XmltvCompression::none);
    const Outcome o = drain(*events);
    QCOMPARE(o.error, QStringLiteral("xml_field_limit"));
    // The limit is 1000 characters, so fewer than 2000 bytes may be taken: at most 31 pulls of 64
    // bytes, which leaves some room for reading ahead.
    QVERIFY2(pulls * 64 < 2000, qPrintable(QString::number(pulls)));
    QVERIFY(cancelled);

    // Just under the limit the same token passes.
    QByteArray small = "<tv><programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"" + QByteArray(900, 'c') + "\"/></tv>";
    // The 900 characters and the other 68 of the tag make 968, just inside the limit of 1000.
    QCOMPARE(parseBytes(small, XmltvCompression::none, parser).programmes.size(), 1);
}

void TestXmltvParser::attributesPerTag_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const int limit = XmltvParser::kAttributeLimit;
    // Adds a number to the name, so the attributes differ and the tag does not fail because of a
    // duplicate.
    auto attributes = [](int count, const QByteArray& name = "a", const QByteArray& value = "") {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += " " + name + QByteArray::number(i) + "=\"" + value + "\"";
        return out;
    };
    const QByteArray times = "start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\"";
    // The times and the channel are three attributes, so limit - 3 more reach the limit exactly,
    // and limit - 2 in the next row go one past it.
    QTest::newRow("at the limit") << "<programme " + times + attributes(limit - 3) + "/>" << "";
    QTest::newRow("over the limit") << "<programme " + times + attributes(limit - 2) + "/>" << "xml_field_limit";
    QTest::newRow("namespace declarations count")
        << "<programme " + times + attributes(limit - 2, "xmlns:p", "urn:x") + "/>" << "xml_field_limit";
    // Three, limit - 3 and one more make limit + 1. The equals signs and quotes inside the values
    // must not confuse the count.
    QTest::newRow("'=' inside values, over the limit")
        << "<programme " + times + attributes(limit - 3, "a", "x=y") + attributes(1, "b", "'='") + "/>" << "xml_field_limit";
    // Each value holds an equals sign and a single quote. Counting equals signs, or taking the
    // quote for the start of a string, would give a wrong number here.
    QTest::newRow("'=' inside values, at the limit") << "<programme " + times + attributes(limit - 3, "a", "x='=y") + "/>" << "";
    // Both tags are at or near the limit by themselves. The count has to start again with the
    // title, as the sum would be far too high.
    QTest::newRow("each tag has its own count")
        << "<programme " + times + attributes(limit - 3) + "><title" + attributes(limit) + ">T</title></programme>" << "";
    QTest::newRow("a child tag over the limit")
        << "<programme " + times + "><title" + attributes(limit + 1) + ">T</title></programme>" << "xml_field_limit";
    QTest::newRow("outside records") << "<x" + attributes(limit + 1) + "/><programme " + times + "/>" << "xml_field_limit";
}

void TestXmltvParser::attributesPerTag()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    for (qsizetype chunk : {qsizetype(1), qsizetype(4096)}) {
        const Outcome o = parseBytes(guide(body), XmltvCompression::none, XmltvParser::standard(), chunk);
        QCOMPARE(o.error, error);
        QCOMPARE(o.programmes.size(), error.isEmpty() ? 1 : 0);
    }
}

void TestXmltvParser::tagOfManyAttributesStopsEarly()
{
    // A tag of a hundred thousand attributes (inside the markup-token bound) fails as soon as it
    // passes the attribute bound; the rest of the tag is never read.
    QByteArray doc = "<tv><programme";
    for (int i = 0; doc.size() < 1'000'000; ++i)
        doc += " a" + QByteArray::number(i) + "=\"\"";
    doc += "/></tv>";
    std::atomic<int> pulls = 0;
    std::atomic<bool> cancelled = false;
    // The standard field limit is 1,048,576 characters and the tag has about a million, so the
    // attribute bound is the one that has to stop it.
    auto events = XmltvParser::standard().parse(std::make_unique<ProbeBytes>(doc, &pulls, &cancelled), XmltvCompression::none);
    QCOMPARE(drain(*events).error, QStringLiteral("xml_field_limit"));
    // An attribute such as a0 takes 6 bytes and a999 takes 8. The test allows 8 for each one up to
    // the bound, and 1000 more for the start of the tag and for reading ahead.
    QVERIFY2(pulls * 64 < 8 * XmltvParser::kAttributeLimit + 1000, qPrintable(QString::number(pulls)));
    QVERIFY(cancelled);
}

void TestXmltvParser::namesAreBounded_data()
{
    // The reader keeps each distinct name; a guide that keeps inventing names is refused before
    // their table gets slow. A few thousand still pass.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    auto programme = [](const QByteArray& inside) {
        return "<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\">" + inside + "<title>T</title></programme>";
    };
    // Calls the function with the numbers from 0 up, so each call can build names that no other
    // call uses.
    auto repeat = [](int count, const std::function<QByteArray(const QByteArray&)>& one) {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += one(QByteArray::number(i));
        return out;
    };
    // Half of kNameLimit distinct element names are already refused, so the limit is not used up
    // at just one per name.
    const int many = int(XmltvParser::kNameLimit / 2);
    QTest::newRow("children of a record") << programme(repeat(many, [](const QByteArray& n) { return "<c" + n + "/>"; })) << "invalid_xmltv";
    QTest::newRow("elements outside records") << repeat(many, [](const QByteArray& n) { return "<c" + n + "/>"; }) + programme("")
                                              << "invalid_xmltv";
    // Each tag brings four new names but few attributes, so it stays below the bound for a single
    // tag. The table of names has to be watched over the whole document.
    QTest::newRow("attribute names over many tags")
        << repeat(many / 8, [](const QByteArray& n) { return "<x a" + n + "=\"\" b" + n + "=\"\" c" + n + "=\"\" d" + n + "=\"\"/>"; })
               + programme("")
        << "invalid_xmltv";
    // Both the prefix and the namespace address are new in each tag.
    QTest::newRow("namespace names")
        << repeat(many / 8, [](const QByteArray& n) { return "<x xmlns:p" + n + "=\"urn:example:names:" + n + "\"/>"; }) + programme("") << "invalid_xmltv";
    // The second round uses the same 3000 names again. Known names must not count anew.
    QTest::newRow("a few thousand children")
        << programme(repeat(3000, [](const QByteArray& n) { return "<c" + n + ">x</c" + n + ">"; })
                     + repeat(3000, [](const QByteArray& n) { return "<c" + n + ">y</c" + n + ">"; }))
        << "";
}

void TestXmltvParser::namesAreBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    for (qsizetype chunk : {qsizetype(999), qsizetype(65536)}) {
        const Outcome o = parseBytes(guide(body), XmltvCompression::none, XmltvParser::standard(), chunk);
        QCOMPARE(o.error, error);
        // In the failing rows the programme never gets through, whether the names stand inside it
        // or before it.
        QCOMPARE(o.programmes.size(), error.isEmpty() ? 1 : 0);
    }
}

void TestXmltvParser::eventsBeforeAFailureAreDelivered()
{
    // The undeclared entity comes after two complete programmes. These must be given out before
    // the failure is reported.
    const Outcome o = parseBytes(guide(kOneProgramme + kOneProgramme + "<title>&bogus;</title>"));
    QCOMPARE(o.error, QStringLiteral("invalid_xmltv"));
    QCOMPARE(o.programmes.size(), 2);

    // A failed stream stays failed.
    auto events = XmltvParser::standard().parse(xmltvMemoryBytes("<tv><</tv>"), XmltvCompression::none);
    // The second round asks the failed stream again: it must throw the same code, not report a
    // normal end.
    for (int i = 0; i < 2; ++i) {
        try {
            events->next();
            QFAIL("no failure");
        } catch (const IptvException& e) {
            QCOMPARE(e.code(), QStringLiteral("invalid_xmltv"));
        }
    }
}

void TestXmltvParser::productionLimitsAreWiredIn()
{
    const XmltvParser& parser = XmltvParser::standard();
    // The numbers are written out, 512 MiB, 1 GiB and 1 MiB, so a change of the parser's constants
    // shows up here.
    QCOMPARE(parser.rawLimit(), qint64(536'870'912));
    QCOMPARE(parser.unpackedLimit(), qint64(1'073'741'824));
    QCOMPARE(parser.fieldLimit(), qint64(1'048'576));
    auto doc = [](qsizetype n) {
        return guide("<programme start=\"20240101120000\" stop=\"20240101130000\" channel=\"a\"><desc>" + QByteArray(n, 'd')
                     + "</desc></programme>");
    };
    // The getters tell only what is stored. A description of exactly the limit and one a character
    // longer show that the standard parser also applies it.
    const Outcome at = parseBytes(doc(1'048'576), XmltvCompression::none, parser, 65536);
    QCOMPARE(at.error, QString());
    QCOMPARE(at.programmes.value(0).desc->size(), 1'048'576);
    QCOMPARE(parseBytes(doc(1'048'577), XmltvCompression::none, parser, 65536).error, QStringLiteral("xml_field_limit"));
}

void TestXmltvParser::gzip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("programmes");
    const QByteArray doc = guide(kOneProgramme + kOneProgramme);
    const QByteArray packed = ::gzip(doc);
    QTest::newRow("one member") << packed << "" << 2;
    // The first programme starts at byte 43, so a search from 60 finds the second. Each gzip
    // member then holds one programme and is not a complete document by itself.
    const qsizetype cut = doc.indexOf("<programme", 60);
    QTest::newRow("concatenated members") << ::gzip(doc.left(cut)) + ::gzip(doc.mid(cut)) << "" << 2;
    // A gzip member ends in an eight-byte trailer with checksum and length. Six bytes less leave
    // the packed data whole, so a missing trailer alone has to be an error.
    QTest::newRow("truncated") << packed.left(packed.size() - 6) << "invalid_xmltv" << 0;
    // The plain gzip header takes ten bytes, so the overwritten bytes from 12 to 19 lie in the
    // packed data and not in the header.
    QTest::newRow("damaged") << packed.left(12) + QByteArray(8, '\x55') + packed.mid(20) << "invalid_xmltv" << 0;
    QTest::newRow("garbage after a member") << packed + "junk!" << "invalid_xmltv" << 2;
    QTest::newRow("not gzip") << doc << "invalid_xmltv" << 0;
    QTest::newRow("empty") << QByteArray() << "invalid_xmltv" << 0;
}

void TestXmltvParser::gzip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, programmes);
    // Five bytes per chunk cut the header, the trailer and the join between two members.
    const Outcome o = parseBytes(bytes, XmltvCompression::gzip, XmltvParser::standard(), 5);
    QCOMPARE(o.error, error);
    // The number of programmes is compared only when the stream ended normally.
    if (error.isEmpty())
        QCOMPARE(o.programmes.size(), programmes);
}

void TestXmltvParser::gzipBombStopsAtTheUnpackedLimit()
{
    // 64 MiB of well-formed markup from a few dozen kilobytes; a 4 MiB unpacked limit stops it
    // long before the end, while the raw limit is far from reached.
    const QByteArray bomb = gzipRepeated("<tv>", "<x/>", 16 << 20);
    // Keeps the packed size below the raw limit of 1 MiB set in the next line, so the raw limit
    // cannot be what stops the parse.
    QVERIFY(bomb.size() < 1 << 20);
    const XmltvParser parser(1 << 20, 4 << 20, 1000);
    std::atomic<int> pulls = 0;
    std::atomic<bool> cancelled = false;
    auto events = parser.parse(std::make_unique<ProbeBytes>(bomb, &pulls, &cancelled), XmltvCompression::gzip);
    QCOMPARE(drain(*events).error, QStringLiteral("xml_size_limit"));
    // The parser must stop pulling while packed input is left. Unpacking everything first and
    // measuring afterwards would read it all.
    QVERIFY(qint64(pulls) * 64 < bomb.size());
    QVERIFY(cancelled);
}

void TestXmltvParser::zip_data()
{
    QTest::addColumn<QList<ZipEntry>>("entries");
    QTest::addColumn<QString>("error");
    const QByteArray doc = guide(kOneProgramme);
    // The extension is matched in any case and the guide may lie in a subfolder. Other files
    // beside it do not matter.
    QTest::newRow("upper-case extension beside a text file")
        << QList<ZipEntry>{{"notes.txt", "hello"}, {"dir/GUIDE.XML", doc}} << "";
    // The symlink has a name ending in .xml but is not counted as a guide. Counting it would make
    // two and refuse the archive.
    QTest::newRow("symlink beside the guide")
        << QList<ZipEntry>{{"link.xml", "/etc/passwd", ZipEntry::symlink}, {"guide.xml", doc}} << "";
    QTest::newRow("two xml files") << QList<ZipEntry>{{"a.xml", doc}, {"b.xml", doc}} << "zip_requires_one_xml";
    QTest::newRow("only a folder named x.xml/") << QList<ZipEntry>{{"x.xml", {}, ZipEntry::folder}} << "zip_requires_one_xml";
    QTest::newRow("only a symlink") << QList<ZipEntry>{{"guide.xml", "/etc/passwd", ZipEntry::symlink}} << "zip_requires_one_xml";
    QTest::newRow("no xml") << QList<ZipEntry>{{"guide.txt", doc}} << "zip_requires_one_xml";
    QTest::newRow("empty archive") << QList<ZipEntry>{} << "zip_requires_one_xml";
    // The archive itself is in order here, so the code is the one for a bad guide and not the one
    // for a wrong number of files.
    QTest::newRow("broken guide inside") << QList<ZipEntry>{{"guide.xml", "<tv>"}} << "invalid_xmltv";
}

void TestXmltvParser::zip()
{
    QFETCH(QList<ZipEntry>, entries);
    QFETCH(QString, error);
    const Outcome o = parseBytes(makeZip(entries), XmltvCompression::zip, XmltvParser::standard(), 100);
    QCOMPARE(o.error, error);
    if (error.isEmpty())
        QCOMPARE(o.programmes.size(), 1);
    // The stream was destroyed when parseBytes returned, so the folder must be gone by now, for
    // refused archives and broken guides as well.
    QCOMPARE(tempEntries(), QStringList());
}

void TestXmltvParser::zipDeclaredSizeIsCheckedBeforeExtraction()
{
    const QByteArray doc = guide(kOneProgramme);
    const QByteArray archive = makeZip({{"guide.xml", doc}});
    // Declared above the limit: refused from the directory alone.
    const XmltvParser parser(1 << 20, doc.size(), 1000);
    // The declared size equals the unpacked limit and passes; one byte less in the next case
    // refuses it.
    QCOMPARE(parseBytes(archive, XmltvCompression::zip, parser).error, QString());
    const XmltvParser smaller(1 << 20, doc.size() - 1, 1000);
    QCOMPARE(parseBytes(archive, XmltvCompression::zip, smaller).error, QStringLiteral("xml_size_limit"));
    // Declared small but larger in truth: the extraction stops at the limit (or the archive's own
    // checks refuse it); either way nothing is delivered and nothing is left behind.
    const QByteArray lying = withDeclaredSize(archive, "guide.xml", 10);
    // The declared 10 is within the limit of 20, so the check of the directory lets the entry
    // through. The real guide is longer than 20, and the unpacking itself has to notice it.
    const Outcome o = parseBytes(lying, XmltvCompression::zip, XmltvParser(1 << 20, 20, 1000));
    QVERIFY2(o.error == QStringLiteral("xml_size_limit") || o.error == QStringLiteral("invalid_xmltv"), qPrintable(o.error));
    QCOMPARE(o.programmes.size(), 0);
    QCOMPARE(tempEntries(), QStringList());
    // Starts like a zip entry but has no directory. An archive that cannot be opened gets the
    // general code, not the one about the number of guides.
    QCOMPARE(parseBytes("PK\x03\x04 not really a zip", XmltvCompression::zip).error, QStringLiteral("invalid_xmltv"));
}

void TestXmltvParser::cancellingRemovesTheTemporaryFolder()
{
    // Far more than the reader reads ahead, so that the extracted file is still being read.
    const QByteArray body = kOneProgramme.repeated(40'000);
    auto events = XmltvParser::standard().parse(xmltvMemoryBytes(makeZip({{"guide.xml", guide(body)}})), XmltvCompression::zip);
    // Pulls one event, so the archive is unpacked and the stream stands in the middle of the
    // guide.
    QVERIFY(events->next().has_value());
    const QStringList during = tempEntries();
    // Exactly one folder: the one makeZip worked in is already gone, so this one belongs to the
    // parser.
    QCOMPARE(during.size(), 1);
    QVERIFY(during[0].startsWith(QStringLiteral("nuvaro-epg-")));
    // Neither the group nor others may read the folder that holds the unpacked guide.
    QCOMPARE(QFileInfo(tmp_.filePath(during[0])).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    events->cancel();
    // Checked right after cancel, so the folder has to be removed before cancel returns and not at
    // some later time.
    QCOMPARE(tempEntries(), QStringList());
    QVERIFY(!events->next().has_value());

    // Dropping the stream half-way does the same.
    events = XmltvParser::standard().parse(xmltvMemoryBytes(makeZip({{"guide.xml", guide(body)}})), XmltvCompression::zip);
    QVERIFY(events->next().has_value());
    // Here nobody calls cancel; destroying the stream must stop the reading and remove the folder
    // by itself.
    events.reset();
    QCOMPARE(tempEntries(), QStringList());
}

void TestXmltvParser::streamIsLazyAndCancelsItsInput()
{
    std::atomic<int> pulls = 0;
    std::atomic<bool> cancelled = false;
    auto events = XmltvParser::standard().parse(std::make_unique<ProbeBytes>(guide(kOneProgramme), &pulls, &cancelled),
                                                XmltvCompression::none);
    // parse only sets the stream up; the input is not touched before the first next().
    QCOMPARE(pulls, 0);
    QVERIFY(events->next().has_value());
    QVERIFY(pulls > 0);
    events->cancel();
    // The cancel has to be passed on to the source, which is how a download or a file behind it
    // would learn of it.
    QVERIFY(cancelled);
    QVERIFY(!events->next().has_value());
}

void TestXmltvParser::fileInput()
{
    // This folder lies under the watched one too. It is removed at the end of the function, before
    // cleanup looks for leftovers.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("g.xml.gz")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(::gzip(guide(kOneProgramme)));
    // Closing writes out what QFile still buffers; otherwise the parser might find a shortened
    // file.
    f.close();
    auto events = XmltvParser::standard().parse(xmltvFileBytes(f.fileName()), XmltvCompression::gzip);
    QCOMPARE(drain(*events).programmes.size(), 1);
    // parse is called outside drain's try block, so a missing file must show up as a failure of
    // the stream when it is pulled, not as an exception from the set-up.
    events = XmltvParser::standard().parse(xmltvFileBytes(dir.filePath(QStringLiteral("missing.xml"))), XmltvCompression::none);
    QCOMPARE(drain(*events).error, QStringLiteral("invalid_xmltv"));
}

void TestXmltvParser::corpusGuides()
{
    NUVARO_REQUIRE_CORPUS();
    const QString root = test::corpusDir() + QStringLiteral("/xmltv");
    auto parseFile = [](const QString& path) {
        // The ending of the file name alone chooses the unpacking; the content is not examined
        // here.
        const XmltvCompression c = path.endsWith(QStringLiteral(".gz")) ? XmltvCompression::gzip : XmltvCompression::none;
        auto events = XmltvParser::standard().parse(xmltvFileBytes(path), c);
        return drain(*events);
    };
    // Every real guide parses or fails with a code, never anything else.
    QDirIterator it(root, {QStringLiteral("*.xml"), QStringLiteral("*.gz")}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // The code is not compared, since a real guide may be refused. An exception other than
        // IptvException would leave drain and fail the test.
        const Outcome o = parseFile(path);
        ++files;
        // Holds for files that fail half-way as well: the programmes given out before the failure
        // must already be usable.
        for (const EpgProgramme& p : o.programmes)
            QVERIFY2(p.start < p.stop && !p.channel.isEmpty(), qPrintable(path));
    }
    // Without this a missing or empty folder would pass, because the loop would have nothing to
    // check.
    QVERIFY(files > 10);

    const Outcome multi = parseFile(root + QStringLiteral("/iptv-org-epg-sites/epg.tmacaraibes.com.content.xml"));
    QCOMPARE(multi.error, QString());
    QVERIFY(!multi.programmes.isEmpty());
    for (const EpgProgramme& p : multi.programmes)
        QVERIFY2(!p.title.isEmpty() && p.title.size() < 200, qPrintable(p.title));  // one language, not four run together

    // A raw £ under an ISO-8859-1 declaration is not UTF-8.
    QCOMPARE(parseFile(root + QStringLiteral("/xmltv-project/test_livre.xml")).error, QStringLiteral("invalid_xmltv"));
    // A DOCTYPE naming any other system identifier than xmltv.dtd is refused.
    QCOMPARE(parseFile(root + QStringLiteral("/iptv-org-epg-sites/nzxmltv.com.content.xml")).error, QStringLiteral("xml_doctype_rejected"));
    const Outcome burning = parseFile(root + QStringLiteral("/burningc4/guide.xml"));
    QCOMPARE(burning.error, QString());
    QVERIFY(burning.programmes.size() > 5000);
    QCOMPARE(burning.channels.size(), 60);
}

// As the Q_OBJECT class is defined in this file, the moc output has to be included after it for
// the test to link.
QTEST_GUILESS_MAIN(TestXmltvParser)
#include "tst_xmltv_parser.moc"
