/*
 * Checks that an M3U playlist becomes the right channel entries, and that the stream giving them
 * out stops, fails and cancels as it should. Playlist bytes go into a scripted source, through the
 * parser, and are drained into an Outcome of rendered text lines plus an error code. Expected
 * results are therefore plain strings, and a wrong order or a stray field shows up as a text
 * difference. Tests that watch the reading itself share a Log with the source, because the source
 * is moved into the parser and cannot be asked afterwards.
 */
#include "sourcekit/iptv_exception.h"
#include "sourcekit/m3u_parser.h"
#include "sourcekit/memory_byte_source.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

using namespace nuvaro;

namespace {

// Pairs are written in the map's own iteration order, so an expected string fixes the order of the
// keys as well as their values. Nothing is escaped: a value holding ';' or '=' appears as it is.
QString renderMap(const TextMap& map)
{
    QStringList parts;
    for (const auto& [key, value] : map)
        parts << key + QLatin1Char('=') + value;
    return QLatin1Char('{') + parts.join(QLatin1Char(';')) + QLatin1Char('}');
}

QString renderOptional(const std::optional<QString>& value)
{
    return value ? QLatin1Char('\'') + *value + QLatin1Char('\'') : QStringLiteral("-");
}

// One line per entry, every field shown; an absent optional reads "-", a present one is quoted.
QString render(const Channel& c)
{
    // FullyEncoded keeps percent escapes in the text, so an address with "a%20b" is compared with
    // the escape still in it and not with a decoded blank.
    QString line = QLatin1Char('\'') + c.name() + QStringLiteral("' ") + c.url().toString(QUrl::FullyEncoded);
    line += QStringLiteral(" tvg=") + renderOptional(c.tvgId()) + QStringLiteral(" logo=") + renderOptional(c.logo())
        + QStringLiteral(" group=") + renderOptional(c.groupTitle()) + QStringLiteral(" attrs=")
        + renderMap(c.attributes());
    // Headers, and licence properties below, are written only when there are some. An expected
    // string without "headers=" or "drm=" thus also states that those maps are empty.
    if (!c.headers().isEmpty())
        line += QStringLiteral(" headers=") + renderMap(c.headers());
    if (!c.drm().isEmpty())
        line += QStringLiteral(" drm=") + renderMap(c.drm());
    return line;
}

// A byte source over a list of chunks that records how it was used, and can fail after them.
class ScriptedSource final : public ByteSource {
public:
    // Held by shared_ptr on both sides: the test can still read it when the stream has already
    // destroyed the source.
    struct Log {
        int pulls = 0;
        bool cancelled = false;
    };
    ScriptedSource(QList<QByteArray> chunks, std::shared_ptr<Log> log, bool failAtEnd = false)
        : chunks_(std::move(chunks)), log_(std::move(log)), failAtEnd_(failAtEnd)
    {
    }
    std::optional<QByteArray> next() override
    {
        // Counted before the other checks, so the pull that reports the end, one that throws and
        // one made after a cancel add to the count too.
        ++log_->pulls;
        if (log_->cancelled)
            return std::nullopt;
        if (index_ < chunks_.size())
            return chunks_[index_++];
        // The failure comes when the chunks are used up, and again on each later pull, since
        // index_ stays at the end. After a cancel the source ends quietly instead, because that
        // test stands first.
        if (failAtEnd_)
            throw CodedError(QStringLiteral("connection_error"));
        return std::nullopt;
    }
    void cancel() override { log_->cancelled = true; }

private:
    QList<QByteArray> chunks_;
    qsizetype index_ = 0;
    std::shared_ptr<Log> log_;
    bool failAtEnd_;
};

// An endless source of the same chunk; counts how many it gave.
class EndlessSource final : public ByteSource {
public:
    EndlessSource(QByteArray chunk, std::shared_ptr<ScriptedSource::Log> log) : chunk_(std::move(chunk)), log_(std::move(log)) {}
    std::optional<QByteArray> next() override
    {
        if (log_->cancelled)
            return std::nullopt;
        // Counted only when a chunk is really given, unlike in ScriptedSource.
        // lineLimitStopsBeforeBuffering relies on this to turn the count into a number of bytes.
        ++log_->pulls;
        return chunk_;
    }
    void cancel() override { log_->cancelled = true; }

private:
    QByteArray chunk_;
    std::shared_ptr<ScriptedSource::Log> log_;
};

// Both fields can be filled at once: entries given out before a failure stay in the list beside
// its code.
struct Outcome {
    QStringList entries;
    QString error;  // the failure's code, empty when the stream ended normally
};

// Pulls until the stream ends or throws. Only IptvException is turned into a code; an exception of
// an unrelated type leaves this function and fails the test.
Outcome drain(PullSource<Channel>& stream)
{
    Outcome out;
    try {
        while (std::optional<Channel> c = stream.next())
            out.entries << render(*c);
    } catch (const IptvException& e) {
        out.error = e.code();
    }
    return out;
}

Outcome parseChunks(const QList<QByteArray>& chunks, std::shared_ptr<ScriptedSource::Log> log = nullptr)
{
    if (!log)
        log = std::make_shared<ScriptedSource::Log>();
    // The parser is a temporary that is gone after this statement, so the returned stream has to
    // work without it. The source is owned by the stream side from here on, and the log is the
    // remaining link to it.
    auto stream = M3uParser().parse(std::make_unique<ScriptedSource>(chunks, log));
    return drain(*stream);
}

// Gives the whole playlist as one chunk. Empty bytes still make one chunk, of length zero,
// followed by the end of the source.
Outcome parseBytes(const QByteArray& bytes) { return parseChunks({bytes}); }

// A playlist that uses every directive, with multi-byte characters (2, 3 and 4 bytes), CRLF and
// lone CR line ends, a byte order mark, quotes and a final line without a line break.
const QByteArray richPlaylist =
    "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://guide.example/e.xml\" catchup=\"shift\"\r\n"
    "#EXTINF:-1 tvg-id=\"S\xC3\xB8r.no\" tvg-name=\"S\xC3\xB8r, \xE6\x97\xA5\xE6\x9C\xAC\" tvg-logo='http://l.example/a.png' group-title=\"News\",S\xC3\xB8r \xF0\x9F\x93\xBA, HD\r\n"
    "#EXTGRP:\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8\r\n"
    "#EXTVLCOPT:http-user-agent=Agent/1.0 (X11)\r"
    "#EXTVLCOPT:http-headers=X-Token: abc|Bad Name: x| Origin :  http://o.example  \n"
    "#KODIPROP:inputstream.adaptive.license_type=com.widevine.alpha\r\n"
    "http://Stream.Example:8080/live/a%20b/1.ts\r\n"
    "\r\n"
    "# a comment with \xE2\x80\x94 dash\r\n"
    "#EXTINF:0 TVG-ID=two,Second\n"
    "rtsp://cam.example/feed\n"
    "#EXTINF:-1,Third \xC3\xA9\n"
    "ftp://files.example/x\n"
    "udp://@239.0.0.1:1234";

}  // namespace

// Qt Test finds the tests through these private slots, so a new test has to be declared here to
// run at all. A slot whose name ends in _data fills the table for the slot without that ending.
class TestM3uParser : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void identicalAtEverySplit();
    void malformedUtf8_data();
    void malformedUtf8();
    void lineLimit_data();
    void lineLimit();
    void lineLimitStopsBeforeBuffering();
    void sourceFailureAfterEntries();
    void consumerCancelStopsTheSource();
    void addressAcceptanceAgreesWithFullParse();
    void corpusPlaylists();
};

void TestM3uParser::entries_data()
{
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QStringList>("expected");

    // Header attributes are handed on through an EXTINF line. A bare address has none, so catchup
    // is missing and the name is the fallback "Channel".
    QTest::newRow("address without EXTINF gets no header attributes")
        << QByteArray("#EXTM3U catchup=\"shift\"\nhttp://a.example/1\n")
        << QStringList{"'Channel' http://a.example/1 tvg=- logo=- group=- attrs={}"};
    QTest::newRow("header attributes reach entries, the line's own value wins")
        << QByteArray("#EXTM3U catchup=\"shift\" catchup-days=\"3\"\n#EXTINF:-1 catchup-days=\"7\" tvg-id=\"x\",X\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg='x' logo=- group=- attrs={catchup=shift;catchup-days=7;tvg-id=x}"};
    // The second header is not merged with the first: a and b are gone and only c=3 reaches the
    // entry.
    QTest::newRow("a second EXTM3U replaces the header attributes")
        << QByteArray("#EXTM3U a=1 b=2\n#EXTM3U c=3\n#EXTINF:-1,X\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={c=3}"};
    // EXTINF starts a new entry and drops what was collected before it. The group reads "-", and
    // the missing "headers=" and "drm=" show that the other two directives were dropped as well.
    QTest::newRow("directives before EXTINF are cleared by it")
        << QByteArray("#EXTVLCOPT:http-user-agent=UA\n#KODIPROP:inputstream.adaptive.license_key=k\n#EXTGRP:G\n#EXTINF:-1,X\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={}"};
    // The title begins after the first comma outside quotes. The commas in "A, B" and in the logo
    // address are passed over, and the later ones belong to the title.
    QTest::newRow("quoted name with comma, title with commas")
        << QByteArray("#EXTINF:-1 tvg-name=\"A, B\" tvg-logo=\"http://l/x,y.png\",Title, with, commas\nhttp://a.example/1\n")
        << QStringList{"'Title, with, commas' http://a.example/1 tvg=- logo='http://l/x,y.png' group=- attrs={tvg-name=A, B;tvg-logo=http://l/x,y.png}"};
    QTest::newRow("single quotes shield a comma from the title scan")
        << QByteArray("#EXTINF:-1 tvg-name='A, B',T\nhttp://a.example/1\n")
        << QStringList{"'T' http://a.example/1 tvg=- logo=- group=- attrs={tvg-name=A, B}"};
    QTest::newRow("unquoted value stops at the title's comma")
        << QByteArray("#EXTINF:-1 tvg-id=abc.de,Name\nhttp://a.example/1\n")
        << QStringList{"'Name' http://a.example/1 tvg='abc.de' logo=- group=- attrs={tvg-id=abc.de}"};
    QTest::newRow("no comma and no tvg-name gives the fallback name")
        << QByteArray("#EXTINF:-1 tvg-id=\"x\"\nhttp://a.example/1\n")
        << QStringList{"'Channel' http://a.example/1 tvg='x' logo=- group=- attrs={tvg-id=x}"};
    // The title is blank after trimming, so tvg-name is used although it is empty. "Channel" would
    // appear only if tvg-name were absent, as in the row above.
    QTest::newRow("empty title falls back to an empty tvg-name")
        << QByteArray("#EXTINF:-1 tvg-name=\"\",  \nhttp://a.example/1\n")
        << QStringList{"'' http://a.example/1 tvg=- logo=- group=- attrs={tvg-name=}"};
    // The open quote hides the comma from the title scan, so there is no title. The attribute scan
    // then takes the quote as part of an unquoted value that ends at the comma, which gives "open
    // with its leading quote, and the name is taken from there.
    QTest::newRow("an unclosed quote leaves no title")
        << QByteArray("#EXTINF:-1 tvg-name=\"open, T\nhttp://a.example/1\n")
        << QStringList{"'\"open' http://a.example/1 tvg=- logo=- group=- attrs={tvg-name=\"open}"};
    // TVG-ID and tvg-id are one key after lower-casing. The value B replaces A, but the key keeps
    // its first place ahead of group-title.
    QTest::newRow("keys lower-cased, a later duplicate wins in place")
        << QByteArray("#EXTINF:-1 TVG-ID=\"A\" Group-Title=\"G\" tvg-id=\"B\",X\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg='B' logo=- group='G' attrs={tvg-id=B;group-title=G}"};
    // Attributes are looked for in the whole line, so c=3 is both part of the title and an
    // attribute.
    QTest::newRow("spaces around the equals sign, and attributes in the title")
        << QByteArray("#EXTINF:-1 a = \"1\" b\t=2,Title c=3\nhttp://a.example/1\n")
        << QStringList{"'Title c=3' http://a.example/1 tvg=- logo=- group=- attrs={a=1;b=2;c=3}"};
    // After "a=" comes a blank and then a comma, so a has no value and is left out, while c with
    // its empty quotes is kept as empty. The lone quote after d never closes and becomes the value
    // itself.
    QTest::newRow("a key run followed by a non-value is skipped")
        << QByteArray("#EXTINF:-1 a= ,b=2 c=\"\" d=',X\nhttp://a.example/1\n")
        << QStringList{"'b=2 c=\"\" d=\',X' http://a.example/1 tvg=- logo=- group=- attrs={b=2;c=;d='}"};
    // The literal is split after \xA0 because a hex escape would otherwise take in the following
    // "cd". The value ends at the no-break space, and "cd" has no equals sign, so it adds nothing.
    QTest::newRow("no-break space ends an unquoted value")
        << QByteArray("#EXTINF:-1 tvg-id=ab\xC2\xA0" "cd,X\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg='ab' logo=- group=- attrs={tvg-id=ab}"};
    // EXTGRP changes the entry's group but leaves group-title in the attributes as it was. An
    // EXTGRP with nothing behind it gives a present, empty group and does not fall back to "A".
    QTest::newRow("EXTGRP overrides group-title, an empty group counts")
        << QByteArray("#EXTINF:-1 group-title=\"A\",X\n#EXTGRP:  B  \nhttp://a.example/1\n#EXTINF:-1 group-title=\"A\",Y\n#EXTGRP:\nhttp://a.example/2\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group='B' attrs={group-title=A}",
                       "'Y' http://a.example/2 tvg=- logo=- group='' attrs={group-title=A}"};
    // Option names match in any case, and both referrer spellings fill the one Referer header, so
    // r2 replaces r1. The blank before "two" stays, while the one after it goes with the trimming
    // of the line.
    QTest::newRow("user agent and referrer spellings, a later line replaces")
        << QByteArray("#EXTINF:-1,X\n#EXTVLCOPT:HTTP-User-Agent=one\n#EXTVLCOPT:http-referrer=http://r1\n#EXTVLCOPT:http-user-agent= two \n"
                      "#EXTVLCOPT:http-referer=http://r2\n#EXTVLCOPT:=x\n#EXTVLCOPT:network-caching=1000\nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={} headers={User-Agent= two;Referer=http://r2}"};
    // Pieces are split at '|' and then at their first colon, so " x-b :b:c " gives x-b with the
    // value b:c. Dropped are an empty name, a name with an underscore and a piece without a colon;
    // an empty value is kept.
    QTest::newRow("http-headers pieces")
        << QByteArray("#EXTINF:-1,X\n#EXTVLCOPT:http-headers=X-A: 1|:nokey|Bad_Name: 2|NoColon| x-b :b:c |Cookie: \n"
                      "http://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={} headers={X-A=1;x-b=b:c;Cookie=}"};
    // License_Key differs in case and manifest_type is not a licence property, so neither is kept.
    // The value splits off at the first equals sign, which leaves " k=v" whole with its leading
    // blank.
    QTest::newRow("licence properties: exact keys only, values untrimmed")
        << QByteArray("#EXTINF:-1,X\n#KODIPROP:inputstream.adaptive.license_type=clearkey\n#KODIPROP:inputstream.adaptive.License_Key=no\n"
                      "#KODIPROP:inputstream.adaptive.manifest_type=mpd\n#KODIPROP:inputstream.adaptive.license_key= k=v \nhttp://a.example/1\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={} drm={inputstream.adaptive.license_type=clearkey;inputstream.adaptive.license_key= k=v}"};
    // Each refused address uses up the EXTINF before it, so the last address finds none and
    // becomes a bare "Channel". Were the entry kept, it would be named E. The line "EXTINF:-1"
    // without '#' counts as an address too.
    QTest::newRow("rejected addresses consume the pending entry")
        << QByteArray("#EXTINF:-1 tvg-id=\"a\",A\nftp://x.example/1\n#EXTINF:-1,B\nhttp:///nohost\n#EXTINF:-1,C\nEXTINF:-1 tvg-id=\"c\",C\n"
                      "#EXTINF:-1,D\nstream/relative.m3u8\n#EXTINF:-1,E\nhttp://bad host/\nhttp://a.example/ok\n")
        << QStringList{"'Channel' http://a.example/ok tvg=- logo=- group=- attrs={}"};
    // Scheme and host come out in lower case, as QUrl normalises them. The '@' of the multicast
    // addresses has to survive.
    QTest::newRow("accepted schemes, upper case included")
        << QByteArray("HTTPS://A.example/1\nrtmp://r.example/app\nudp://@239.1.1.1:5000\nrtsp://[::1]:554/s\n")
        << QStringList{"'Channel' https://a.example/1 tvg=- logo=- group=- attrs={}",
                       "'Channel' rtmp://r.example/app tvg=- logo=- group=- attrs={}",
                       "'Channel' udp://@239.1.1.1:5000 tvg=- logo=- group=- attrs={}",
                       "'Channel' rtsp://[::1]:554/s tvg=- logo=- group=- attrs={}"};
    // A byte order mark is removed at the start of the input and also at the start of a title.
    // Blanks in front of a directive do not hide it.
    QTest::newRow("byte order marks and surrounding blanks")
        << QByteArray("\xEF\xBB\xBF#EXTM3U a=1\n  #EXTINF:-1,\xEF\xBB\xBFX  \n\t http://a.example/1 \t\n")
        << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={a=1}"};
    // The two CRs after B make one empty line. It is skipped and must not use up the pending
    // entry, or the second address would lose its name.
    QTest::newRow("CR, LF and CRLF line ends; final line without break")
        << QByteArray("#EXTINF:-1,A\rhttp://a.example/1\r\n#EXTINF:-1,B\r\rhttp://a.example/2")
        << QStringList{"'A' http://a.example/1 tvg=- logo=- group=- attrs={}", "'B' http://a.example/2 tvg=- logo=- group=- attrs={}"};
    // The lower-case spellings are read as comments: "lower" never becomes a pending entry and the
    // group stays absent.
    QTest::newRow("directives are case-sensitive")
        << QByteArray("#extinf:-1,lower\n#EXTINF:-1,Upper\n#extgrp:g\nhttp://a.example/1\n")
        << QStringList{"'Upper' http://a.example/1 tvg=- logo=- group=- attrs={}"};
    QTest::newRow("empty input") << QByteArray() << QStringList{};

    {
        // Maps long enough to be indexed: a header of 40 attributes that the entry line partly
        // overrides (twice for one key) and extends, and 40 request headers with repeats.
        QByteArray header = "#EXTM3U";
        QStringList headerAttrs;
        for (int i = 0; i < 40; ++i) {
            header += " h" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
            // The entry line sets h3 to A and later to C, so C is expected; h30 becomes D. Both
            // are expected at their header positions, and the new key is added behind all forty.
            headerAttrs << QStringLiteral("h%1=%2").arg(i).arg(i == 3 ? QStringLiteral("C") : i == 30 ? QStringLiteral("D") : QString::number(i));
        }
        QByteArray options = "#EXTVLCOPT:http-headers=";
        QStringList headers;
        for (int i = 0; i < 40; ++i)
            options += "X-" + QByteArray::number(i) + ": v" + QByteArray::number(i) + '|';
        // X-5 comes a second time and must replace its value in place, while X-40 is new and goes
        // to the end.
        options += "X-5: again|X-40: new";
        for (int i = 0; i < 40; ++i)
            headers << QStringLiteral("X-%1=%2").arg(i).arg(i == 5 ? QStringLiteral("again") : QStringLiteral("v%1").arg(i));
        headers << QStringLiteral("X-40=new");
        // The second entry shows that the overrides belong to the first alone: h3 and h30 are back
        // at 3 and 30, "new" is gone, and there are no request headers.
        QTest::newRow("long header overridden in place, long header list")
            << header + "\n#EXTINF:-1 h3=A new=1 h30=D h3=C,X\n" + options + "\nhttp://a.example/1\n#EXTINF:-1,Y\nhttp://a.example/2\n"
            << QStringList{"'X' http://a.example/1 tvg=- logo=- group=- attrs={" + (headerAttrs + QStringList{"new=1"}).join(u';')
                               + "} headers={" + headers.join(u';') + '}',
                           "'Y' http://a.example/2 tvg=- logo=- group=- attrs={" + headerAttrs.join(u';').replace("h3=C", "h3=3").replace("h30=D", "h30=30") + '}'};
    }
}

void TestM3uParser::entries()
{
    QFETCH(QByteArray, playlist);
    QFETCH(QStringList, expected);
    const Outcome out = parseBytes(playlist);
    QCOMPARE(out.error, QString());
    QCOMPARE(out.entries, expected);
}

void TestM3uParser::identicalAtEverySplit()
{
    // The unsplit result is checked against fixed text first. Otherwise a mistake made alike in
    // the whole and in the split runs would go unnoticed.
    const Outcome whole = parseBytes(richPlaylist);
    QCOMPARE(whole.error, QString());
    // Four addresses give three entries: the ftp one is refused and takes "Third" with it, so the
    // udp address after it is a bare "Channel" without header attributes.
    QCOMPARE(whole.entries.size(), 3);
    QVERIFY(whole.entries[0].startsWith(QString::fromUtf8("'S\xC3\xB8r \xF0\x9F\x93\xBA, HD' http://stream.example:8080/live/a%20b/1.ts")));
    QVERIFY(whole.entries[0].contains(QString::fromUtf8("group='\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8'")));
    // "Bad Name" is dropped because of the blank in it, and the blanks around Origin and its value
    // are trimmed.
    QVERIFY(whole.entries[0].contains(QStringLiteral("headers={User-Agent=Agent/1.0 (X11);X-Token=abc;Origin=http://o.example}")));
    QVERIFY(whole.entries[0].contains(QStringLiteral("drm={inputstream.adaptive.license_type=com.widevine.alpha}")));
    QCOMPARE(whole.entries[1], QStringLiteral("'Second' rtsp://cam.example/feed tvg='two' logo=- group=- attrs={x-tvg-url=http://guide.example/e.xml;catchup=shift;tvg-id=two}"));
    QCOMPARE(whole.entries[2], QStringLiteral("'Channel' udp://@239.0.0.1:1234 tvg=- logo=- group=- attrs={}"));

    // Runs from 1 to size - 1, so neither half is empty. The cut falls inside the byte order mark,
    // between CR and LF, within multi-byte characters and inside directives in turn.
    for (qsizetype at = 1; at < richPlaylist.size(); ++at) {
        const Outcome split = parseChunks({richPlaylist.left(at), richPlaylist.mid(at)});
        if (split.entries != whole.entries || !split.error.isEmpty())
            QFAIL(qPrintable(QStringLiteral("differs when split at byte %1").arg(at)));
    }
    // One byte per chunk puts a boundary everywhere at once, so unfinished state has to last over
    // several pulls and not just one.
    QList<QByteArray> bytes;
    for (char c : richPlaylist)
        bytes << QByteArray(1, c);
    QCOMPARE(parseChunks(bytes).entries, whole.entries);
}

void TestM3uParser::malformedUtf8_data()
{
    QTest::addColumn<QByteArray>("bad");
    QTest::newRow("stray continuation byte") << QByteArray("\x80");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
    QTest::newRow("overlong three-byte") << QByteArray("\xE0\x80\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("invalid lead byte") << QByteArray("\xFF");
    QTest::newRow("sequence broken by ASCII") << QByteArray("\xC3" "a");
    QTest::newRow("sequence broken by a line feed") << QByteArray("\xE2\x82\n");
    QTest::newRow("truncated at the end of input") << QByteArray("\xE2\x82");
}

void TestM3uParser::malformedUtf8()
{
    QFETCH(QByteArray, bad);
    auto log = std::make_shared<ScriptedSource::Log>();
    // One good entry, then the bad bytes in a title, in a chunk of their own.
    const Outcome out = parseChunks({"#EXTINF:-1,A\nhttp://a.example/1\n#EXTINF:-1,B", bad, "\nhttp://a.example/2\n"}, log);
    // Entry A was complete before the bad bytes and must still be given out; B must not appear.
    QCOMPARE(out.entries.size(), 1);
    QCOMPARE(out.error, QStringLiteral("invalid_playlist"));
    // drain never cancels, so a set flag means that the parser itself cancelled the source when it
    // failed.
    QVERIFY(log->cancelled);
}

void TestM3uParser::lineLimit_data()
{
    QTest::addColumn<QByteArray>("longLine");
    QTest::addColumn<bool>("passes");
    const qsizetype limit = M3uParser::lineLimit;
    // The '#' makes the long line a comment, so a passing row yields just the entry behind it. It
    // counts towards the length: 1 + (limit - 1) is the limit exactly.
    QTest::newRow("exactly the limit") << QByteArray("#" + QByteArray(limit - 1, 'x')) << true;
    QTest::newRow("one over the limit") << QByteArray("#" + QByteArray(limit, 'x')) << false;
    // A four-byte character counts as two, like a surrogate pair.
    QTest::newRow("limit in four-byte characters") << QByteArray("#" + QByteArray("\xF0\x9F\x93\xBA").repeated(limit / 2 - 1) + "x") << true;
    // With an even limit this is 1 + 2 * (limit / 2), one over. The row above has one character
    // fewer and a final "x", which makes 1 + (limit - 2) + 1, exactly the limit.
    QTest::newRow("over the limit in four-byte characters") << QByteArray("#" + QByteArray("\xF0\x9F\x93\xBA").repeated(limit / 2)) << false;
    // A three-byte character counts as one, so this line passes although it has almost three times
    // as many bytes as the limit has units.
    QTest::newRow("limit in three-byte characters") << QByteArray("#" + QByteArray("\xE2\x80\x94").repeated(limit - 1)) << true;
}

void TestM3uParser::lineLimit()
{
    QFETCH(QByteArray, longLine);
    QFETCH(bool, passes);
    // The line ends in CRLF, and the row at exactly the limit still has to pass, so the line break
    // is not part of the counted length.
    const QByteArray playlist = longLine + "\r\n#EXTINF:-1,A\nhttp://a.example/1\n";
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < playlist.size(); at += 100'000)
        chunks << playlist.mid(at, 100'000);
    const Outcome out = parseChunks(chunks);
    if (passes) {
        QCOMPARE(out.error, QString());
        QCOMPARE(out.entries.size(), 1);
    } else {
        QCOMPARE(out.error, QStringLiteral("invalid_playlist"));
        QCOMPARE(out.entries.size(), 0);
    }
}

void TestM3uParser::lineLimitStopsBeforeBuffering()
{
    // A body without line breaks that never ends: the parser must give up after about the
    // limit, not keep collecting the line.
    auto log = std::make_shared<ScriptedSource::Log>();
    auto stream = M3uParser().parse(std::make_unique<EndlessSource>(QByteArray(4096, 'x'), log));
    const Outcome out = drain(*stream);
    QCOMPARE(out.error, QStringLiteral("invalid_playlist"));
    QVERIFY(out.entries.isEmpty());
    QVERIFY(log->cancelled);
    // The parser fails on the first chunk that takes the line past the limit. With a limit of
    // 10,000, two chunks would hold 8,192 and the third 12,288, so 10,000 / 4096 + 1 = 3 pulls.
    QCOMPARE(log->pulls, int(M3uParser::lineLimit / 4096 + 1));
    // The stream stays failed.
    QVERIFY_THROWS_EXCEPTION(IptvException, stream->next());
}

void TestM3uParser::sourceFailureAfterEntries()
{
    auto log = std::make_shared<ScriptedSource::Log>();
    // The chunks hold two complete entries, then a pending C with the start of an address. The
    // source then throws where the rest would have been.
    auto stream = M3uParser().parse(std::make_unique<ScriptedSource>(
        QList<QByteArray>{"#EXTINF:-1,A\nhttp://a.example/1\nhttp://a.example/2\n#EXTINF:-1,C\n", "http://a.exa"}, log,
        /*failAtEnd=*/true));
    const Outcome out = drain(*stream);
    QCOMPARE(out.entries.size(), 2);
    // The source's own code, connection_error, does not get through; the stream reports the
    // failure as an invalid playlist.
    QCOMPARE(out.error, QStringLiteral("invalid_playlist"));
    QVERIFY(log->cancelled);
}

void TestM3uParser::consumerCancelStopsTheSource()
{
    auto log = std::make_shared<ScriptedSource::Log>();
    auto stream = M3uParser().parse(std::make_unique<ScriptedSource>(
        QList<QByteArray>{"http://a.example/1\n", "http://a.example/2\n", "http://a.example/3\n"}, log));
    QCOMPARE(log->pulls, 0);  // nothing is read before the first pull
    QVERIFY(stream->next().has_value());
    stream->cancel();
    QVERIFY(log->cancelled);
    // Two addresses are still unread, so the end comes from the cancel. Asking again gives the end
    // once more and no exception, unlike a stream that has failed.
    QVERIFY(!stream->next().has_value());
    QVERIFY(!stream->next().has_value());
}

void TestM3uParser::addressAcceptanceAgreesWithFullParse()
{
    // Plain addresses are accepted without a full parse; the outcome must be the full parse's.
    const char* addresses[] = {
        "http://a.example/", "http://a_b.example/x", "http://a..b/", "http://-a.example/", "http://a-.example/",
        "http://a.example:/x", "http://a.example:99999/", "http://a.example:65535/", "http://a.example:0/",
        "http://a.example:8o/", "http://a.example/%zz", "http://a.example/%4", "http://a.example/%41", "http://a.example/a b",
        "http://a!b.example/", "http://a.example/#a#b", "http://u:p@a.example/", "http://@a.example/", "http://@/",
        "http://a.example?x", "http://1.2.3.4/", "http://1.2.3/", "http://256.1.1.1/", "http://01.2.3.4/", "http://0/",
        "http://123/", "http://a.123/", "http://a.example./", "http://.a/", "http://a.example/[x]", "http://xn--abc.example/",
        "http://xn--/", "http://A.EXAMPLE/", "http://a%41.example/", "http://a:b:c/", "http://[::1]/", "http://[::1/",
        "http://a.example/x?y#z?", "udp://@239.0.0.1:1234", "rtmp://a.example/app/key?x=1&y=2", "http://a.example/\\x",
        "http://\xC3\xA9t\xC3\xA9.example/", "http://a.example/\xC3\xA9", "http://" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example/",
        "http://a.example/<x>", "http://a.example/{x}|y^`", "http://a.example/\"q\"", "http://a,b.example/", "http:///x",
    };
    for (const char* address : addresses) {
        const QString text = QString::fromUtf8(address);
        const QUrl reference(text, QUrl::TolerantMode);
        // The listed addresses use accepted schemes, so validity and a non-empty host alone decide
        // whether an entry is due.
        const bool expected = reference.isValid() && !reference.host().isEmpty();
        const Outcome out = parseBytes(QByteArray(address) + "\n");
        // A refused address is skipped silently; it must not fail the stream.
        QVERIFY2(out.error.isEmpty(), address);
        QVERIFY2(out.entries.size() == (expected ? 1 : 0), address);
        if (expected) {
            auto stream = M3uParser().parse(std::make_unique<MemoryByteSource>(QByteArray(address)));
            const std::optional<Channel> channel = stream->next();
            QVERIFY(channel);
            // Compares the QUrl objects themselves, since two different parses could still print
            // the same text. This input has no line break, so the address is also taken from an
            // unfinished last line.
            QCOMPARE(channel->url(), reference);
        }
    }
}

void TestM3uParser::corpusPlaylists()
{
    NUVARO_REQUIRE_CORPUS();
    struct Case {
        const char* file;
        // A lower bound, not an exact count.
        int minEntries;
    };
    const Case cases[] = {
        {"m3u/ipytv/iptv-org.m3u", 4000},   {"m3u/iptv-org-iptv/il.m3u", 1},   {"m3u/iptv-org-iptv/se.m3u", 10},
        {"m3u/dimonovich/TV.m3u", 4000},     {"m3u/fanmingming/ipv6.m3u", 400}, {"m3u/free-tv/playlist_japan.m3u8", 1},
        {"m3u/kodinerds/dash_tv.m3u", 1},    {"m3u/iptv-playlist-parser/base.m3u", 1},
    };
    for (const Case& c : cases) {
        QFile file(test::corpusDir() + QLatin1Char('/') + QLatin1String(c.file));
        QVERIFY2(file.open(QIODevice::ReadOnly), c.file);
        const QByteArray bytes = file.readAll();
        auto stream = M3uParser().parse(std::make_unique<MemoryByteSource>(bytes, 777));
        const Outcome out = drain(*stream);
        QVERIFY2(out.error.isEmpty(), c.file);
        QVERIFY2(out.entries.size() >= c.minEntries, c.file);
    }
}

// The Q_OBJECT class is defined in this .cpp file, so its moc output has to be included below it,
// or its meta-object code would be missing when linking.
QTEST_GUILESS_MAIN(TestM3uParser)
#include "tst_m3u_parser.moc"
