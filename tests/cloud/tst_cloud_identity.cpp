/*
 * Checks two users of the keychain store, with memory stores in place of the real keychain.
 * DeviceLink keeps a token item and an id item, and is held to a fixed order of writes, to loading
 * both or nothing, and to passing store errors on. InstallId makes a missing id itself, hands out
 * a hash of it, and turns errors or slow answers into an empty result. Tasks created before the
 * first runTask overlap, which the concurrency tests rely on.
 */
#include "base/errors.h"
#include "base/sha256.h"
#include "cloud/device_link.h"
#include "cloud/install_id.h"
#include "data/keychain_store.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

using namespace nuvaro;
using nuvaro::test::runTask;

namespace {

const QString kToken = QString::fromLatin1(DeviceLink::kTokenItem);
const QString kId = QString::fromLatin1(DeviceLink::kIdItem);
const QString kInstall = QString::fromLatin1(InstallId::kItem);

// A memory store that records the order of its operations.
class RecordingStore : public MemoryKeychainStore {
public:
    // Write and remove entries are made before the store is asked, so they show the order of
    // starts, failed operations included.
    QStringList log;
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        log << QStringLiteral("read ") + name;
        auto r = co_await MemoryKeychainStore::read(name);
        log << QStringLiteral("read done ") + name;
        co_return r;
    }
    QCoro::Task<> write(QString name, QString text) override
    {
        log << QStringLiteral("write ") + name;
        co_await MemoryKeychainStore::write(name, text);
    }
    QCoro::Task<> remove(QString name) override
    {
        log << QStringLiteral("remove ") + name;
        co_await MemoryKeychainStore::remove(name);
    }
};

// Turns the outcome of a task into a string to compare: the code of the CodedError that runTask
// lets through, or "none" if the task finished. Other exceptions are not caught here.
QString codeOf(QCoro::Task<> task)
{
    try {
        runTask(std::move(task));
    } catch (const CodedError& e) {
        return e.code();
    }
    return QStringLiteral("none");
}

}  // namespace

class TestCloudIdentity : public QObject {
    Q_OBJECT
private slots:
    void linkNeedsBothItems_data();
    void linkNeedsBothItems();
    void linkSaveAndClearOrderAndFailures();
    void overlappingSaveAndClearNeverInterleave();
    void installIdKeepsOrReplacesTheStoredId_data();
    void installIdKeepsOrReplacesTheStoredId();
    void installIdHashIsNoneOnFailureOrSlowStore();
    void concurrentFirstUsesAgreeOnOneId();
    void platformWordIsWeb();
};

void TestCloudIdentity::linkNeedsBothItems_data()
{
    QTest::addColumn<QString>("token");  // "<absent>" for no item
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("linked");
    QTest::newRow("both") << "tok" << "dev" << true;
    QTest::newRow("empty id") << "tok" << "" << false;
    QTest::newRow("empty token") << "" << "dev" << false;
    QTest::newRow("no id item") << "tok" << "<absent>" << false;
    QTest::newRow("no token item") << "<absent>" << "dev" << false;
    QTest::newRow("neither") << "<absent>" << "<absent>" << false;
}

void TestCloudIdentity::linkNeedsBothItems()
{
    QFETCH(QString, token);
    QFETCH(QString, id);
    QFETCH(bool, linked);
    MemoryKeychainStore store;
    if (token != QLatin1String("<absent>"))
        store.setItem(kToken, token);
    if (id != QLatin1String("<absent>"))
        store.setItem(kId, id);
    const auto link = runTask(DeviceLink(store).load());
    QCOMPARE(link.has_value(), linked);
    if (link) {
        QCOMPARE(link->deviceId, id);
        QCOMPARE(link->deviceToken, token);
    }
}

void TestCloudIdentity::linkSaveAndClearOrderAndFailures()
{
    RecordingStore store;
    const DeviceLink link(store);
    runTask(link.save(QStringLiteral("dev-1"), QStringLiteral("secret-token")));
    // The token goes first. If the second write never happened, a lone token would remain, and
    // load() treats that as not linked (the "no id item" row).
    QCOMPARE(store.log, (QStringList{QStringLiteral("write ") + kToken, QStringLiteral("write ") + kId}));
    const auto loaded = runTask(link.load());
    QVERIFY(loaded);
    QCOMPARE(loaded->deviceId, QStringLiteral("dev-1"));
    QCOMPARE(loaded->deviceToken, QStringLiteral("secret-token"));

    store.log.clear();
    runTask(link.clear());
    QCOMPARE(store.log, (QStringList{QStringLiteral("remove ") + kToken, QStringLiteral("remove ") + kId}));
    QVERIFY(!store.item(kToken) && !store.item(kId));
    QVERIFY(!runTask(link.load()));

    // Store failures reach the caller.
    store.setFailure(QStringLiteral("keychain_locked"));
    QCOMPARE(codeOf(link.save(QStringLiteral("d"), QStringLiteral("t"))), QStringLiteral("keychain_locked"));
    QCOMPARE(codeOf(link.clear()), QStringLiteral("keychain_locked"));
    // load() returns a value and codeOf takes a task without one, so a small coroutine drops the
    // result. The link is a parameter, so the coroutine does not lean on the lambda object.
    QCOMPARE(codeOf([](const DeviceLink& l) -> QCoro::Task<> { co_await l.load(); }(link)),
             QStringLiteral("keychain_locked"));
}

// A clear that starts while a save is on its way must not run between the save's two writes
// (that would leave a token without its id, or the other way round).
void TestCloudIdentity::overlappingSaveAndClearNeverInterleave()
{
    RecordingStore store;
    store.setDelayMs(20);
    const DeviceLink link(store);
    // QCoro tasks start when called, so all three are under way before the first runTask. The 20
    // ms delay holds each operation open long enough for another to cut in if nothing kept them
    // apart.
    auto save = link.save(QStringLiteral("dev"), QStringLiteral("tok"));
    auto clear = link.clear();
    auto saveAgain = link.save(QStringLiteral("dev2"), QStringLiteral("tok2"));
    runTask(std::move(save));
    runTask(std::move(clear));
    runTask(std::move(saveAgain));
    QCOMPARE(store.log, (QStringList{QStringLiteral("write ") + kToken, QStringLiteral("write ") + kId,
                                     QStringLiteral("remove ") + kToken, QStringLiteral("remove ") + kId,
                                     QStringLiteral("write ") + kToken, QStringLiteral("write ") + kId}));
    QCOMPARE(store.item(kId), std::optional<QString>(QStringLiteral("dev2")));
}

void TestCloudIdentity::installIdKeepsOrReplacesTheStoredId_data()
{
    QTest::addColumn<QString>("stored");  // "<absent>" for no item
    QTest::addColumn<bool>("kept");
    QTest::newRow("absent") << "<absent>" << false;
    QTest::newRow("empty") << "" << false;
    // Hex digits, yet too short to keep.
    QTest::newRow("31 characters") << QString(31, QLatin1Char('a')) << false;
    // 36 characters with spaces and non-ASCII letters: kept as it stands, so an accepted id need
    // not look like a generated one.
    QTest::newRow("32 characters of any kind") << QStringLiteral("ÅÄÖ not hex at all, but long enough!") << true;
    QTest::newRow("64 hex") << QString(64, QLatin1Char('f')) << true;
}

void TestCloudIdentity::installIdKeepsOrReplacesTheStoredId()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    MemoryKeychainStore store;
    if (stored != QLatin1String("<absent>"))
        store.setItem(kInstall, stored);

    const auto hash = runTask(InstallId(store).hash());
    QVERIFY(hash);
    const QString now = *store.item(kInstall);
    if (kept) {
        QCOMPARE(now, stored);
        // setItem() is not counted as a write, so 0 means that hash() left the store alone.
        QCOMPARE(store.writes(), 0);
    } else {
        QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(now).hasMatch(), qPrintable(now));
        QCOMPARE(store.writes(), 1);
    }
    // The hash covers a fixed prefix plus the id, so another prefix would change the hash of every
    // existing install.
    QCOMPARE(*hash, sha256Hex(QStringLiteral("nuvaro-install:") + now));
    QVERIFY(*hash != now);  // the raw id never leaves

    // Later uses, by another instance too, give the same hash and write nothing.
    QCOMPARE(runTask(InstallId(store).hash()), hash);
    QCOMPARE(store.writes(), kept ? 0 : 1);
}

void TestCloudIdentity::installIdHashIsNoneOnFailureOrSlowStore()
{
    MemoryKeychainStore failing;
    failing.setFailure(QStringLiteral("keychain_unavailable"));
    QCOMPARE(runTask(InstallId(failing).hash()), std::optional<QString>());

    MemoryKeychainStore slow;
    slow.setItem(kInstall, QString(64, QLatin1Char('a')));
    // The store would give a valid id after 4 s, so an empty result before 3.9 s means that hash()
    // stopped waiting, at about 3 s.
    slow.setDelayMs(4'000);
    QElapsedTimer t;
    t.start();
    QCOMPARE(runTask(InstallId(slow).hash()), std::optional<QString>());
    QVERIFY2(t.elapsed() >= 2'900 && t.elapsed() < 3'900, qPrintable(QString::number(t.elapsed())));
    // At least 2.9 s have passed, and 2.9 + 1.2 = 4.1 s is beyond the 4 s delay. The abandoned
    // read still uses the local store.
    QTest::qWait(1'200);  // let the late answer arrive before the store goes
}

void TestCloudIdentity::concurrentFirstUsesAgreeOnOneId()
{
    MemoryKeychainStore store;
    store.setDelayMs(30);
    // Both InstallId temporaries die at the end of their statements while the tasks go on, so
    // hash() must not need its object after it suspends. The two calls must also agree across
    // instances: if each handled the empty store alone, there would be two ids and two writes.
    auto first = InstallId(store).hash();
    auto second = InstallId(store).hash();
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    QVERIFY(a && b);
    QCOMPARE(a, b);
    QCOMPARE(store.writes(), 1);
}

void TestCloudIdentity::platformWordIsWeb() { QCOMPARE(runTask(pairingPlatform()), QStringLiteral("web")); }

QTEST_GUILESS_MAIN(TestCloudIdentity)
#include "tst_cloud_identity.moc"
