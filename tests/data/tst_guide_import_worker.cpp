/*
 * Drives a GuideWorker by hand, with the test in the importer's role. The worker reads a guide on
 * its own thread and talks through two queues: messages arrive in the inbox, and answers go back
 * through a reply queue that the worker hands over as its first message. The order is strict:
 * reply queue, batches that each wait for an answer, then done or failed, and exited last.
 */
#include "data/guide_import_worker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMinute = 60'000;
const qint64 kNow = QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// Written without an offset, unlike most XMLTV times. The first test compares the starts with UTC
// values, so such a time must be read as UTC.
QByteArray stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

// Writes one-minute programmes back to back from kNow. The file name is fixed, so each call
// overwrites the previous guide.
QString writeGuide(const QTemporaryDir& dir, int programmes, const QByteArray& title = "T")
{
    QByteArray doc = "<tv>";
    for (int i = 0; i < programmes; ++i)
        doc += "<programme channel=\"c\" start=\"" + stamp(kNow + i * kMinute) + "\" stop=\"" + stamp(kNow + (i + 1) * kMinute)
               + "\"><title>" + title + "</title></programme>";
    QFile f(dir.filePath(QStringLiteral("g.xml")));
    f.open(QIODevice::WriteOnly);
    f.write(doc + "</tv>");
    return f.fileName();
}

GuideWorkerArgs argsFor(const QString& path, const std::shared_ptr<GuideInbox>& inbox)
{
    GuideWorkerArgs args;
    args.path = path;
    args.compression = int(XmltvCompression::none);
    // One day back and eight days ahead, in milliseconds. The longest guide here lasts 1200
    // minutes, so the window drops nothing.
    args.windowStart = kNow - 86'400'000;
    args.windowEnd = kNow + 691'200'000;
    args.inbox = inbox;
    return args;
}

// Takes the next message, waiting at most a second.
GuideWorkerMessage take(GuideInbox& inbox)
{
    std::optional<GuideWorkerMessage> m = inbox.pop(1000ms);
    // Ending the whole program keeps a silent worker from leaving the test without a message to go
    // on with.
    if (!m)
        qFatal("no message from the worker");
    return std::move(*m);
}

}  // namespace

class TestGuideImportWorker : public QObject {
    Q_OBJECT
private slots:
    void batchesAreAcknowledgedInLockStep();
    void endingWorkers_data();
    void endingWorkers();
    void oversizedProgrammeEndsTheWorker();

private:
    QTemporaryDir dir_;
};

void TestGuideImportWorker::batchesAreAcknowledgedInLockStep()
{
    auto inbox = std::make_shared<GuideInbox>();
    GuideWorker worker(argsFor(writeGuide(dir_, 1000), inbox));
    // std::get throws if the message is of another kind, so each take also checks the order of the
    // protocol.
    auto reply = std::get<std::shared_ptr<GuideReplyQueue>>(take(*inbox));
    for (int batch = 0; batch < 2; ++batch) {
        const auto rows = std::get<std::vector<GuideRow>>(take(*inbox));
        QCOMPARE(rows.size(), size_t(500));
        // The second batch starts 500 minutes after kNow, right behind the first, so no row is
        // lost or repeated between them.
        QCOMPARE(rows.front().start, kNow + batch * 500 * kMinute);
        // Nothing more comes until the batch is acknowledged.
        QVERIFY(!inbox->pop(150ms).has_value());
        reply->push(true);
    }
    // 1000 rows are exactly two batches, and done follows at once, without an empty third one.
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::done);
    QVERIFY(!worker.waitForExit(100ms));  // it waits for the importer's last word
    // After done, even a negative answer just lets the worker go: exited follows, not failed.
    reply->push(false);
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::exited);
    QVERIFY(worker.waitForExit(1000ms));
}

void TestGuideImportWorker::endingWorkers_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("answer false") << "false";
    QTest::newRow("close the reply queue") << "close";
    QTest::newRow("ask the thread to stop") << "stop";
}

void TestGuideImportWorker::endingWorkers()
{
    // A worker waiting for an acknowledgement ends promptly when the import is over.
    QFETCH(QString, how);
    auto inbox = std::make_shared<GuideInbox>();
    // 1200 programmes leave 700 unread after the first batch, so the worker is stopped in the
    // middle of its work.
    auto worker = std::make_unique<GuideWorker>(argsFor(writeGuide(dir_, 1200), inbox));
    auto reply = std::get<std::shared_ptr<GuideReplyQueue>>(take(*inbox));
    QVERIFY(std::holds_alternative<std::vector<GuideRow>>(take(*inbox)));
    QElapsedTimer timer;
    timer.start();
    if (how == QStringLiteral("false"))
        reply->push(false);
    else if (how == QStringLiteral("close"))
        reply->close();
    else
        worker->abandon();
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::failed);
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::exited);
    // The worker must wake as soon as it is told, not at the end of some waiting period.
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    if (how != QStringLiteral("stop"))
        QVERIFY(worker->waitForExit(1000ms));
}

void TestGuideImportWorker::oversizedProgrammeEndsTheWorker()
{
    auto inbox = std::make_shared<GuideInbox>();
    GuideWorkerArgs args = argsFor(writeGuide(dir_, 3, "toolong"), inbox);
    // "toolong" has seven characters, one over the limit. The first programme already breaks it,
    // so failed comes without any batch before it.
    args.limits.titleLength = 6;
    GuideWorker worker(std::move(args));
    QVERIFY(std::holds_alternative<std::shared_ptr<GuideReplyQueue>>(take(*inbox)));
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::failed);
    QCOMPARE(std::get<GuideSignal>(take(*inbox)), GuideSignal::exited);
    QVERIFY(worker.waitForExit(1000ms));
}

QTEST_GUILESS_MAIN(TestGuideImportWorker)
#include "tst_guide_import_worker.moc"
