/*
 * Checks the basic services without a window: digests, JSON reading and text forms, coroutine
 * helpers across threads, the private directory and the settable clock. Tests with coroutines put
 * their awaits in a lambda that test::runTask() drives to its end. They report through the task's
 * result, because the check macros of Qt Test use a plain return, which a coroutine does not
 * allow. The tests share no state.
 */
#include "base/async.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/sha256.h"
#include "base/temp_dir.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QTest>

using namespace nuvaro;

class TestBase : public QObject {
    Q_OBJECT
private slots:
    void sha256Vectors_data();
    void sha256Vectors();
    void textForms_data();
    void textForms();
    void jsonKeepsOrderAndNumberKinds();
    void serialExecutorRunsInOrderAndRethrows();
    void workerResultResumesOnCallingThread();
    void asyncQueueDeliversThenEnds();
    void privateTempDir();
    void manualClock();
};

void TestBase::sha256Vectors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QString() << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("abc") << "abc" << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // 56 bytes would fit into one block of 64, but the padding byte and the 8-byte length bring it
    // to 65, so a second block is needed.
    QTest::newRow("two blocks") << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
                                << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    // UTF-8 bytes of the text, not UTF-16: "å" is C3 A5.
    QTest::newRow("non-ascii") << QString::fromUtf8("\xc3\xa5") << "e83979df9d36090142f23051f8e8d7ad48e5c20dff5c9e7b92ca3454f67469f9";
    QTest::newRow("address") << "nuvaro://series/42" << "0f4ffc3187c60d0df368185844331076ac190a43352b9019438dfea28c9e378a";
}

void TestBase::sha256Vectors()
{
    QFETCH(QString, input);
    QFETCH(QString, digest);
    QCOMPARE(sha256Hex(input), digest);
}

void TestBase::textForms_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << "7" << "7";
    QTest::newRow("negative integer") << "-12" << "-12";
    QTest::newRow("real") << "7.5" << "7.5";
    // The ".0" has to survive, or a real would read like the integer 7.
    QTest::newRow("integral real") << "7.0" << "7.0";
    QTest::newRow("small real") << "0.1" << "0.1";
    QTest::newRow("huge real") << "1e21" << "1e+21";
    QTest::newRow("tiny real") << "1e-7" << "1e-7";
    QTest::newRow("large integral real") << "123456789012.0" << "123456789012.0";
    QTest::newRow("text") << "\"abc\"" << "abc";
    QTest::newRow("null") << "null" << "null";
    QTest::newRow("true") << "true" << "true";
    // Inside a container the text keeps its quotes, while a text on its own, as in the row above,
    // loses them.
    QTest::newRow("array") << "[1,\"a\"]" << "[1,\"a\"]";
}

void TestBase::textForms()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    auto value = parseJson(json.toUtf8());
    QVERIFY(value.has_value());
    QCOMPARE(textForm(*value), text);
}

void TestBase::jsonKeepsOrderAndNumberKinds()
{
    auto value = parseJson(QByteArray(R"({"b":1,"a":2.0,"c":null})"));
    QVERIFY(value);
    // "b" comes before "a" in the input, so a reader that sorts its keys would fail here.
    QCOMPARE(QString::fromStdString(value->dump()), QStringLiteral(R"({"b":1,"a":2.0,"c":null})"));
    QVERIFY((*value)["b"].is_number_integer());
    QVERIFY((*value)["a"].is_number_float());
    // A null member counts as having no text, so the result is empty and not the word "null".
    QVERIFY(!stringMember(*value, "c"));
    QCOMPARE(textForm(member(*value, "missing")), QStringLiteral("null"));
    // Malformed input is reported by an empty result and not by an exception.
    QVERIFY(!parseJson(QByteArray("{oops")));
}

void TestBase::serialExecutorRunsInOrderAndRethrows()
{
    SerialExecutor executor(QStringLiteral("test"));
    std::vector<int> order;
    // The captures live in the lambda object and not in the coroutine, so the named variable has
    // to outlive the running task.
    auto task = [&]() -> QCoro::Task<int> {
        for (int i = 0; i < 5; ++i)
            executor.post([&order, i] { order.push_back(i); });
        // Jobs run one after another, so when this one returns the five before it are done and the
        // list can be read without a lock. The result -1 stands for a wrong thread, -2 for a wrong
        // error code.
        const bool onExecutor = co_await executor.run([&] { return executor.isCurrentThread(); });
        if (!onExecutor)
            co_return -1;
        try {
            // Thrown on the executor's thread and caught here, round the co_await.
            co_await executor.run([]() -> int { throw CodedError(QStringLiteral("boom")); });
        } catch (const CodedError& e) {
            if (e.code() != QLatin1String("boom"))
                co_return -2;
        }
        co_return 1;
    };
    QCOMPARE(test::runTask(task()), 1);
    QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(executor.runBlocking([] { return 42; }), 42);
}

void TestBase::workerResultResumesOnCallingThread()
{
    QThread* uiThread = QThread::currentThread();
    auto task = [&]() -> QCoro::Task<bool> {
        QThread* jobThread = co_await runOnWorker([] { return QThread::currentThread(); });
        // Checked after the co_await: the job ran elsewhere, yet the coroutine goes on in the
        // thread that started it.
        co_return jobThread != uiThread && QThread::currentThread() == uiThread;
    };
    QVERIFY(test::runTask(task()));
}

void TestBase::asyncQueueDeliversThenEnds()
{
    AsyncQueue<int> queue;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i)
            queue.push(i);
        // Closing after the last push lets the reader take what is left; only then does next()
        // return an empty value and end the loop.
        queue.close();
    });
    auto task = [&]() -> QCoro::Task<int> {
        int sum = 0;
        while (auto v = co_await queue.next())
            sum += *v;
        co_return sum;
    };
    // 0 + 1 + ... + 99 = 99 * 100 / 2 = 4950, so a lost or doubled item changes the sum.
    QCOMPARE(test::runTask(task()), 4950);
    // A thread that is still joinable when destroyed ends the program, and this one uses the queue
    // by reference.
    producer.join();
}

void TestBase::privateTempDir()
{
    QString path;
    {
        PrivateTempDir dir(QStringLiteral("nuvaro-test"));
        path = dir.path();
        QFileInfo info(path);
        QVERIFY(info.isDir());
        // Mode 0700 passes; 0755 fails, because group and others could read.
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFileDevice::Permissions());
        const int fd = createExclusiveFile(dir.filePath(QStringLiteral("a.xml")));
        QVERIFY(fd >= 0);
        ::close(fd);
        // The file still exists after its descriptor is closed, so creating it exclusively a
        // second time has to fail.
        QVERIFY_THROWS_EXCEPTION(CodedError, createExclusiveFile(dir.filePath(QStringLiteral("a.xml"))));
        QVERIFY(dir.contains(dir.filePath(QStringLiteral("a.xml"))));
        // This path begins with the directory's own text but leads out of it, so comparing
        // prefixes would not be enough.
        QVERIFY(!dir.contains(dir.filePath(QStringLiteral("../elsewhere.xml"))));
    }
    // The directory goes away with its object at the end of the block, although it still holds a
    // file.
    QVERIFY(!QFileInfo::exists(path));
}

void TestBase::manualClock()
{
    ManualClock clock(1000);
    clock.advance(250);
    // Wall time starts at the given 1000 and monotonic time at 0, so advancing by 250 gives 1250
    // and 250.
    QCOMPARE(clock.nowMs(), 1250);
    QCOMPARE(clock.monotonicMs(), 250);
}

// Needs no display, but still creates the core application, whose event loop the coroutines need
// to resume.
QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
