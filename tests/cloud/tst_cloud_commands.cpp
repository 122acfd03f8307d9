// The command poller against the fake cloud service: commands carried out one after another
// and acknowledged, the back-off of failed polls, stopping, and a revoked or refused device.

#include "cloud/cloud_client.h"
#include "cloud/command_poller.h"
#include "cloud_fakes.h"
#include "support/fake_cloud_service.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

const QString kToken = QStringLiteral("tok-commands");

Json command(const char* id, const char* name)
{
    return Json{{"id", id}, {"command", name}, {"payload", Json::object()}};
}

QCoro::Task<> runAndMark(CommandPoller& poller, bool& ended)
{
    co_await poller.run();
    ended = true;
}

struct Setup {
    FakeCloudService cloud;
    std::shared_ptr<CloudClient> client;
    FakeDelay delay;
    QStringList handled;
    int revoked = 0;
    int forbidden = 0;
    std::unique_ptr<CommandPoller> poller;
    bool ended = false;

    // answer: the handler's answer by command name ("fail" throws).
    explicit Setup(std::function<bool(const RemoteCommand&)> answer = {})
    {
        cloud.addDevice(kToken, QStringLiteral("dev"));
        client = std::make_shared<CloudClient>(cloud.baseAddress());
        auto handler = [this, answer](RemoteCommand c) -> QCoro::Task<bool> { return handle(this, answer, c); };
        poller = std::make_unique<CommandPoller>(client, kToken, handler, [this] { ++revoked; },
                                                 [this] { ++forbidden; }, CommandPoller::kPauseMs, delay.fn());
    }
    static QCoro::Task<bool> handle(Setup* s, std::function<bool(const RemoteCommand&)> answer, RemoteCommand c)
    {
        s->handled << c.id;
        co_await nuvaro::delay(1);
        if (c.command == QLatin1String("fail"))
            throw CodedError(QStringLiteral("handler_failed"));
        co_return answer ? answer(c) : true;
    }
    void start() { runAndMark(*poller, ended); }
};

}  // namespace

class TestCloudCommands : public QObject {
    Q_OBJECT
private slots:
    void carriedOutInOrderAndAcknowledged();
    void backOffDoublesAndResetsAfterASuccess();
    void stopDuringALongPollEndsAtOnce();
    void refusedDevice_data();
    void refusedDevice();
    void secondRunWhileRunningReturns();
};

void TestCloudCommands::carriedOutInOrderAndAcknowledged()
{
    Setup s([](const RemoteCommand& c) { return c.command != QLatin1String("pause"); });
    s.cloud.queueCommand(command("c1", "play"));
    s.cloud.queueCommand(command("c2", "pause"));
    s.cloud.queueCommand(command("c3", "fail"));
    s.cloud.queueCommand(command("c4", "next"));
    s.start();
    QVERIFY(waitUntil([&] { return s.cloud.commandAcks().size() == 4; }));
    QCOMPARE(s.handled, (QStringList{"c1", "c2", "c3", "c4"}));
    const QList<std::pair<QString, QString>> expected = {
        {"c1", "acked"}, {"c2", "failed"}, {"c3", "failed"}, {"c4", "acked"}};
    QCOMPARE(s.cloud.commandAcks(), expected);

    // After the batch, the 1 s pause, then the next poll; its token travels in the header only.
    QVERIFY(waitUntil([&] { return s.delay.waiting(1000) == 1; }));
    QCOMPARE(s.delay.asked(), QList<qint64>{1000});
    QCOMPARE(s.cloud.requestCount("send-command", "poll"), 1);
    s.cloud.setLongPollMs(0);
    QVERIFY(s.delay.release(1000));
    QVERIFY(waitUntil([&] { return s.cloud.requestCount("send-command", "poll") == 2 && s.delay.waiting(1000) == 1; }));
    const FakeCloudService::Call poll = s.cloud.calls().last();
    QCOMPARE(poll.authorization, "Bearer " + kToken.toUtf8());
    QCOMPARE(QByteArray::fromStdString(poll.body.dump()), QByteArray(R"({"action":"poll","wait_ms":20000})"));

    // A stop during the pause ends the loop when the pause is over, without another poll.
    s.poller->stop();
    QVERIFY(s.delay.release(1000));
    QVERIFY(waitUntil([&] { return s.ended; }));
    QCOMPARE(s.cloud.requestCount("send-command", "poll"), 2);
}

void TestCloudCommands::backOffDoublesAndResetsAfterASuccess()
{
    Setup s;
    s.cloud.setLongPollMs(0);
    HttpTestResponse dropped = HttpTestResponse::text(R"({"commands":[]})", "application/json");
    dropped.dropAfterBytes = 3;  // the connection ends inside the body: a network failure
    s.cloud.failNext("send-command:poll", 503);
    s.cloud.replyNext("send-command:poll", dropped);
    s.cloud.failNext("send-command:poll", 500, "queue_full");
    s.start();

    // 1, 2 and 4 s after the first, second and third failure in a row.
    for (qint64 wait : {1000, 2000, 4000}) {
        QVERIFY2(waitUntil([&] { return s.delay.waiting(wait) == 1; }), qPrintable(QString::number(wait)));
        QVERIFY(s.delay.release(wait));
    }
    // Then a success: the ordinary pause; a failure after it waits 1 s again.
    QVERIFY(waitUntil([&] { return s.delay.waiting(1000) == 1; }));
    s.cloud.failNext("send-command:poll", 429, "rate_limited");
    QVERIFY(s.delay.release(1000));
    QVERIFY(waitUntil([&] { return s.delay.asked().size() == 5; }));
    QCOMPARE(s.delay.asked(), (QList<qint64>{1000, 2000, 4000, 1000, 1000}));
    QCOMPARE(s.cloud.requestCount("send-command", "poll"), 5);
    QCOMPARE(s.revoked + s.forbidden, 0);
    QVERIFY(s.poller->isRunning());

    QCOMPARE(CommandPoller::backOffMs(5), 16'000);
    QCOMPARE(CommandPoller::backOffMs(6), 32'000);
    QCOMPARE(CommandPoller::backOffMs(40), 32'000);
    s.poller->stop();
}

void TestCloudCommands::stopDuringALongPollEndsAtOnce()
{
    Setup s;
    s.start();
    QVERIFY(waitUntil([&] { return s.cloud.waitingPolls() == 1; }));
    QElapsedTimer t;
    t.start();
    s.poller->stop();
    QVERIFY(waitUntil([&] { return s.ended; }, 2000));
    QVERIFY(t.elapsed() < 1500);
    QVERIFY(s.delay.asked().isEmpty());  // no back-off, no pause
    QVERIFY(!s.poller->isRunning());
    QVERIFY(s.handled.isEmpty());

    // Destroying a running poller cancels its poll the same way.
    Setup d;
    d.start();
    QVERIFY(waitUntil([&] { return d.cloud.waitingPolls() == 1; }));
    d.poller.reset();
    QVERIFY(waitUntil([&] { return d.ended; }, 2000));
}

void TestCloudCommands::refusedDevice_data()
{
    QTest::addColumn<QString>("where");  // "poll" or "ack"
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("revoked");
    QTest::addColumn<int>("forbidden");
    QTest::addColumn<bool>("running");

    QTest::newRow("poll unauthorized") << "poll" << "unauthorized" << 1 << 0 << false;
    QTest::newRow("poll forbidden") << "poll" << "forbidden" << 0 << 1 << true;
    QTest::newRow("ack unauthorized") << "ack" << "unauthorized" << 1 << 0 << false;
    QTest::newRow("ack forbidden") << "ack" << "forbidden" << 0 << 1 << true;
    QTest::newRow("ack other failure") << "ack" << "not_found" << 0 << 0 << true;
}

void TestCloudCommands::refusedDevice()
{
    QFETCH(QString, where);
    QFETCH(QString, code);
    QFETCH(int, revoked);
    QFETCH(int, forbidden);
    QFETCH(bool, running);

    Setup s;
    s.cloud.queueCommand(command("c1", "play"));
    s.cloud.queueCommand(command("c2", "play"));
    const int status = code == "unauthorized" ? 401 : code == "forbidden" ? 403 : 404;
    s.cloud.failNext("send-command:" + where, status, code);
    s.start();
    QVERIFY(waitUntil([&] { return s.revoked + s.forbidden > 0 || s.ended || s.delay.waiting() > 0; }));
    QTest::qWait(50);
    QCOMPARE(s.revoked, revoked);
    QCOMPARE(s.forbidden, forbidden);
    QCOMPARE(s.poller->isRunning(), running);
    QCOMPARE(s.ended, !running);
    if (where == "ack") {
        // A refused acknowledgement ends the batch; any other failure lets the next command follow.
        QCOMPARE(s.handled, code == "not_found" ? QStringList({"c1", "c2"}) : QStringList{"c1"});
    }
    if (forbidden)
        QCOMPARE(s.delay.asked(), QList<qint64>{1000});  // a refused device backs off and keeps polling
    if (!running)
        QVERIFY(s.delay.asked().isEmpty());
    s.poller->stop();
}

void TestCloudCommands::secondRunWhileRunningReturns()
{
    Setup s;
    s.start();
    QVERIFY(waitUntil([&] { return s.cloud.waitingPolls() == 1; }));
    bool second = false;
    runAndMark(*s.poller, second);
    QVERIFY(second);  // completed at once
    QTest::qWait(50);
    QCOMPARE(s.cloud.requestCount("send-command", "poll"), 1);

    // Stopped and started again: the old loop does not come back to life beside the new one.
    s.poller->stop();
    QVERIFY(waitUntil([&] { return s.ended; }));
    s.cloud.setLongPollMs(0);
    bool again = false;
    runAndMark(*s.poller, again);
    QVERIFY(waitUntil([&] { return s.delay.waiting(1000) == 1; }));
    QCOMPARE(s.cloud.requestCount("send-command", "poll"), 2);
    s.poller->stop();
    QVERIFY(s.delay.release(1000));
    QVERIFY(waitUntil([&] { return again; }));
}

QTEST_GUILESS_MAIN(TestCloudCommands)
#include "tst_cloud_commands.moc"
