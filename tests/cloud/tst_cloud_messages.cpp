/*
 * Drives the message poller and the message board without real waiting. FakeDelay stands in for
 * both the poll interval and the display timer, so a test decides when a wait ends and can read
 * how long it was meant to be. FakeMessages plays the service: poll answers go through the poller
 * to the board, and "shown" and "closed" acknowledgements come back. Most steps wait until the
 * poller is parked in its next delay, since the poll and its "shown" acknowledgement are then
 * finished. A test ends with stop() and one last release, because a parked loop notices the stop
 * only when its wait is over. The last test swaps FakeMessages for the real client and a fake
 * server.
 */
#include "base/async.h"
#include "base/errors.h"
#include "cloud/cloud_client.h"
#include "cloud/device_message.h"
#include "cloud/message_board.h"
#include "cloud/message_poller.h"
#include "support/fake_cloud_service.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QTest>
#include <coroutine>
#include <deque>

using namespace nuvaro;
using nuvaro::test::runTask;
using nuvaro::test::waitUntil;

namespace {

// A delay that ends only when the test lets it; it records every wait asked for.
class FakeDelay {
public:
    // Entries stay after their wait has ended, so the size counts every wait so far, while
    // waiting() counts the open ones.
    QList<qint64> asked;

    std::function<QCoro::Task<>(qint64)> fn()
    {
        // The captured pointer is used before the suspension only. Once resumed, the body touches
        // neither the closure nor the FakeDelay, so the function object may be gone by then.
        return [this](qint64 ms) -> QCoro::Task<> {
            asked << ms;
            co_await Awaiter{this};
        };
    }
    int waiting() const { return int(waiters_.size()); }
    void releaseOne()
    {
        // On an empty queue QVERIFY marks the test as failed and returns from this function, not
        // from the test that called it.
        QVERIFY(!waiters_.empty());
        auto h = waiters_.front();
        // Taken out before resume(), which runs the waiting code at once, on this stack. That code
        // may queue its next wait here or lead to a look at waiting(), and the finished wait must
        // not be counted then.
        waiters_.pop_front();
        h.resume();
    }

private:
    struct Awaiter {
        FakeDelay* owner;
        // Never ready, so even a wait of 0 ms suspends until it is released.
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->waiters_.push_back(h); }
        void await_resume() const {}
    };
    // The handles are not owned: nothing here destroys a coroutine, and one that is never released
    // stays suspended.
    std::deque<std::coroutine_handle<>> waiters_;
};

// The service side of the poller: scripted poll answers, and every call made.
struct FakeMessages {
    // Each poll takes the next answer (the last one repeats); an empty code is a success.
    struct Answer {
        QList<DeviceMessage> messages;
        QString failure;
    };
    // Must not be empty, since poll reads the entry at size - 1 when the script runs out. The
    // default is one successful poll without messages.
    QList<Answer> answers{Answer{}};
    int polled = 0;
    QStringList acks;  // "<id>:<event>"
    QString ackFailure;
    QString tokenSeen;

    MessageCalls calls()
    {
        MessageCalls c;
        c.poll = [this](QString token) -> QCoro::Task<QList<DeviceMessage>> {
            tokenSeen = token;
            // With two answers, polls 1, 2, 3 and 4 take entries 0, 1, 1 and 1. The copy keeps the
            // answer fixed if a test changes the script during the delay below.
            const Answer a = answers.at(std::min<qsizetype>(polled, answers.size() - 1));
            // Counted before the answer is given, so a higher count alone does not mean that the
            // poller has handled the messages.
            ++polled;
            co_await delay(1);
            if (!a.failure.isEmpty())
                throw CodedError(a.failure);
            co_return a.messages;
        };
        c.ack = [this](QString, QString id, QString event) -> QCoro::Task<> {
            co_await delay(1);
            // Recorded before the failure is thrown, so acks holds attempts, failed ones too.
            // ackFailure is read after the delay and so also hits an acknowledgement already on
            // its way.
            acks << id + QLatin1Char(':') + event;
            if (!ackFailure.isEmpty())
                throw CodedError(ackFailure);
        };
        return c;
    }
};

// 0 seconds by default: the board then starts no timer, and the message stays until close() is
// called.
DeviceMessage msg(const char* id, int seconds = 0)
{
    return DeviceMessage{QString::fromLatin1(id), QStringLiteral("Hello ") + QString::fromLatin1(id), seconds};
}

}  // namespace

class TestCloudMessages : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void boardShowsOneAtATimeAndNeverTheSameIdTwice();
    void timerCloseActsLikeAUserClose();
    void twoMessagesInOnePollAreShownOneAfterTheOther();
    void failuresLengthenTheWaitUpTo120s();
    void stopEndsTheLoopAndLeavesClosingUnacknowledged();
    void failedClosingAckIsLoggedWithoutTheToken();
    void againstTheFakeService();
};

void TestCloudMessages::parse_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("seconds");

    // Expected seconds in this table are 0, 60 or 120; a value that is missing or not usable gives
    // 60 and does not cost the message. The body and seconds columns of refused rows are not
    // compared.
    QTest::newRow("30 becomes 60") << R"({"id":"m","body":"Hi","display_seconds":30})" << true << "Hi" << 60;
    QTest::newRow("60 as text becomes 60") << R"({"id":"m","body":"Hi","display_seconds":"60"})" << true << "Hi" << 60;
    // This row shows that text is not read as a number: if it were, the result would be 0. The row
    // with "60" could not tell the two apart.
    QTest::newRow("0 as text becomes 60") << R"({"id":"m","body":"Hi","display_seconds":"0"})" << true << "Hi" << 60;
    QTest::newRow("120.9 becomes 120") << R"({"id":"m","body":"Hi","display_seconds":120.9})" << true << "Hi" << 120;
    QTest::newRow("0 stays") << R"({"id":"m","body":"Hi","display_seconds":0})" << true << "Hi" << 0;
    // The fraction is cut off before the value is judged, so 0.7 counts as the permitted 0 and
    // 120.9 above as 120.
    QTest::newRow("0.7 is 0") << R"({"id":"m","body":"Hi","display_seconds":0.7})" << true << "Hi" << 0;
    QTest::newRow("120") << R"({"id":"m","body":"Hi","display_seconds":120})" << true << "Hi" << 120;
    QTest::newRow("huge") << R"({"id":"m","body":"Hi","display_seconds":1e300})" << true << "Hi" << 60;
    QTest::newRow("true is no number") << R"({"id":"m","body":"Hi","display_seconds":true})" << true << "Hi" << 60;
    QTest::newRow("absent") << R"({"id":"m","body":"Hi"})" << true << "Hi" << 60;
    // In the raw string \n is a JSON escape, so the parsed body ends in a real newline. Only the
    // test for a blank body looks past spaces; the body itself is not trimmed.
    QTest::newRow("spaces kept") << R"({"id":"m","body":"  Hi there \n"})" << true << "  Hi there \n" << 60;
    QTest::newRow("blank body") << R"({"id":"m","body":" \t\n "})" << false << "" << 0;
    QTest::newRow("empty body") << R"({"id":"m","body":""})" << false << "" << 0;
    QTest::newRow("numeric id") << R"({"id":7,"body":"Hi"})" << false << "" << 0;
    QTest::newRow("no body") << R"({"id":"m"})" << false << "" << 0;
    QTest::newRow("not an object") << R"(["m","Hi"])" << false << "" << 0;
}

void TestCloudMessages::parse()
{
    QFETCH(QString, json);
    QFETCH(bool, accepted);
    QFETCH(QString, body);
    QFETCH(int, seconds);
    const auto value = parseJson(json.toUtf8());
    // Every row is valid JSON, so a refusal below comes from DeviceMessage::parse and not from the
    // JSON reader.
    QVERIFY(value);
    const auto m = DeviceMessage::parse(*value);
    QCOMPARE(m.has_value(), accepted);
    if (m) {
        QCOMPARE(m->id, QStringLiteral("m"));
        QCOMPARE(m->body, body);
        QCOMPARE(m->displaySeconds, seconds);
    }
}

void TestCloudMessages::boardShowsOneAtATimeAndNeverTheSameIdTwice()
{
    FakeDelay timers;
    MessageBoard board(nullptr, timers.fn());
    QSignalSpy changed(&board, &MessageBoard::changed);
    QList<QString> closed;
    // Just the address matters: it is the key under which the callback is set, looked up and
    // cleared.
    int owner = 0;
    board.setClosedCallback(&owner, [&](const DeviceMessage& m) { closed << m.id; });

    QVERIFY(board.offer(msg("a")));
    QCOMPARE(board.body(), QStringLiteral("Hello a"));
    QVERIFY(!board.offer(msg("b")));  // one is shown
    QCOMPARE(timers.waiting(), 0);    // 0 seconds: stays until closed
    board.close();
    QVERIFY(!board.shown());
    QCOMPARE(closed, QList<QString>{QStringLiteral("a")});
    board.close();  // nothing shown: nothing happens
    QCOMPARE(closed.size(), 1);

    QVERIFY(!board.offer(msg("a")));  // shown earlier in this run
    // The refusal of "b" above did not mark it as seen. An id is used up by being shown, not by
    // being offered.
    QVERIFY(board.offer(msg("b")));
    // Refused offers and the close() with nothing shown send no signal.
    QCOMPARE(changed.count(), 3);  // offered a, closed a, offered b

    // Another owner's clear leaves the callback in place.
    int other = 0;
    board.clearClosedCallback(&other);
    QVERIFY(board.hasClosedCallback(&owner));
}

void TestCloudMessages::timerCloseActsLikeAUserClose()
{
    FakeDelay timers;
    FakeDelay polls;
    MessageBoard board(nullptr, timers.fn());
    FakeMessages service;
    // Each inner pair is an answer: its messages, then its failure code. The second answer is an
    // empty success, which all later polls repeat.
    service.answers = {{{msg("t", 60)}, {}}, {{}, {}}};
    MessagePoller poller(service.calls(), QStringLiteral("token-1"), board, polls.fn());
    auto loop = poller.run();

    QVERIFY(waitUntil([&] { return polls.waiting() == 1; }));
    QCOMPARE(service.tokenSeen, QStringLiteral("token-1"));
    QVERIFY(board.shown());
    QCOMPARE(timers.asked, QList<qint64>{60'000});
    QCOMPARE(service.acks, QStringList{QStringLiteral("t:shown")});

    timers.releaseOne();  // the display time is over
    // No waiting needed: releaseOne() runs the timer's continuation, and with it the close, before
    // it returns. The acknowledgement takes a delay of its own, hence the waitUntil below.
    QVERIFY(!board.shown());
    QVERIFY(waitUntil([&] { return service.acks.size() == 2; }));
    QCOMPARE(service.acks.last(), QStringLiteral("t:closed"));

    // A timer of a message closed by the user earlier does not close the next one.
    FakeDelay timers2;
    MessageBoard board2(nullptr, timers2.fn());
    QVERIFY(board2.offer(msg("x", 120)));
    board2.close();
    QVERIFY(board2.offer(msg("y", 0)));
    // The wait released here belongs to "x". It stayed queued after the close, and "y" with 0
    // seconds started none, so the board has to tell that the timer is not for the message now
    // shown.
    timers2.releaseOne();
    QVERIFY(board2.shown());
    QCOMPARE(board2.messageId(), QStringLiteral("y"));

    poller.stop();
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
}

void TestCloudMessages::twoMessagesInOnePollAreShownOneAfterTheOther()
{
    FakeDelay polls;
    MessageBoard board;
    FakeMessages service;
    service.answers = {{{msg("1"), msg("2")}, {}}};  // the service keeps sending both
    MessagePoller poller(service.calls(), QStringLiteral("tok"), board, polls.fn());
    auto loop = poller.run();

    QVERIFY(waitUntil([&] { return polls.waiting() == 1; }));
    QCOMPARE(board.messageId(), QStringLiteral("1"));
    QCOMPARE(service.acks, QStringList{QStringLiteral("1:shown")});

    polls.releaseOne();  // still shown: both are refused, nothing is acknowledged
    // The count makes sure that this is the wait after the second poll and not the first one
    // again.
    QVERIFY(waitUntil([&] { return polls.waiting() == 1 && service.polled == 2; }));
    QCOMPARE(service.acks.size(), 1);

    board.close();  // the user closes it
    QVERIFY(waitUntil([&] { return service.acks.size() == 2; }));
    QCOMPARE(service.acks.last(), QStringLiteral("1:closed"));

    polls.releaseOne();  // "1" was shown before and is refused; "2" comes now
    QVERIFY(waitUntil([&] { return polls.waiting() == 1 && service.polled == 3; }));
    QCOMPARE(board.messageId(), QStringLiteral("2"));
    QCOMPARE(service.acks, (QStringList{QStringLiteral("1:shown"), QStringLiteral("1:closed"), QStringLiteral("2:shown")}));

    board.close();
    polls.releaseOne();  // both were shown: nothing more, no second "shown"
    QVERIFY(waitUntil([&] { return polls.waiting() == 1 && service.polled == 4; }));
    QVERIFY(!board.shown());
    QCOMPARE(service.acks.count(QStringLiteral("1:shown")), 1);
    QCOMPARE(service.acks.count(QStringLiteral("2:shown")), 1);
    // Polls whose messages were all refused count as successes too, so the wait never grows.
    QVERIFY(polls.asked.count(15'000) == polls.asked.size());

    poller.stop();
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
}

void TestCloudMessages::failuresLengthenTheWaitUpTo120s()
{
    FakeDelay polls;
    MessageBoard board;
    FakeMessages service;
    const FakeMessages::Answer fail{{}, QStringLiteral("network")};
    // Four failures, one poll that brings a message, then empty successes.
    service.answers = {fail, fail, fail, fail, {{msg("ok")}, {}}, {{}, {}}};
    service.ackFailure = QStringLiteral("unavailable");  // the "shown" acknowledgement fails once
    MessagePoller poller(service.calls(), QStringLiteral("tok"), board, polls.fn());
    auto loop = poller.run();

    for (int i = 0; i < 6; ++i) {
        // In round i the poller is parked after poll i + 1: i = 0 after the first failure, i = 4
        // after the poll that brought "ok".
        QVERIFY(waitUntil([&] { return polls.waiting() == 1; }));
        // The sixth wait is left open, so that the release after stop() has something to end.
        if (i == 5)
            break;
        // The "shown" acknowledgement of "ok" has failed by now. Clearing the failure before the
        // release lets the sixth poll succeed in full.
        if (i == 4)
            service.ackFailure.clear();
        polls.releaseOne();
    }
    // 30, 60, 120, 120 after one to four failures; the poll whose acknowledgement failed counts as
    // one failure (30); a full success brings the wait back to 15 s.
    QCOMPARE(polls.asked, (QList<qint64>{30'000, 60'000, 120'000, 120'000, 30'000, 15'000}));
    QCOMPARE(board.messageId(), QStringLiteral("ok"));  // stays although its "shown" failed
    QCOMPARE(poller.failureCount(), 0);

    poller.stop();
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
}

void TestCloudMessages::stopEndsTheLoopAndLeavesClosingUnacknowledged()
{
    FakeDelay polls;
    MessageBoard board;
    FakeMessages service;
    service.answers = {{{msg("s")}, {}}};
    // On the heap so that the test can destroy the poller while its loop is still suspended.
    auto poller = std::make_unique<MessagePoller>(service.calls(), QStringLiteral("tok"), board, polls.fn());
    auto loop = poller->run();
    auto again = poller->run();  // only the first call runs
    QVERIFY(again.isReady());

    QVERIFY(waitUntil([&] { return polls.waiting() == 1; }));
    poller->stop();
    QVERIFY(!loop.isReady());  // ends after its current wait
    board.close();             // shown under a link that is gone: not acknowledged
    poller.reset();            // may go away while its loop waits
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
    // The released loop ended without another poll, although its poller was already destroyed. It
    // must therefore learn of the stop from something that outlives the poller.
    QCOMPARE(service.polled, 1);
    QCOMPARE(service.acks, QStringList{QStringLiteral("s:shown")});
}

namespace {
// A Qt message handler is a plain function pointer and can carry no state, so the captured text
// has to live outside the test.
QStringList capturedLog;
void capture(QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog << text; }
}  // namespace

void TestCloudMessages::failedClosingAckIsLoggedWithoutTheToken()
{
    FakeDelay polls;
    MessageBoard board;
    FakeMessages service;
    service.answers = {{{msg("c")}, {}}};
    const QString token = QStringLiteral("very-secret-device-token");
    MessagePoller poller(service.calls(), token, board, polls.fn());
    auto loop = poller.run();
    QVERIFY(waitUntil([&] { return polls.waiting() == 1; }));

    // Set after the "shown" acknowledgement has gone through, so the closing one is the first to
    // fail.
    service.ackFailure = QStringLiteral("network");
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    board.close();
    const bool logged = waitUntil([&] { return !capturedLog.isEmpty(); });
    // The old handler goes back before any QVERIFY: a failing check returns from the test at once
    // and would leave capture() installed for the tests after it.
    qInstallMessageHandler(previous);
    QVERIFY(logged);
    QVERIFY2(capturedLog.join(QLatin1Char('\n')).contains(QLatin1String("network")), qPrintable(capturedLog.join(QLatin1Char('\n'))));
    QVERIFY(!capturedLog.join(QLatin1Char('\n')).contains(token));

    poller.stop();
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
}

// The poller over the real client and the fake service's wire protocol.
void TestCloudMessages::againstTheFakeService()
{
    test::FakeCloudService cloud;
    cloud.addDevice(QStringLiteral("tok-9"), QStringLiteral("dev-9"));
    cloud.queueMessage(Json::parse(R"({"id":"m1","body":" First ","display_seconds":60})"));
    cloud.queueMessage(Json::parse(R"({"id":"bad","body":"   "})"));  // refused, skipped
    cloud.queueMessage(Json::parse(R"({"id":"m2","body":"Second","display_seconds":0})"));
    CloudClient client(cloud.baseAddress());

    FakeDelay timers;
    FakeDelay polls;
    MessageBoard board(nullptr, timers.fn());
    MessagePoller poller(messageCalls(client), QStringLiteral("tok-9"), board, polls.fn());
    auto loop = poller.run();

    using Acks = QList<std::pair<QString, QString>>;
    const auto ack = [](const char* id, const char* event) {
        return std::pair<QString, QString>(QString::fromLatin1(id), QString::fromLatin1(event));
    };
    QVERIFY(waitUntil([&] { return polls.waiting() == 1; }, 10'000));
    QCOMPARE(board.body(), QStringLiteral(" First "));
    QCOMPARE(cloud.messageAcks(), Acks{ack("m1", "shown")});
    // The refused message in the queue does not count as a failure, or the wait would be 30 s.
    QCOMPARE(polls.asked.last(), 15'000);

    timers.releaseOne();  // m1's 60 s are over
    QVERIFY(waitUntil([&] { return cloud.messageAcks().size() == 2; }, 10'000));
    QCOMPARE(cloud.messageAcks().last(), ack("m1", "closed"));

    // Three failed polls in a row: 30, 60, then 120 s.
    cloud.failNext(QStringLiteral("device-messages:poll"), 500, QStringLiteral("unavailable"), 3);
    for (int i = 0; i < 3; ++i) {
        polls.releaseOne();
        // One wait was recorded before the loop, so round i ends with i + 2 of them: 2, 3 and 4.
        // The size tells the new wait from the one just released.
        QVERIFY(waitUntil([&] { return polls.waiting() == 1 && polls.asked.size() == i + 2; }, 10'000));
    }
    // mid(1) leaves out the 15 s wait after the first, successful poll.
    QCOMPARE(polls.asked.mid(1), (QList<qint64>{30'000, 60'000, 120'000}));
    QVERIFY(!board.shown());

    // The next poll succeeds: m2 is shown, and the wait is back to 15 s.
    polls.releaseOne();
    // One wait from the start, three after failures and this one make 5.
    QVERIFY(waitUntil([&] { return polls.waiting() == 1 && polls.asked.size() == 5; }, 10'000));
    QCOMPARE(board.messageId(), QStringLiteral("m2"));
    QCOMPARE(polls.asked.last(), 15'000);
    QCOMPARE(cloud.messageAcks(), (Acks{ack("m1", "shown"), ack("m1", "closed"), ack("m2", "shown")}));
    // The token must go with each recorded call to this endpoint, failed polls included.
    for (const auto& call : cloud.calls())
        if (call.endpoint == QLatin1String("device-messages"))
            QCOMPARE(call.authorization, QByteArray("Bearer tok-9"));

    poller.stop();
    polls.releaseOne();
    QVERIFY(waitUntil([&] { return loop.isReady(); }));
}

// No GUI is needed, but the application object and its event loop are, for the short delays and
// the network calls.
QTEST_GUILESS_MAIN(TestCloudMessages)
#include "tst_cloud_messages.moc"
