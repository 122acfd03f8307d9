// The parental PIN: the PIN rule, the stored verifier, the attempt count with its lock-out on a
// manual clock, checks that are overtaken, and records that cannot be read.

#include "base/errors.h"
#include "data/parental_control.h"
#include "support/library_fixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

using R = ParentalControl::PinResult;

// The stored attempts record in its compact form ("" when there is none).
QString attempts(LibraryFixture& f)
{
    // Parsing and dumping again removes differences in spacing, so the result can be compared with
    // attemptsRecord(). Text that is not JSON is returned as it is stored.
    const auto stored = runTask(f.store().preference(QString::fromLatin1(ParentalControl::kAttemptsKey)));
    if (!stored)
        return QString();
    const auto parsed = parseJson(stored->toUtf8());
    return parsed ? toQString(parsed->dump()) : *stored;
}

// until is the end of the lock-out in clock milliseconds, and 0 means that no lock is running.
QString attemptsRecord(int failures, qint64 until) { return toQString(Json{{"failures", failures}, {"until", until}}.dump()); }

// A store with a PIN already set (made by a control of its own).
void storePin(LibraryFixture& f, const QString& pin)
{
    // This control is gone when the function returns, so the control under test has to find the
    // PIN in the store and starts locked.
    ParentalControl maker(&f.store());
    runTask(maker.createPin(pin));
}

}  // namespace

// Each test builds its own LibraryFixture, so no PIN or attempt count carries over. A control
// takes a pointer to the fixture's store and is declared after the fixture, which destroys it
// first.
class TestParentalControl : public QObject {
    Q_OBJECT
private slots:
    void validPin_data();
    void validPin();
    void createThenVerifyAndLock();
    void createPinRefusals();
    void lockOutSequence();
    void lockOutSurvivesARestart();
    void rightPinResetsTheCount();
    void overtakenChecksUnlockNothing();
    void secondCheckWhileOneRuns();
    void changePin();
    void unreadableRecords_data();
    void unreadableRecords();
    void badAttemptsRecordIsUnavailable();
    void disposedControlIsSilent();
};

void TestParentalControl::validPin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("valid");
    // The rule is four to eight digits from 0 to 9, with both ends of the range accepted and one
    // digit less or more refused.
    QTest::newRow("four zeros") << "0000" << true;
    QTest::newRow("eight digits") << "12345678" << true;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("nine digits") << "123456789" << false;
    QTest::newRow("a letter") << "12a4" << false;
    QTest::newRow("empty") << "" << false;
    // A regular expression that ends in $ would let this through, since $ also matches before a
    // final newline.
    QTest::newRow("trailing newline") << "1234\n" << false;
    // QChar::isDigit() is true for these digits and for the fullwidth ones, so a check built on it
    // would accept both rows.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣٤") << false;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("１２３４") << false;
    QTest::newRow("blank inside") << "12 34" << false;
}

void TestParentalControl::validPin()
{
    QFETCH(QString, pin);
    QFETCH(bool, valid);
    QCOMPARE(ParentalControl::validPin(pin), valid);
}

void TestParentalControl::createThenVerifyAndLock()
{
    LibraryFixture f;
    ParentalControl control(&f.store());
    // The spy is connected before ready() is awaited, so the signal sent when loading ends is the
    // first one counted. The counts below run on from it: 1 after loading, 2 after createPin(), 3
    // after the unlock, 4 after lock().
    QSignalSpy changed(&control, &ParentalControl::changed);
    runTask(control.ready());
    QVERIFY(control.loaded());
    QVERIFY(!control.hasPin());
    QCOMPARE(changed.count(), 1);
    // Without a PIN nothing can be checked.
    QCOMPARE(runTask(control.verify("1234", true)), R::Unavailable);

    runTask(control.createPin("2468"));
    QVERIFY(control.hasPin());
    QVERIFY(!control.unlocked());
    QCOMPARE(changed.count(), 2);  // a stored PIN locks, and locking tells
    QCOMPARE(attempts(f), attemptsRecord(0, 0));

    // The record is sealed, holds a 16-byte salt and a 32-byte verifier, and no PIN in the clear.
    const QString sealed = *runTask(f.store().preference("parental.pin.v1"));
    QVERIFY(!sealed.contains("2468"));
    // The name under which the record is stored is needed to unseal it as well, so a sealed value
    // only opens for its own key.
    const Json record = *parseJson(f.store().vault().unsealNow(sealed, "parental.pin.v1").toUtf8());
    const QByteArray salt = QByteArray::fromBase64(QByteArray::fromStdString(record["salt"].get<std::string>()));
    const QByteArray verifier =
        QByteArray::fromBase64(QByteArray::fromStdString(record["verifier"].get<std::string>()));
    QCOMPARE(salt.size(), 16);
    // The same PIN and salt give the same bytes again, which is how a check can work without the
    // PIN being stored.
    QCOMPARE(verifier, ParentalControl::derive("2468", salt));

    // Right PIN without unlock: success, still locked; with unlock: open, and listeners hear it.
    QCOMPARE(runTask(control.verify("2468")), R::Success);
    QVERIFY(!control.lockOpen());
    QCOMPARE(runTask(control.verify("2468", true)), R::Success);
    QVERIFY(control.lockOpen());
    // Only one more signal after two successful checks: the one without unlock changed nothing for
    // listeners.
    QCOMPARE(changed.count(), 3);
    control.lock();
    QVERIFY(!control.unlocked());
    QCOMPARE(changed.count(), 4);

    // A new control over the same store finds the PIN, locked.
    ParentalControl again(&f.store());
    runTask(again.ready());
    QVERIFY(again.hasPin() && !again.corrupt() && !again.unlocked());
    QCOMPARE(runTask(again.verify("2468", true)), R::Success);
    // The name carries the type as a prefix, not just the value.
    QCOMPARE(ParentalControl::resultName(R::Locked), QString("PinResult.locked"));
}

void TestParentalControl::createPinRefusals()
{
    LibraryFixture f;
    ParentalControl control(&f.store());
    // Too short, too long and not all digits: createPin() throws the same code for these as for a
    // PIN that already exists.
    for (const QString& pin : {QString("12"), QString("123456789"), QString("12ab")}) {
        try {
            runTask(control.createPin(pin));
            QFAIL("an invalid first PIN was stored");
        } catch (const CodedError& e) {
            QCOMPARE(e.code(), QString("pin_setup_unavailable"));
        }
    }
    QVERIFY(!control.hasPin());
    runTask(control.createPin("1111"));
    try {
        runTask(control.createPin("2222"));
        QFAIL("a second first PIN was stored");
    } catch (const CodedError& e) {
        QCOMPARE(e.code(), QString("pin_setup_unavailable"));
    }
    // The first PIN still works, so the refused second one did not replace it.
    QCOMPARE(runTask(control.verify("1111")), R::Success);
}

void TestParentalControl::lockOutSequence()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store(), clock);
    // Taken before the first attempt. The clock moves only through advance(), so the lock's end
    // can be given as an exact number.
    const qint64 start = clock->nowMs();

    struct Step {
        const char* pin;
        qint64 advanceMs;  // before this attempt
        R result;
        QString record;
    };
    // The fifth wrong PIN comes at start + 0 and already answers Locked, with the end at start +
    // 120,000. The next attempts fall at start + 1,000 and, after another 118,999, at start +
    // 119,999, one millisecond before the end. The last step adds that millisecond: at exactly
    // start + 120,000 the lock is over, and a wrong PIN counts as the first, not the sixth.
    const QList<Step> steps = {
        {"0000", 0, R::Wrong, attemptsRecord(1, 0)},
        {"0000", 0, R::Wrong, attemptsRecord(2, 0)},
        {"0000", 0, R::Wrong, attemptsRecord(3, 0)},
        {"0000", 0, R::Wrong, attemptsRecord(4, 0)},
        {"0000", 0, R::Locked, attemptsRecord(5, start + 120'000)},
        // During the lock even the right PIN is refused and the record stays.
        {"4321", 1'000, R::Locked, attemptsRecord(5, start + 120'000)},
        {"0000", 118'999, R::Locked, attemptsRecord(5, start + 120'000)},
        // An invalid PIN counts nothing, lock or not.
        {"12", 0, R::Invalid, attemptsRecord(5, start + 120'000)},
        // The lock has ended: the count starts again at one.
        {"0000", 1, R::Wrong, attemptsRecord(1, 0)},
    };
    int index = 0;
    for (const Step& step : steps) {
        clock->advance(step.advanceMs);
        const R result = runTask(control.verify(step.pin, true));
        QVERIFY2(result == step.result, qPrintable(QString("step %1: %2").arg(index).arg(ParentalControl::resultName(result))));
        QVERIFY2(attempts(f) == step.record, qPrintable(QString("step %1: %2").arg(index).arg(attempts(f))));
        // Each attempt asks for an unlock, so this also covers the right PIN given during the
        // lock.
        QVERIFY(!control.unlocked());
        ++index;
    }
}

void TestParentalControl::lockOutSurvivesARestart()
{
    auto clock = std::make_shared<ManualClock>();
    LibraryFixture f(clock);
    storePin(f, "4321");
    {
        // The inner block ends this control before reopen(), so none is left using the store while
        // it is reopened.
        ParentalControl control(&f.store(), clock);
        for (int i = 0; i < 5; ++i)
            runTask(control.verify("9999"));
    }
    f.reopen();
    ParentalControl control(&f.store(), clock);
    // The stored end is a point in time, not a remaining span, so the restart neither shortens nor
    // renews the lock. After 60,000 ms half of the 120,000 is left and the right PIN is refused;
    // after the second 60,000 it is accepted.
    clock->advance(60'000);
    QCOMPARE(runTask(control.verify("4321", true)), R::Locked);
    clock->advance(60'000);
    QCOMPARE(runTask(control.verify("4321", true)), R::Success);
    QVERIFY(control.lockOpen());
    QCOMPARE(attempts(f), attemptsRecord(0, 0));
}

void TestParentalControl::rightPinResetsTheCount()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(runTask(control.verify("1111")), R::Wrong);
    // The reset does not depend on unlocking: this check only confirms the PIN. The wrong one that
    // follows is therefore recorded as 1 and not as 4.
    QCOMPARE(runTask(control.verify("4321")), R::Success);
    QCOMPARE(attempts(f), attemptsRecord(0, 0));
    QCOMPARE(runTask(control.verify("1111")), R::Wrong);
    QCOMPARE(attempts(f), attemptsRecord(1, 0));
}

void TestParentalControl::overtakenChecksUnlockNothing()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    runTask(control.ready());
    // Written straight to the store after the control has loaded, to give the following check a
    // count that it can visibly reset.
    runTask(f.store().setPreference("parental.attempts.v1", attemptsRecord(3, 0)));

    // The asking dialog is gone: nothing unlocks, the count is reset all the same.
    QCOMPARE(runTask(control.verify("4321", true, [] { return false; })), R::Unavailable);
    QVERIFY(!control.unlocked());
    QCOMPARE(attempts(f), attemptsRecord(0, 0));

    // A lock while the derivation runs makes the check give up.
    auto pending = control.verify("4321", true);
    QVERIFY(control.busy());
    control.lock();
    QCOMPARE(runTask(std::move(pending)), R::Unavailable);
    QVERIFY(!control.unlocked());
    QVERIFY(!control.busy());
}

void TestParentalControl::secondCheckWhileOneRuns()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    runTask(control.ready());
    auto first = control.verify("4321", true);
    // A second check is turned away at once instead of being queued, and it leaves the first one
    // undisturbed, which still unlocks.
    QCOMPARE(runTask(control.verify("4321", true)), R::Unavailable);
    QCOMPARE(runTask(std::move(first)), R::Success);
    QVERIFY(control.lockOpen());
}

void TestParentalControl::changePin()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    runTask(control.verify("4321", true));
    QVERIFY(control.unlocked());

    // A bad new PIN is refused before the current one is looked at: no attempt is counted.
    QCOMPARE(runTask(control.changePin("0000", "123")), R::Invalid);
    QCOMPARE(attempts(f), attemptsRecord(0, 0));
    // Here the new PIN is valid, so the current one is checked and its failure is counted like a
    // failed verify(). The control stays unlocked all the same.
    QCOMPARE(runTask(control.changePin("0000", "5555")), R::Wrong);
    QCOMPARE(attempts(f), attemptsRecord(1, 0));
    QVERIFY(control.unlocked());

    QSignalSpy changed(&control, &ParentalControl::changed);
    QCOMPARE(runTask(control.changePin("4321", "5555")), R::Success);
    // A successful change locks again, so the new PIN has to be entered before anything opens.
    QVERIFY(!control.unlocked());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(runTask(control.verify("4321")), R::Wrong);
    QCOMPARE(runTask(control.verify("5555")), R::Success);
}

void TestParentalControl::unreadableRecords_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("sealed under another vault key") << 0;
    QTest::newRow("salt of 15 bytes") << 1;
    QTest::newRow("verifier missing") << 2;
    QTest::newRow("not sealed at all") << 3;
    QTest::newRow("copied from another key") << 4;
}

void TestParentalControl::unreadableRecords()
{
    QFETCH(int, damage);
    LibraryFixture f;
    auto& vault = f.store().vault();
    const QString key = QString::fromLatin1(ParentalControl::kPinKey);
    const QString salt15 = QString::fromLatin1(QByteArray(15, 'a').toBase64());
    const QString verifier = QString::fromLatin1(QByteArray(32, 'b').toBase64());
    switch (damage) {
    case 0:
        storePin(f, "4321");
        // Another valid 32-byte key is put in place of the one the PIN was sealed with, and
        // reopen() follows so that the store works with it. The vault reference taken above is not
        // used after this point.
        f.keychain().setItem(SecretVault::kKeyItem, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        f.reopen();
        break;
    case 1:
        // Sealed correctly and under the right name, so the salt that is one byte short is the
        // only thing wrong.
        runTask(f.store().setPreference(
            key, vault.sealNow(QString(R"({"salt":"%1","verifier":"%2"})").arg(salt15, verifier), key)));
        break;
    case 2:
        runTask(f.store().setPreference(key, vault.sealNow(QString(R"({"salt":"%1"})").arg(salt15), key)));
        break;
    case 3:
        runTask(f.store().setPreference(key, "{\"salt\":\"\",\"verifier\":\"\"}"));
        break;
    case 4: {
        // Salt and verifier have the right sizes here; the record is refused only because it was
        // sealed for "other.key".
        const QString salt16 = QString::fromLatin1(QByteArray(16, 'a').toBase64());
        runTask(f.store().setPreference(
            key, vault.sealNow(QString(R"({"salt":"%1","verifier":"%2"})").arg(salt16, verifier), "other.key")));
        break;
    }
    }
    // Read after the damage is done, so the comparison at the end covers the damaged record
    // itself.
    const QString before = *runTask(f.store().preference(key));
    ParentalControl control(&f.store());
    runTask(control.ready());
    // A record that cannot be read still counts as a PIN. Were hasPin() false here, createPin()
    // would accept a new PIN and the damage would open the way round the old one.
    QVERIFY(control.loaded() && control.hasPin() && control.corrupt());
    QCOMPARE(runTask(control.verify("4321", true)), R::Unavailable);
    QCOMPARE(runTask(control.changePin("4321", "1234")), R::Unavailable);
    QVERIFY_THROWS_EXCEPTION(CodedError, runTask(control.createPin("1234")));
    QVERIFY(!control.lockOpen());
    QCOMPARE(*runTask(f.store().preference(key)), before);  // nothing overwritten
}

void TestParentalControl::badAttemptsRecordIsUnavailable()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    // In order: JSON that is not an object, a failure count that is text, an end time that is
    // text, and no JSON at all. None may be taken for a count of zero, so even the right PIN is
    // refused.
    for (const char* bad : {"[1,2]", "{\"failures\":\"three\",\"until\":0}", "{\"failures\":0,\"until\":\"soon\"}", "x"}) {
        runTask(f.store().setPreference("parental.attempts.v1", bad));
        QCOMPARE(runTask(control.verify("4321", true)), R::Unavailable);
        QVERIFY(!control.unlocked());
        // The early exit has to clear the busy state too, or later checks would be turned away as
        // if one were still running.
        QVERIFY(!control.busy());
    }
    // A missing record counts as no failures.
    f.store().database().runBlocking(
        [](SqlConnection& c) { c.exec("DELETE FROM preferences WHERE key='parental.attempts.v1'"); });
    QCOMPARE(runTask(control.verify("0000")), R::Wrong);
    QCOMPARE(attempts(f), attemptsRecord(1, 0));
}

void TestParentalControl::disposedControlIsSilent()
{
    LibraryFixture f;
    storePin(f, "4321");
    ParentalControl control(&f.store());
    runTask(control.ready());
    // Connected after loading, so the signal sent by loading is not counted and the expected
    // number is zero.
    QSignalSpy changed(&control, &ParentalControl::changed);
    auto pending = control.verify("4321", true);
    // The check is already under way at this point. It has to finish with Unavailable instead of
    // hanging, and neither it nor the later lock() may emit a signal.
    control.dispose();
    QCOMPARE(runTask(std::move(pending)), R::Unavailable);
    control.lock();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!control.unlocked());
}

QTEST_GUILESS_MAIN(TestParentalControl)
#include "tst_parental_control.moc"
