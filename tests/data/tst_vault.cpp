/*
 * Checks that text sealed with a key and a context opens only with the same two, and that the key
 * is created, read and shared correctly. The sealing tests use vaults with a fixed key. The
 * loading tests go through an in-memory keychain that counts reads and writes and can delay or
 * fail on request. Failures are told apart by the code of the CodedError they throw. The tests
 * share no state, as each builds its own vault or keychain.
 */
#include "base/errors.h"
#include "data/keychain_store.h"
#include "data/secret_vault.h"
#include "support/test_env.h"

#include <QTest>
#include <QThread>

using namespace nuvaro;
using nuvaro::test::runTask;

namespace {

// The same fill character gives the same key, so separate vaults can open each other's values.
// damagedValuesFail depends on this: its data is sealed by another vault object.
std::shared_ptr<SecretVault> vaultWithKey(char fill) { return std::make_shared<SecretVault>(QByteArray(32, fill)); }

// Returns an empty string when nothing is thrown, so a failure that does not happen shows up as a
// mismatch. Exceptions of other types pass through and fail the test.
QString codeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CodedError& e) {
        return e.code();
    }
    return QString();
}

}  // namespace

class TestVault : public QObject {
    Q_OBJECT
private slots:
    void sealedForm();
    void sealedValuesStayBoundToTheirContext_data();
    void sealedValuesStayBoundToTheirContext();
    void damagedValuesFail_data();
    void damagedValuesFail();
    void wrongKeyLength();
    void batchSealing();
    void loadCreatesTheKeyOnlyForNoItem();
    void failingKeyStoreFailsOpen_data();
    void failingKeyStoreFailsOpen();
    void sharedOpenMakesOneKey();
};

void TestVault::sealedForm()
{
    auto vault = vaultWithKey('k');
    const QString a = runTask(vault->seal("same text", "channel:1"));
    const QString b = runTask(vault->seal("same text", "channel:1"));
    QVERIFY(a != b);  // fresh nonce each time
    QCOMPARE(runTask(vault->unseal(a, "channel:1")), QStringLiteral("same text"));
    QCOMPARE(runTask(vault->unseal(b, "channel:1")), QStringLiteral("same text"));

    // 4 × ⌈(28 + n) / 3⌉ characters; the empty text seals to 40.
    const QString empty = runTask(vault->seal("", "ctx"));
    QCOMPARE(empty.size(), 40);
    QCOMPARE(runTask(vault->unseal(empty, "ctx")), QString());
    const QString text = QString::fromUtf8("åäö ünïcode");
    // Counts UTF-8 bytes, not characters: the 11 characters take 16 bytes.
    const int n = int(text.toUtf8().size());
    const QString sealed = vault->sealNow(text, "ctx");
    // Adding 2 before the whole-number division rounds up. With n = 16 this is 46 / 3 = 15 groups,
    // so 60 characters.
    QCOMPARE(sealed.size(), 4 * ((28 + n + 2) / 3));
    QCOMPARE(vault->unsealNow(sealed, "ctx"), text);
    // nonce ‖ cipher text ‖ tag: the plain bytes never appear.
    QCOMPARE(QByteArray::fromBase64(sealed.toLatin1()).size(), 12 + n + 16);
}

void TestVault::sealedValuesStayBoundToTheirContext_data()
{
    QTest::addColumn<QString>("sealedWith");
    QTest::addColumn<QString>("openedWith");
    QTest::newRow("another entry") << "channel:a" << "channel:b";
    QTest::newRow("source column of the same id") << "channel:a" << "source:a";
    QTest::newRow("pin context") << "parental.pin.v1" << "channel:";
    QTest::newRow("empty context") << "channel:a" << "";
}

void TestVault::sealedValuesStayBoundToTheirContext()
{
    QFETCH(QString, sealedWith);
    QFETCH(QString, openedWith);
    auto vault = vaultWithKey('k');
    const QString sealed = vault->sealNow("http://host/stream", sealedWith);
    // Opening fails with an error and does not return garbled text. A wrong key gives the same
    // code below, so a caller cannot tell the two causes apart.
    QCOMPARE(codeOf([&] { vault->unsealNow(sealed, openedWith); }), QStringLiteral("unseal_failed"));
    // The right context opens it; another key does not.
    QCOMPARE(vault->unsealNow(sealed, sealedWith), QStringLiteral("http://host/stream"));
    QCOMPARE(codeOf([&] { vaultWithKey('x')->unsealNow(sealed, sealedWith); }), QStringLiteral("unseal_failed"));
}

// Each row spoils one thing in a value that would otherwise open, or comes close to a valid one.
// The last row has an intact tag and the right context, so it fails only when the bytes are turned
// into text.
void TestVault::damagedValuesFail_data()
{
    QTest::addColumn<QString>("sealed");
    auto vault = vaultWithKey('k');
    const QString good = vault->sealNow("hello world!", "ctx");  // 40 bytes: ends in "=="
    QByteArray bytes = QByteArray::fromBase64(good.toLatin1());
    QByteArray flipped = bytes;
    // The first 12 bytes are the nonce and the 12 bytes of text follow, so index 14 lies in the
    // cipher text. The last byte, changed below, belongs to the tag.
    flipped[14] = char(flipped[14] ^ 0x01);
    QByteArray tagFlipped = bytes;
    tagFlipped[tagFlipped.size() - 1] = char(tagFlipped.back() ^ 0x80);
    // Valid base64 without padding, but one byte short of the 28 that nonce and tag need, so the
    // length has to be checked before the parts are cut out.
    QTest::newRow("36 characters, 27 bytes") << QString::fromLatin1(QByteArray(27, 'a').toBase64());
    QTest::newRow("bit flipped in cipher text") << QString::fromLatin1(flipped.toBase64());
    QTest::newRow("bit flipped in tag") << QString::fromLatin1(tagFlipped.toBase64());
    QTest::newRow("not base64") << "!!!!" + good.mid(4);
    // QByteArray::fromBase64 by default skips foreign characters and does not insist on padding,
    // so a lenient decode would still give the right bytes. These rows require the exact encoded
    // form.
    QTest::newRow("padding dropped") << QString(good).remove(QLatin1Char('='));
    QTest::newRow("one pad dropped") << good.chopped(1);
    QTest::newRow("padding inside") << good.left(8) + "====" + good.mid(12);
    QTest::newRow("empty") << QString();
    // Invalid UTF-8 plain text, sealed properly.
    QTest::newRow("not UTF-8") << vault->sealUtf8(QByteArray("\xff\xfe"), QByteArray("ctx"));
}

void TestVault::damagedValuesFail()
{
    QFETCH(QString, sealed);
    auto vault = vaultWithKey('k');
    QCOMPARE(codeOf([&] { vault->unsealNow(sealed, "ctx"); }), QStringLiteral("unseal_failed"));
}

void TestVault::wrongKeyLength()
{
    // The constructor takes a key of 16 bytes without complaint; the error comes on first use,
    // with a code for each direction.
    SecretVault shortKey(QByteArray(16, 'k'));
    QCOMPARE(codeOf([&] { shortKey.sealNow("x", "c"); }), QStringLiteral("seal_failed"));
    // The argument is sealed with a full key, so the short key is the only reason left to fail.
    QCOMPARE(codeOf([&] { shortKey.unsealNow(vaultWithKey('k')->sealNow("x", "c"), "c"); }),
             QStringLiteral("unseal_failed"));
}

void TestVault::batchSealing()
{
    auto vault = vaultWithKey('k');
    QVERIFY(runTask(vault->sealBatch({})).isEmpty());
    QList<SealRecord> records;
    for (int i = 0; i < 100; ++i)
        records << SealRecord{QStringLiteral("channel:%1").arg(i), QStringLiteral("text %1").arg(i)};
    // Results come back in the order of the records, and each is bound to its own record's
    // context, as the loop checks.
    const QStringList sealed = runTask(vault->sealBatch(records));
    QCOMPARE(sealed.size(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(vault->unsealNow(sealed[i], records[i].context), records[i].text);

    // The batch runs on a worker while the calling thread goes on with its event loop.
    SecretVault inPlace(QByteArray(32, 'k'), false);
    QVERIFY(!inPlace.backgroundBatches());
    // Sealed without a worker and opened by the other vault: both ways of running a batch give the
    // same format.
    QCOMPARE(vault->unsealNow(runTask(inPlace.sealBatch({SealRecord{"c", "t"}})).first(), "c"), QStringLiteral("t"));
}

void TestVault::loadCreatesTheKeyOnlyForNoItem()
{
    MemoryKeychainStore keychain;
    auto first = runTask(SecretVault::load(keychain));
    const auto item = keychain.item(SecretVault::kKeyItem);
    QVERIFY(item);
    // 32 bytes in base64: 11 groups of 4 characters, padding included.
    QCOMPARE(item->size(), 44);
    QCOMPARE(QByteArray::fromBase64(item->toLatin1()).size(), 32);
    QCOMPARE(keychain.writes(), 1);

    // A second load (the next run) reads the same key and writes nothing.
    auto second = runTask(SecretVault::load(keychain));
    QCOMPARE(keychain.writes(), 1);
    // Two separate vault objects; one opening what the other sealed proves that the key is the
    // same.
    QCOMPARE(second->unsealNow(first->sealNow("kept", "ctx"), "ctx"), QStringLiteral("kept"));

    // An item that is not base64 fails the load and is left as it was.
    keychain.setItem(SecretVault::kKeyItem, "not*base64");
    // Writing a new key over an unreadable item would make everything sealed before impossible to
    // open, so the load throws instead.
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(SecretVault::load(keychain)));
    QCOMPARE(keychain.item(SecretVault::kKeyItem).value(), QStringLiteral("not*base64"));
}

void TestVault::failingKeyStoreFailsOpen_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("locked") << "keychain_locked";
    QTest::newRow("unreachable") << "keychain_unavailable";
    QTest::newRow("failing") << "keychain_failed";
}

void TestVault::failingKeyStoreFailsOpen()
{
    QFETCH(QString, code);
    MemoryKeychainStore keychain;
    // A good key is in the store from the start. setItem does not count as a write, so the count
    // of 0 below is about the opener alone.
    keychain.setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    keychain.setFailure(code);
    SecretVault::Opener opener(keychain);
    QCOMPARE(codeOf([&] { runTask(opener.open()); }), code);
    // No new key replaced the one the store could not give; the failure is the run's result.
    QCOMPARE(keychain.writes(), 0);
    keychain.setFailure(std::nullopt);
    // The store works again, yet the same opener repeats its first error: it keeps the outcome and
    // does not read a second time.
    QCOMPARE(codeOf([&] { runTask(opener.open()); }), code);
    QCOMPARE(keychain.item(SecretVault::kKeyItem).value(), QString::fromLatin1(QByteArray(32, 'k').toBase64()));
}

void TestVault::sharedOpenMakesOneKey()
{
    MemoryKeychainStore keychain;
    keychain.setDelayMs(30);  // both calls are made while the first read is still pending
    SecretVault::Opener opener(keychain);
    std::shared_ptr<SecretVault> a, b;
    // The closure has a name because the coroutine uses its captures after each suspension; it
    // must live until runTask returns. QCoro tasks start when called, so both open() calls are
    // under way before the first co_await.
    auto both = [&]() -> QCoro::Task<> {
        auto ta = opener.open();
        auto tb = opener.open();
        a = co_await std::move(ta);
        b = co_await std::move(tb);
    };
    runTask(both());
    QVERIFY(a);
    QVERIFY(b);
    QCOMPARE(a.get(), b.get());
    // The second call joined the first. Two separate loads could each have found no item and made
    // a key of their own, and one key would have been lost.
    QCOMPARE(keychain.reads(), 1);
    QCOMPARE(keychain.writes(), 1);
    // A call made after the load has finished gets the same vault as well.
    QVERIFY(runTask(opener.open()) == a);
}

QTEST_GUILESS_MAIN(TestVault)
#include "tst_vault.moc"
