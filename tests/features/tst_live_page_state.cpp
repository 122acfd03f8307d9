// The live page's state over a real library file: the guide window loaded from the guide store,
// the info focus following pans and drags, new lists from the shell, and the automatic guide
// update against a loopback guide server.
#include "features/live/live_tv_controller.h"

#include "data/epg_store.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace nuvaro;
using namespace nuvaro::live;
using test::runTask;

namespace {

constexpr qint64 kMin = 60'000;
// 20:47 UTC: the window starts at 20:30.
const qint64 kNow = QDateTime(QDate(2024, 3, 10), QTime(20, 47), Qt::UTC).toMSecsSinceEpoch();
const qint64 kStart = QDateTime(QDate(2024, 3, 10), QTime(20, 30), Qt::UTC).toMSecsSinceEpoch();

QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

struct P {
    const char* channel;
    qint64 from;  // minutes from the window start
    qint64 to;
    const char* title;
};

QByteArray guideXml(const QList<P>& programmes)
{
    QByteArray doc = "<?xml version=\"1.0\"?><tv>";
    for (const P& p : programmes)
        doc += QByteArray("<programme channel=\"") + p.channel + "\" start=\"" + stamp(kStart + p.from * kMin) + "\" stop=\"" +
               stamp(kStart + p.to * kMin) + "\"><title>" + p.title + "</title></programme>";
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

LibraryChannel liveEntry(const QString& id, const QString& tvg)
{
    LibraryChannel c = test::makeChannel(id, QStringLiteral("Name ") + id, QStringLiteral("G"));
    if (!tvg.isEmpty())
        c.tvg = tvg;
    return c;
}

// a: 20:00–21:00 and one cut by an overlap; b: one programme; c has no guide id.
const QList<P> kGuide{{"a", -30, 30, "A1"},   {"a", 30, 120, "A2"}, {"a", 60, 70, "A-short"},
                      {"a", 120, 180, "A3"},  {"b", -60, 0, "B-ended"}, {"b", 0, 480, "B1"}};

}  // namespace

class TestLivePageState : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsTheWindowOfEveryGuideId();
    void infoFocusFollowsPansAndDrags();
    void newListsFromTheShell();
    void staleGuideUpdatesOnceAndBusyBlocksASecond();
    void freshGuideIsLeftAlone();
    void failureTextCarriesNoAddress_data();
    void failureTextCarriesNoAddress();
    void noGuideAddress();

private:
    void importNow(const QList<P>& programmes);

    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<test::LibraryFixture> library_;
    std::unique_ptr<LiveTvController> page_;
    std::unique_ptr<test::HttpTestServer> server_;
    std::unique_ptr<QTemporaryDir> files_;
    QList<LibraryChannel> channels_;
};

void TestLivePageState::init()
{
    clock_ = std::make_shared<ManualClock>(kNow);
    library_ = std::make_unique<test::LibraryFixture>(clock_);
    server_ = std::make_unique<test::HttpTestServer>();
    files_ = std::make_unique<QTemporaryDir>();
    channels_ = {liveEntry("1", "a"), liveEntry("2", "b"), liveEntry("3", ""), liveEntry("4", "a")};
    Source s = test::makeSource(QStringLiteral("src"));
    s.config["epg_url"] = server_->url("/guide.xml.gz?username=me&password=secret").toString().toStdString();
    library_->insert(s, channels_);
    page_ = std::make_unique<LiveTvController>(library_->store(), clock_);
    page_->setTempFolder(files_->path());
    page_->setReducedMotion(true);
    page_->setViewportWidth(600);
}

void TestLivePageState::cleanup()
{
    page_.reset();
    library_.reset();
    server_.reset();
}

void TestLivePageState::importNow(const QList<P>& programmes)
{
    const QString path = files_->filePath(QStringLiteral("g.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(guideXml(programmes));
    f.close();
    runTask(page_->epg().ensureSchema());
    runTask(page_->epg().importFile(path, XmltvCompression::none));
}

void TestLivePageState::loadsTheWindowOfEveryGuideId()
{
    importNow(kGuide);
    page_->setChannels(channels_);
    QCOMPARE(page_->guideIds(), (QStringList{"a", "b", "a"}));
    QVERIFY(test::waitUntil([&] { return !page_->segments().isEmpty(); }));
    QCOMPARE(page_->windowStart(), kStart);

    QStringList a;
    for (const Segment& s : page_->segments().value("a"))
        a << QStringLiteral("%1 %2-%3").arg(s.title).arg(s.left).arg(s.right);
    QCOMPARE(a, (QStringList{"A1 0-150", "A2 150-300", "A-short 300-350", "A3 600-900"}));
    QStringList b;
    for (const Segment& s : page_->segments().value("b"))
        b << s.title;
    QCOMPARE(b, QStringList{"B1"});  // the one that ended at the window start is not drawn
    QVERIFY(page_->segmentsOf(channels_[2]).isEmpty());

    // The clock moving on does not move the window.
    clock_->advance(9 * 3'600'000);
    runTask(page_->loadGuide());
    QCOMPARE(page_->windowStart(), kStart);
}

void TestLivePageState::infoFocusFollowsPansAndDrags()
{
    importNow(kGuide);
    page_->setChannels(channels_);
    QVERIFY(test::waitUntil([&] { return !page_->segments().isEmpty(); }));
    page_->onFocusRow(channels_[0], 0);
    QCOMPARE(page_->rememberedRow(), 0);
    QCOMPARE(page_->infoFocus().programme->title, QStringLiteral("A1"));  // on now at 20:47

    page_->pan(+1);  // 150 px: the probe is 50 minutes after the start
    QCOMPARE(page_->targetOffset(), 150.0);
    QCOMPARE(page_->shownOffset(), 150.0);
    QCOMPARE(page_->infoFocus().programme->title, QStringLiteral("A2"));

    page_->pan(-1);
    QCOMPARE(page_->infoFocus().programme->title, QStringLiteral("A1"));

    // A drag moves both offsets; the panel follows when the drag ends.
    page_->drag(-550);  // 550 px: probe at 110 + 20 = 130 minutes
    QCOMPARE(page_->targetOffset(), 550.0);
    QCOMPARE(page_->infoFocus().programme->title, QStringLiteral("A1"));
    page_->dragEnd();
    QCOMPARE(page_->infoFocus().programme->title, QStringLiteral("A3"));

    // A channel without guide id has nothing to show, and nothing now.
    page_->onFocusRow(channels_[2], 2);
    QVERIFY(!page_->infoFocus().programme);
    QVERIFY(!page_->nowOf(channels_[2]));
    QCOMPARE(page_->nowOf(channels_[1])->title, QStringLiteral("B1"));
}

void TestLivePageState::newListsFromTheShell()
{
    page_->setChannels(channels_);
    page_->onFocusRow(channels_[2], 2);
    QSignalSpy resets(page_.get(), &LiveTvController::rememberedRowReset);

    // The same list again: nothing happens.
    page_->setChannels(channels_);
    QCOMPARE(resets.count(), 0);

    // Same length and first id: the row stays; the info focus takes the new entry.
    QList<LibraryChannel> renamed = channels_;
    renamed[2].name = QStringLiteral("Renamed");
    renamed.detach();
    page_->setChannels(renamed);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(page_->rememberedRow(), 2);
    QCOMPARE(page_->infoFocus().channel->name, QStringLiteral("Renamed"));

    // Extended by the shell: back to row 0.
    QList<LibraryChannel> longer = renamed;
    longer.append(liveEntry("5", "b"));
    page_->setChannels(longer);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(page_->rememberedRow(), 0);
    QVERIFY(!page_->rememberedChannelId());
    QCOMPARE(page_->enterGuideTarget()->channelId, QStringLiteral("1"));

    page_->setChannels({});
    QVERIFY(!page_->enterGuideTarget());
}

void TestLivePageState::staleGuideUpdatesOnceAndBusyBlocksASecond()
{
    test::HttpTestResponse guide = test::HttpTestResponse::text(gzip(guideXml(kGuide)), "application/gzip");
    guide.delayBeforeHeadersMs = 300;
    server_->route("/guide.xml.gz", guide);
    page_->setChannels(channels_);

    auto first = page_->ensureGuide();
    QVERIFY(test::waitUntil([&] { return page_->guideBusy(); }));
    runTask(page_->ensureGuide());  // returns at once while the update runs
    QVERIFY(page_->guideBusy());
    runTask(std::move(first));
    QVERIFY(!page_->guideBusy());
    QCOMPARE(server_->requests().size(), 1);
    QCOMPARE(page_->guideStatus(), QStringLiteral("6 programmes fetched, 3 channels with a guide id"));
    // The window was loaded again after the update.
    QCOMPARE(page_->segments().value("a").size(), 4);
    QVERIFY(QDir(files_->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // Now fresh: no second download.
    runTask(page_->ensureGuide());
    QCOMPARE(server_->requests().size(), 1);
    // Forced: one more.
    runTask(page_->ensureGuide(true));
    QCOMPARE(server_->requests().size(), 2);
}

void TestLivePageState::freshGuideIsLeftAlone()
{
    importNow(kGuide);  // imported now; the stored guide ends 7 h from now
    runTask(page_->ensureGuide());
    QCOMPARE(server_->requests().size(), 0);
    QVERIFY(!page_->hasGuideStatus());
    // Two hours later the guide still reaches past now + 3 h.
    clock_->advance(2 * 3'600'000);
    runTask(page_->ensureGuide());
    QCOMPARE(server_->requests().size(), 0);
    // Three hours more and it ends within 3 h (at 04:30, now 01:47): update.
    server_->route("/guide.xml.gz", test::HttpTestResponse::text(gzip(guideXml(kGuide))));
    clock_->advance(3 * 3'600'000);
    runTask(page_->ensureGuide());
    QCOMPARE(server_->requests().size(), 1);
}

void TestLivePageState::failureTextCarriesNoAddress_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << 404 << QByteArray() << "HttpError(bad_status, 404)";
    QTest::newRow("not a guide") << 200 << QByteArray("<html>secret</html>") << "IptvException(empty_epg)";
}

void TestLivePageState::failureTextCarriesNoAddress()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    test::HttpTestResponse r = test::HttpTestResponse::text(body);
    r.status = status;
    server_->route("/guide.xml.gz", r);
    page_->setChannels(channels_);
    runTask(page_->ensureGuide());
    QVERIFY(!page_->guideBusy());
    const QString got = page_->guideStatus();
    QVERIFY2(!got.contains(QLatin1String("secret")) && !got.contains(QLatin1String("127.0.0.1")), qPrintable(got));
    QTEST(got, "text");
}

void TestLivePageState::noGuideAddress()
{
    page_.reset();
    library_.reset();
    library_ = std::make_unique<test::LibraryFixture>(clock_);
    library_->insert(test::makeSource(QStringLiteral("src")), channels_);  // no guide address
    page_ = std::make_unique<LiveTvController>(library_->store(), clock_);
    runTask(page_->ensureGuide());
    QCOMPARE(page_->guideStatus(), QStringLiteral("no guide address in the playlist"));
    QCOMPARE(server_->requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestLivePageState)
#include "tst_live_page_state.moc"
