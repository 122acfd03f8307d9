// Work nobody waits for: a failure is logged by its code only and never ends the program; a race
// against a time limit gives the value, nothing, or the task's own failure.
#include "cloud/background.h"
#include "cloud/cloud_client.h"
#include "cloud_fakes.h"
#include "support/test_env.h"

#include <QTest>

#include <stdexcept>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Fails after the delay of `ms` has passed, with a message that holds a secret.
QCoro::Task<> failLater(std::function<QCoro::Task<>(qint64)> wait, qint64 ms, bool coded)
{
    co_await wait(ms);
    if (coded)
        throw CloudException(QStringLiteral("unauthorized"));
    throw std::runtime_error("Bearer tok-secret-42 refused at https://user:pw@host/");
}

QCoro::Task<int> valueLater(std::function<QCoro::Task<>(qint64)> wait, qint64 ms, int value)
{
    co_await wait(ms);
    co_return value;
}

QCoro::Task<int> failingValueLater(std::function<QCoro::Task<>(qint64)> wait, qint64 ms)
{
    co_await wait(ms);
    throw CloudException(QStringLiteral("network"));
    co_return 0;
}

bool logged(const QString& line) { return LogCatcher::lines().contains(line); }

}  // namespace

class TestCloudBackground : public QObject {
    Q_OBJECT

private slots:
    void unobservedFailuresAreLoggedByCode_data();
    void unobservedFailuresAreLoggedByCode();
    void firstOrNone();
};

void TestCloudBackground::unobservedFailuresAreLoggedByCode_data()
{
    QTest::addColumn<bool>("coded");
    QTest::addColumn<QString>("line");
    QTest::newRow("cloud failure") << true << "cloud: data sync failed (unauthorized)";
    QTest::newRow("other failure") << false << "cloud: data sync failed (unknown)";
}

void TestCloudBackground::unobservedFailuresAreLoggedByCode()
{
    QFETCH(bool, coded);
    QFETCH(QString, line);
    LogCatcher catcher;
    FakeDelay delay;
    runInBackground(failLater(delay.fn(), 10, coded), "data sync");
    QVERIFY(!logged(line));
    QVERIFY(delay.release(10));  // fails here, outside any awaiting caller
    QVERIFY(logged(line));
    LogCatcher::verifyNoneHolds({"tok-secret-42", "user:pw", "https://"});
}

void TestCloudBackground::firstOrNone()
{
    LogCatcher catcher;
    FakeDelay delay;

    // The task first: its value.
    {
        std::optional<std::optional<int>> out;
        auto race = [&]() -> QCoro::Task<> {
            out = co_await nuvaro::firstOrNone(valueLater(delay.fn(), 1, 7), delay.fn()(100), "race");
        };
        runInBackground(race(), "race");
        QVERIFY(delay.release(1));
        QVERIFY(out.has_value());
        QCOMPARE(*out, std::optional<int>(7));
        QVERIFY(delay.release(100));  // the limit ends later without effect
        QCOMPARE(*out, std::optional<int>(7));
    }
    // The limit first: nothing, and the task's late failure goes to the log.
    {
        std::optional<std::optional<int>> out;
        auto race = [&]() -> QCoro::Task<> {
            out = co_await nuvaro::firstOrNone(failingValueLater(delay.fn(), 2), delay.fn()(100), "late command");
        };
        runInBackground(race(), "race");
        QVERIFY(delay.release(100));
        QVERIFY(out.has_value());
        QCOMPARE(*out, std::optional<int>());
        QVERIFY(!logged("cloud: late command failed (network)"));
        QVERIFY(delay.release(2));
        QVERIFY(logged("cloud: late command failed (network)"));
    }
    // The task's failure first: it reaches the caller.
    {
        QString caught;
        auto race = [&]() -> QCoro::Task<> {
            try {
                co_await nuvaro::firstOrNone(failingValueLater(delay.fn(), 3), delay.fn()(100), "race");
            } catch (const CloudException& e) {
                caught = e.code();
            }
        };
        runInBackground(race(), "race");
        QVERIFY(delay.release(3));
        QCOMPARE(caught, QStringLiteral("network"));
        QVERIFY(delay.release(100));
    }
    QVERIFY(!logged("cloud: race failed (network)"));
}

QTEST_GUILESS_MAIN(TestCloudBackground)
#include "tst_cloud_background.moc"
