#include "data/epg_auto_update.h"
#include "data/playlist_importer.h"
#include "sourcekit/iptv_exception.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <zip.h>
#include <zlib.h>

using namespace nuvaro;
using namespace std::chrono_literals;
using test::runTask;

namespace {

constexpr qint64 kHour = 3'600'000;
const qint64 kNow = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

QByteArray guideXml(const QList<QByteArray>& channels, qint64 from = kNow)
{
    QByteArray doc = "<tv>";
    for (const QByteArray& c : channels)
        doc += "<programme channel=\"" + c + "\" start=\"" + stamp(from) + "\" stop=\"" + stamp(from + kHour) + "\"><title>T</title></programme>";
    return doc + "</tv>";
}

QByteArray gzip(const QByteArray& data)
{
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(data.size()))) + 64, Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

QByteArray zipOne(const QByteArray& data)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("g.zip")));
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(archive, "guide.xml", zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0), 0);
    zip_close(archive);
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

Source source(const QString& id, Json config)
{
    Source s = test::makeSource(id);
    s.config = std::move(config);
    return s;
}

Source xtream(const QString& server, const QString& user = QStringLiteral("user"), const QString& password = QStringLiteral("pass"))
{
    return source(QStringLiteral("x"), Json{{"type", "xtream"}, {"server", server.toStdString()}, {"username", user.toStdString()},
                                            {"password", password.toStdString()}});
}

QString failureOf(QCoro::Task<std::optional<qint64>> task)
{
    try {
        runTask(std::move(task));
    } catch (const CodedError& e) {
        return e.code();
    }
    return QString();
}

}  // namespace

class TestEpgAutoUpdate : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void guideUrl_data();
    void guideUrl();
    void sniff_data();
    void sniff();
    void firstSourceWithAnAddressIsImported();
    void packingComesFromTheBytes_data();
    void packingComesFromTheBytes();
    void failuresKeepTheGuideAndLeaveNoFile_data();
    void failuresKeepTheGuideAndLeaveNoFile();
    void noAddressDownloadsNothing();

private:
    std::unique_ptr<test::LibraryFixture> library_;
    std::unique_ptr<PlaylistImporter> importer_;
    std::unique_ptr<EpgStore> store_;
    std::unique_ptr<EpgAutoUpdate> update_;
    std::unique_ptr<test::HttpTestServer> server_;
    std::unique_ptr<QTemporaryDir> temp_;

    QStringList tempEntries() const
    {
        return QDir(temp_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

void TestEpgAutoUpdate::init()
{
    library_ = std::make_unique<test::LibraryFixture>();
    importer_ = std::make_unique<PlaylistImporter>(&library_->store());
    store_ = std::make_unique<EpgStore>(library_->store().database(), std::make_shared<ManualClock>(kNow));
    temp_ = std::make_unique<QTemporaryDir>();
    update_ = std::make_unique<EpgAutoUpdate>(*importer_, *store_, temp_->path());
    server_ = std::make_unique<test::HttpTestServer>();
}

void TestEpgAutoUpdate::cleanup()
{
    QCOMPARE(tempEntries(), QStringList());
    update_.reset();
    store_.reset();
    importer_.reset();
    library_.reset();
}

void TestEpgAutoUpdate::guideUrl_data()
{
    QTest::addColumn<Json>("config");
    QTest::addColumn<QString>("url");  // empty: none
    QTest::newRow("epg_url") << Json{{"type", "url"}, {"url", "http://a.invalid/l.m3u"}, {"epg_url", " https://g.invalid/e.xml.gz "}}
                             << "https://g.invalid/e.xml.gz";
    QTest::newRow("blank epg_url of an account")
        << Json{{"type", "xtream"}, {"server", "http://s.invalid:8080"}, {"username", "u"}, {"password", "p"}, {"epg_url", "   "}}
        << "http://s.invalid:8080/xmltv.php?username=u&password=p";
    QTest::newRow("server path /live/") << Json{{"type", "xtream"}, {"server", "http://s.invalid/live/"}, {"username", "u"}, {"password", "p"}}
                                        << "http://s.invalid/live/xmltv.php?username=u&password=p";
    QTest::newRow("server path /live") << Json{{"type", "xtream"}, {"server", "http://s.invalid/live"}, {"username", "u"}, {"password", "p"}}
                                       << "http://s.invalid/live/xmltv.php?username=u&password=p";
    QTest::newRow("empty segments dropped, query replaced")
        << Json{{"type", "xtream"}, {"server", "https://s.invalid//a//b/?token=1#x"}, {"username", "u"}, {"password", "p"}}
        << "https://s.invalid/a/b/xmltv.php?username=u&password=p";
    QTest::newRow("credentials stay data")
        << Json{{"type", "xtream"}, {"server", "http://s.invalid"}, {"username", "a&b=c"}, {"password", "p+q #/?%"}}
        << "http://s.invalid/xmltv.php?username=a%26b%3Dc&password=p%2Bq%20%23%2F%3F%25";
    QTest::newRow("invalid epg_url hides the account")
        << Json{{"type", "xtream"}, {"server", "http://s.invalid"}, {"username", "u"}, {"password", "p"}, {"epg_url", "ftp://g.invalid/e.xml"}}
        << "";
    QTest::newRow("epg_url with user information") << Json{{"epg_url", "http://me:secret@g.invalid/e.xml"}} << "";
    QTest::newRow("playlist without epg_url") << Json{{"type", "url"}, {"url", "http://a.invalid/l.m3u"}} << "";
    QTest::newRow("account without password") << Json{{"type", "xtream"}, {"server", "http://s.invalid"}, {"username", "u"}} << "";
    QTest::newRow("non-text values") << Json{{"type", "xtream"}, {"server", "http://s.invalid"}, {"username", 5}, {"password", "p"}, {"epg_url", 7}}
                                     << "";
    QTest::newRow("server not http") << Json{{"type", "xtream"}, {"server", "file:///etc"}, {"username", "u"}, {"password", "p"}} << "";
}

void TestEpgAutoUpdate::guideUrl()
{
    QFETCH(Json, config);
    QFETCH(QString, url);
    const std::optional<QUrl> got = EpgAutoUpdate::guideUrl(source(QStringLiteral("s"), config));
    QCOMPARE(got ? got->toString(QUrl::FullyEncoded) : QString(), url);
    if (got && got->hasQuery()) {
        // The server reads the account back unchanged.
        const QUrlQuery query(*got);
        QCOMPARE(query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded),
                 QString::fromStdString(config["username"].get<std::string>()));
        QCOMPARE(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
                 QString::fromStdString(config["password"].get<std::string>()));
    }
}

void TestEpgAutoUpdate::sniff_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("compression");
    QTest::newRow("gzip") << QByteArray("\x1f\x8b\x08\x00", 4) << int(XmltvCompression::gzip);
    QTest::newRow("gzip, two bytes") << QByteArray("\x1f\x8b", 2) << int(XmltvCompression::gzip);
    QTest::newRow("zip") << QByteArray("PK\x03\x04", 4) << int(XmltvCompression::zip);
    QTest::newRow("PK in three bytes") << QByteArray("PK\n") << int(XmltvCompression::none);
    QTest::newRow("xml") << QByteArray("<?xm") << int(XmltvCompression::none);
    QTest::newRow("one byte") << QByteArray("\x1f", 1) << int(XmltvCompression::none);
    QTest::newRow("empty") << QByteArray() << int(XmltvCompression::none);
}

void TestEpgAutoUpdate::sniff()
{
    QFETCH(QByteArray, head);
    QFETCH(int, compression);
    QCOMPARE(int(EpgAutoUpdate::sniff(head)), compression);
}

void TestEpgAutoUpdate::firstSourceWithAnAddressIsImported()
{
    LibraryChannel used = test::makeChannel(QStringLiteral("e1"), QStringLiteral("One"), QStringLiteral("g"));
    used.tvg = QStringLiteral("a");
    library_->insert(test::makeSource(QStringLiteral("src")), {used});
    server_->route("/live/xmltv.php", test::HttpTestResponse::text(guideXml({"a", "b"})));
    const QList<Source> sources{source(QStringLiteral("m"), Json{{"type", "url"}, {"url", "http://127.0.0.1/l.m3u"}}),
                                xtream(server_->url(QStringLiteral("/live/")).toString(), QStringLiteral("u s"), QStringLiteral("p&w"))};
    // Only the guide ids that library entries use are kept.
    QCOMPARE(runTask(update_->refresh(sources)), std::optional<qint64>(1));
    QCOMPARE(server_->requests().size(), 1);
    QCOMPARE(server_->requests()[0].target, QByteArray("/live/xmltv.php?username=u%20s&password=p%26w"));
    QCOMPARE(importer_->httpClient()->connectTimeout(), std::chrono::milliseconds(60s));
}

void TestEpgAutoUpdate::packingComesFromTheBytes_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray doc = guideXml({"a", "b", "c"});
    QTest::newRow("gzip behind a .xml address") << gzip(doc);
    QTest::newRow("zip behind a .xml address") << zipOne(doc);
    QTest::newRow("plain") << doc;
}

void TestEpgAutoUpdate::packingComesFromTheBytes()
{
    QFETCH(QByteArray, body);
    server_->route("/guide.xml", test::HttpTestResponse::text(body, "application/octet-stream"));
    const Source s = source(QStringLiteral("s"), Json{{"epg_url", server_->url(QStringLiteral("/guide.xml")).toString().toStdString()}});
    // No entry has a guide id: every channel is imported.
    QCOMPARE(runTask(update_->refresh({s})), std::optional<qint64>(3));
}

void TestEpgAutoUpdate::failuresKeepTheGuideAndLeaveNoFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("guide without a programme in the window") << QByteArray("/old.xml") << "empty_epg";
    QTest::newRow("not a guide") << QByteArray("/junk.xml") << "invalid_xmltv";
    QTest::newRow("missing") << QByteArray("/missing.xml") << "bad_status";
    QTest::newRow("one byte over the cap") << QByteArray("/huge.xml") << "too_large";
}

void TestEpgAutoUpdate::failuresKeepTheGuideAndLeaveNoFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, error);
    server_->route("/good.xml", test::HttpTestResponse::text(guideXml({"a", "b"})));
    server_->route("/old.xml", test::HttpTestResponse::text(guideXml({"a"}, kNow - 30 * 24 * kHour)));
    server_->route("/junk.xml", test::HttpTestResponse::text("PK\n"));
    test::HttpTestResponse huge;
    huge.generatedSize = EpgAutoUpdate::kMaxBytes + 1;
    server_->route("/huge.xml", huge);
    auto guideAt = [&](const QByteArray& p) {
        return source(QStringLiteral("s"), Json{{"epg_url", server_->url(QString::fromLatin1(p)).toString().toStdString()}});
    };
    QCOMPARE(runTask(update_->refresh({guideAt("/good.xml")})), std::optional<qint64>(2));
    QCOMPARE(failureOf(update_->refresh({guideAt(path)})), error);
    QCOMPARE(runTask(store_->programmeCount()), qint64(2));
}

void TestEpgAutoUpdate::noAddressDownloadsNothing()
{
    const QList<Source> sources{source(QStringLiteral("m"), Json{{"type", "url"}, {"url", "http://127.0.0.1/l.m3u"}, {"epg_url", " "}}),
                                xtream(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("u"), QStringLiteral("p"))};
    // The account has an address; without it nothing is fetched at all.
    QCOMPARE(runTask(update_->refresh({sources[0]})), std::nullopt);
    QCOMPARE(runTask(update_->refresh({})), std::nullopt);
    QCOMPARE(server_->requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestEpgAutoUpdate)
#include "tst_epg_auto_update.moc"
