/*
 * Sends command names and JSON payloads to RemoteControl::handle() and checks both its answer and
 * which handler ran. The object is one shared instance with assignable handler slots, so cleanup()
 * empties them after every data row. Otherwise a row that expects empty slots would find the
 * handlers of an earlier row, which refer to a log string that no longer exists.
 */
#include "base/async.h"
#include "cloud/remote_control.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;

class TestRemoteControl : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RemoteControl::instance().clear(); }
    void handle_data();
    void handle();
    void clearEmptiesEverySlot();
};

void TestRemoteControl::handle_data()
{
    QTest::addColumn<bool>("slotsFilled");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("payload");  // JSON, empty for none
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("ran");      // which handler ran, with its argument

    // Each command is tried with an empty and a filled slot. The handler logs its own name, so a
    // command wired to the wrong slot fails as well.
    for (const char* c : {"play", "pause", "stop", "next", "previous"}) {
        QTest::addRow("%s empty", c) << false << c << "" << false << "";
        QTest::addRow("%s set", c) << true << c << "" << true << c;
    }
    QTest::newRow("volume empty slot") << false << "set_volume" << R"({"volume":0.5})" << false << "";
    // Both ends of the range 0 to 1 are accepted; values outside it are refused, not clamped, and
    // the handler does not run.
    QTest::newRow("volume 0") << true << "set_volume" << R"({"volume":0})" << true << "volume:0";
    QTest::newRow("volume 1") << true << "set_volume" << R"({"volume":1})" << true << "volume:1";
    QTest::newRow("volume 0.25") << true << "set_volume" << R"({"volume":0.25})" << true << "volume:0.25";
    QTest::newRow("volume 1.5") << true << "set_volume" << R"({"volume":1.5})" << false << "";
    QTest::newRow("volume negative") << true << "set_volume" << R"({"volume":-0.1})" << false << "";
    QTest::newRow("volume as text") << true << "set_volume" << R"({"volume":"0.5"})" << false << "";
    QTest::newRow("volume missing") << true << "set_volume" << R"({"level":0.5})" << false << "";
    QTest::newRow("volume no payload") << true << "set_volume" << "" << false << "";
    QTest::newRow("unknown") << true << "rewind" << "" << false << "";
    QTest::newRow("case matters") << true << "Play" << "" << false << "";
}

void TestRemoteControl::handle()
{
    QFETCH(bool, slotsFilled);
    QFETCH(QString, command);
    QFETCH(QString, payload);
    QFETCH(bool, answer);
    QFETCH(QString, ran);

    auto& rc = RemoteControl::instance();
    QString log;
    if (slotsFilled) {
        // The coroutine reads its captures through the closure, so the closure kept in the slot
        // has to live until the task ends.
        auto action = [&log](const char* name) {
            return [&log, name]() -> QCoro::Task<> {
                // Because the log is written late, it matches only if handle() waits for the
                // handler before it answers.
                co_await delay(1);  // completes asynchronously
                log = QString::fromLatin1(name);
            };
        };
        rc.play = action("play");
        rc.pause = action("pause");
        rc.stop = action("stop");
        rc.next = action("next");
        rc.previous = action("previous");
        rc.volume = [&log](double level) -> QCoro::Task<> {
            log = QStringLiteral("volume:") + QString::number(level);
            co_return;
        };
    }
    // An empty payload column becomes no payload at all, not an empty JSON value.
    std::optional<Json> body;
    if (!payload.isEmpty())
        body = parseJson(payload.toUtf8());
    QCOMPARE(test::runTask(rc.handle(command, body)), answer);
    QCOMPARE(log, ran);
}

void TestRemoteControl::clearEmptiesEverySlot()
{
    auto& rc = RemoteControl::instance();
    QCOMPARE(&rc, &RemoteControl::instance());
    rc.play = []() -> QCoro::Task<> { co_return; };
    rc.volume = [](double) -> QCoro::Task<> { co_return; };
    rc.clear();
    QVERIFY(!rc.play && !rc.pause && !rc.stop && !rc.next && !rc.previous && !rc.volume);
    QVERIFY(!test::runTask(rc.handle(QStringLiteral("play"))));
}

QTEST_GUILESS_MAIN(TestRemoteControl)
#include "tst_remote_control.moc"
