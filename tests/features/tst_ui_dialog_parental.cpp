// The parental PIN dialogs and the guard of adult pages, driven through a real Qt Quick scene
// over a real library store.

#include "base/clock.h"
#include "data/parental_control.h"
#include "features/dialogs/parental_pin.h"
#include "features/ui/navigator.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "tst_ui_kit_scene.h"

#include <QQuickItem>
#include <QtTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Shared by a test and the coroutine that waits for the dialog. The done flag tells a dialog that
// ended with false from one that is still open, since value is false in both cases.
struct Outcome {
    bool done = false;
    bool value = false;
};

// Both parameters are taken by value, so the coroutine frame owns them and can resume long after
// open() has returned, even when a test ends with its dialog still open.
QCoro::Task<> record(QCoro::Task<bool> task, std::shared_ptr<Outcome> out)
{
    out->value = co_await std::move(task);
    // Set after value, so a test that sees done can read the result at once.
    out->done = true;
}

// Navigator is the root because navigator() casts the scene's root to it. With just the home page
// on the stack its depth is 1, and an open dialog makes it 2.
const QByteArray kScene = R"(
Navigator {
    objectName: "nav"
    home: Component { FocusScope { objectName: "home"; focus: true } }
}
)";

}  // namespace

// Each test sets up the PIN through the control, starts a dialog with open(), and then works as a
// user would: it finds fields by object name, sends keys to the window and polls with waitUntil().
// Results are read from the dialog's texts, from the Outcome and from the control itself.
class TestParentalDialogs : public QObject {
    Q_OBJECT

private:
    // The order of these members matters: control_ keeps a pointer into the fixture's store, and
    // the scene's items use control_. Reverse destruction therefore takes down the users before
    // what they use.
    std::unique_ptr<LibraryFixture> fixture_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<ParentalControl> control_;
    std::unique_ptr<Scene> scene_;

    QQuickItem* home() { return scene_->item(QStringLiteral("home")); }
    Navigator* navigator() { return qobject_cast<Navigator*>(scene_->root()); }

    // Starts the dialog and returns without waiting for it to appear or end. With configure false
    // it asks to unlock; with true it creates a PIN, or changes it if the control already has one.
    std::shared_ptr<Outcome> open(bool configure)
    {
        auto out = std::make_shared<Outcome>();
        record(showParentalPin(home(), control_.get(), configure), out);
        return out;
    }

    // Sends one key click per character, so text is added to what the field already holds.
    // toLatin1() gives 0 outside Latin-1, so the text must stay within it. A failed QVERIFY2
    // leaves just this helper; the calling test runs on with the failure recorded.
    void type(const QString& field, const QString& text)
    {
        QQuickItem* item = scene_->item(field);
        QVERIFY2(item, qPrintable(field));
        // The window hands key events to the item with active focus, so the field must have it
        // before the first click.
        item->forceActiveFocus();
        for (QChar c : text)
            QTest::keyClick(&scene_->view, char(c.toLatin1()));
    }
    QString fieldText(const QString& field) { return scene_->item(field)->property("text").toString(); }
    // Gives an empty string both when there is no error item and when its text is empty.
    QString errorText()
    {
        QQuickItem* error = scene_->item(QStringLiteral("parental.error"));
        return error ? error->property("text").toString() : QString();
    }
    bool busy()
    {
        QQuickItem* progress = scene_->item(QStringLiteral("parental.progress"));
        return progress != nullptr;
    }
    // Returns as soon as the key is handled, so the PIN check may still be running. Tests that
    // look at the busy state depend on this.
    void submit()
    {
        scene_->item(QStringLiteral("parental-submit"))->forceActiveFocus();
        scene_->key(Qt::Key_Return);
    }
    // Submits and waits for the check to end (the progress ring is gone).
    void submitAndWait()
    {
        submit();
        // This would pass at once if the ring were not up yet, so it relies on submit() showing
        // the ring before it returns. busyDialogStays() checks exactly that.
        QVERIFY(waitUntil([this] { return !busy(); }, 10000));
    }
    // Stores the PIN through the control without a dialog and waits for it to finish. The lock
    // stays closed.
    void setPin(const QString& pin) { runTask(control_->createPin(pin)); }

private slots:
    // Qt Test calls this before every test function and every data row, so each row starts with
    // its own store and no PIN.
    void init()
    {
        clock_ = std::make_shared<ManualClock>();
        // The clock stands still from here until a test advances it, which keeps the lock-out
        // period independent of how long the PIN checks take.
        clock_->setNow(1'700'000'000'000);
        fixture_ = std::make_unique<LibraryFixture>(clock_);
        control_ = std::make_unique<ParentalControl>(&fixture_->store(), clock_);
        scene_ = std::make_unique<Scene>();
        QVERIFY(scene_->load(kScene));
        QVERIFY(scene_->show());
        // open() passes the home item to the dialog, so it has to exist before a test body runs.
        QVERIFY(waitUntil([this] { return home() != nullptr; }));
    }
    // Runs after each test, failed ones included. The scene goes first because a dialog or guard
    // still in it uses the control, and the control goes before the store it points to.
    void cleanup()
    {
        scene_.reset();
        control_.reset();
        fixture_.reset();
    }

    // Which fields each mode shows, and the title.
    void fieldsPerMode_data()
    {
        // configure and withPin together pick the mode: true with no PIN is create, true with a
        // PIN is change. Unlocking without a PIN has no fields and is covered by
        // noPinAndUnreadableRecord().
        QTest::addColumn<bool>("configure");
        QTest::addColumn<bool>("withPin");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("focused");
        const QStringList all{"parental-current-pin", "parental-new-pin", "parental-confirm-pin"};
        QTest::newRow("unlock") << false << true << "Unlock adult content" << QStringList{all[0]} << all[0];
        QTest::newRow("create") << true << false << "Create PIN" << QStringList{all[1], all[2]} << all[1];
        QTest::newRow("change") << true << true << "Change PIN" << all << all[0];
    }
    void fieldsPerMode()
    {
        QFETCH(bool, configure);
        QFETCH(bool, withPin);
        QFETCH(QString, title);
        QFETCH(QStringList, shown);
        QFETCH(QString, focused);
        if (withPin)
            setPin(QStringLiteral("2468"));
        auto out = open(configure);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental.dialog")); }));
        // Checks absence as well as presence: in the create row the current PIN field must be
        // missing while the other two exist.
        for (const QString name : {"parental-current-pin", "parental-new-pin", "parental-confirm-pin"})
            QCOMPARE(scene_->item(name) != nullptr, shown.contains(name));
        QVERIFY(waitUntil([&] { return scene_->focused() == focused; }));
        QCOMPARE(scene_->item(QStringLiteral("parental-submit"))->property("text").toString(),
                 configure ? QStringLiteral("Save PIN") : QStringLiteral("Unlock"));
        auto* dialog = scene_->item(QStringLiteral("parental.dialog"));
        QVERIFY(dialog->findChild<QObject*>() != nullptr);
        // The title is looked up by its text among all descendants. Items without a text property
        // give an empty string and cannot match, and the visibility test keeps a hidden text from
        // counting.
        bool titleFound = false;
        for (QQuickItem* text : dialog->findChildren<QQuickItem*>())
            titleFound = titleFound || (text->isVisible() && text->property("text").toString() == title);
        QVERIFY(titleFound);

        // Escape must complete the task with false, not leave its caller waiting.
        scene_->key(Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return out->done; }));
        QCOMPARE(out->value, false);
        QCOMPARE(control_->lockOpen(), false);
    }

    // The fields take digits only, at most eight.
    void fieldsTakeDigitsOnly()
    {
        auto out = open(true);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-new-pin")); }));
        // The letters, the dash and the space are dropped, which leaves 123456789; the ninth digit
        // is then refused, giving 12345678.
        type(QStringLiteral("parental-new-pin"), QStringLiteral("1a2b3-4 56789"));
        QCOMPARE(fieldText(QStringLiteral("parental-new-pin")), QStringLiteral("12345678"));
    }

    void createChecks_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        // An empty message column stands for success. Here both entries are equal, so the length
        // alone can be the reason for refusal; in the row that differs both are long enough, so
        // the mismatch alone can be.
        QTest::newRow("three digits") << "123" << "123" << "Enter 4–8 digits.";
        QTest::newRow("empty") << "" << "" << "Enter 4–8 digits.";
        QTest::newRow("repeat differs") << "123456" << "123457" << "The PINs do not match.";
        QTest::newRow("valid") << "123456" << "123456" << "";
    }
    void createChecks()
    {
        QFETCH(QString, pin);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        auto out = open(true);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-new-pin")); }));
        type(QStringLiteral("parental-new-pin"), pin);
        type(QStringLiteral("parental-confirm-pin"), repeat);
        submit();
        if (message.isEmpty()) {
            QVERIFY(waitUntil([&] { return out->done; }, 10000));
            QCOMPARE(out->value, true);
            QVERIFY(control_->hasPin());
            // Asks the control directly, which proves that the stored PIN is the typed one and not
            // merely that some PIN exists.
            QCOMPARE(runTask(control_->verify(pin)), ParentalControl::Success);
        } else {
            QVERIFY(waitUntil([&] { return errorText() == message; }));
            // A refused entry keeps the dialog open: the task is still pending and nothing has
            // been stored.
            QVERIFY(!out->done);
            QVERIFY(!control_->hasPin());
            // The typed PINs stay.
            QCOMPARE(fieldText(QStringLiteral("parental-new-pin")), pin);
        }
    }

    // Unlocking: wrong and short PINs reach the control and show its answer; the right one opens
    // the lock and completes with true.
    void unlock()
    {
        setPin(QStringLiteral("2468"));
        auto out = open(false);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-current-pin")); }));
        type(QStringLiteral("parental-current-pin"), QStringLiteral("1111"));
        submitAndWait();
        QCOMPARE(errorText(), QStringLiteral("Incorrect PIN."));
        QCOMPARE(fieldText(QStringLiteral("parental-current-pin")), QStringLiteral("1111"));

        // Setting the property replaces the text. Typing 12 after the 1111 that stayed in the
        // field would give 111112, which has a valid length and would not bring up the length
        // message.
        scene_->item(QStringLiteral("parental-current-pin"))->setProperty("text", QStringLiteral("12"));
        submitAndWait();
        QCOMPARE(errorText(), QStringLiteral("Enter 4–8 digits."));
        QVERIFY(!out->done && !control_->lockOpen());

        scene_->item(QStringLiteral("parental-current-pin"))->setProperty("text", QString());
        type(QStringLiteral("parental-current-pin"), QStringLiteral("2468"));
        // The keyboard's action key moves on to the button; it does not submit by itself.
        scene_->key(Qt::Key_Return);
        QCOMPARE(scene_->focused(), QStringLiteral("parental-submit"));
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return out->done; }, 10000));
        QCOMPARE(out->value, true);
        QVERIFY(control_->lockOpen());
        // Depth 1 means the dialog has left the stack and the home page is on top again.
        QCOMPARE(navigator()->depth(), 1);
    }

    // While a check runs, Escape and Back cannot close the dialog, and the buttons are off.
    void busyDialogStays()
    {
        setPin(QStringLiteral("2468"));
        auto out = open(false);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-current-pin")); }));
        type(QStringLiteral("parental-current-pin"), QStringLiteral("2468"));
        submit();
        // Nothing is awaited between submit() and this line, so the ring must already be up when
        // the key event returns.
        QVERIFY(busy());
        QVERIFY(!scene_->item(QStringLiteral("parental.cancel"))->isEnabled());
        scene_->key(Qt::Key_Escape);
        // maybePop() returns false for a refused pop, and depth 2 below confirms that the dialog
        // is still above the home page.
        QVERIFY(!navigator()->maybePop());
        QCOMPARE(navigator()->depth(), 2);
        QVERIFY(waitUntil([&] { return out->done; }, 10000));
        // The result comes from the finished check; the Escape pressed meanwhile has not turned it
        // into false.
        QCOMPARE(out->value, true);
    }

    // The fifth wrong PIN locks the checks for two minutes, the right PIN included.
    void fiveWrongPinsLockOut()
    {
        setPin(QStringLiteral("2468"));
        auto out = open(false);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-current-pin")); }));
        // Typed once for all five attempts, because a wrong PIN stays in the field and each submit
        // sends it again.
        type(QStringLiteral("parental-current-pin"), QStringLiteral("0000"));
        for (int i = 1; i <= 4; ++i) {
            submitAndWait();
            QCOMPARE(errorText(), QStringLiteral("Incorrect PIN."));
        }
        submitAndWait();
        const QString locked = QStringLiteral("Too many attempts. Wait two minutes and try again.");
        QCOMPARE(errorText(), locked);

        scene_->item(QStringLiteral("parental-current-pin"))->setProperty("text", QStringLiteral("2468"));
        // 119 seconds after the fifth failure even the right PIN is refused. One more second makes
        // 120, and the same PIN opens the lock. The refused try at 119 seconds therefore does not
        // start the two minutes anew.
        clock_->advance(119'000);
        submitAndWait();
        QCOMPARE(errorText(), locked);
        QVERIFY(!out->done && !control_->lockOpen());

        clock_->advance(1'000);
        submit();
        QVERIFY(waitUntil([&] { return out->done; }, 10000));
        QCOMPARE(out->value, true);
        QVERIFY(control_->lockOpen());
    }

    // Changing the PIN checks the current one first.
    void changePin()
    {
        setPin(QStringLiteral("2468"));
        auto out = open(true);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-current-pin")); }));
        // The new PIN and its repeat are valid and equal, so the wrong current PIN is the one
        // thing that can be refused.
        type(QStringLiteral("parental-current-pin"), QStringLiteral("1357"));
        type(QStringLiteral("parental-new-pin"), QStringLiteral("97531"));
        type(QStringLiteral("parental-confirm-pin"), QStringLiteral("97531"));
        submitAndWait();
        QCOMPARE(errorText(), QStringLiteral("Incorrect PIN."));

        // Just the current PIN is replaced; the two new entries are still in their fields from the
        // first try.
        scene_->item(QStringLiteral("parental-current-pin"))->setProperty("text", QStringLiteral("2468"));
        submit();
        QVERIFY(waitUntil([&] { return out->done; }, 10000));
        QCOMPARE(out->value, true);
        // Changing the PIN does not open the lock.
        QVERIFY(!control_->lockOpen());
        // Comes after the lock has been checked, so this call cannot influence that result.
        QCOMPARE(runTask(control_->verify(QStringLiteral("97531"))), ParentalControl::Success);
    }

    // Without a PIN, unlocking only explains the set-up; an unreadable record shows only the
    // storage message.
    void noPinAndUnreadableRecord()
    {
        auto out = open(false);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental.setupNotice")); }));
        QVERIFY(!scene_->item(QStringLiteral("parental-current-pin")));
        // The notice puts the focus on its cancel button, so Return alone closes it and the task
        // ends with false.
        QCOMPARE(scene_->focused(), QStringLiteral("parental.setupNotice.cancel"));
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return out->done; }));
        QCOMPARE(out->value, false);

        // Writes the record straight into the preferences, past createPin(), to get one the
        // control cannot use.
        runTask(fixture_->store().setPreference(QString::fromLatin1(ParentalControl::kPinKey),
                                                QStringLiteral("{\"salt\":\"\",\"verifier\":\"\"}")));
        // A new control has to meet this record, as the one from init() began with a store that
        // had none. The first dialog has ended by now, so nothing open still uses the control
        // being replaced.
        control_ = std::make_unique<ParentalControl>(&fixture_->store(), clock_);
        for (bool configure : {false, true}) {
            auto again = open(configure);
            // No key is sent here: in both modes the call must end by itself with false and leave
            // no dialog on the stack.
            QVERIFY(waitUntil([&] { return again->done; }));
            QCOMPARE(again->value, false);
            QCOMPARE(navigator()->depth(), 1);
            QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("dialogs.snackBar")); }));
            QQuickItem* snack = scene_->item(QStringLiteral("dialogs.snackBar"));
            QCOMPARE(snack->property("text").toString(),
                     QStringLiteral("Secure storage could not be opened. Restart the app."));
        }
    }

    // A check that ends after its dialog was covered does not open the lock.
    void coveredDialogDoesNotUnlock()
    {
        setPin(QStringLiteral("2468"));
        auto out = open(false);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental-current-pin")); }));
        type(QStringLiteral("parental-current-pin"), QStringLiteral("2468"));
        submit();
        // Must outlive the push below, which receives a pointer to it; as a local it lasts until
        // the test ends.
        QQmlComponent cover(scene_->view.engine());
        cover.setData("import QtQuick\nItem { objectName: \"cover\" }", QUrl());
        navigator()->push(QVariant::fromValue(&cover));
        // A fixed wait, because the test expects nothing to happen and so has no condition to poll
        // for. It gives the running check time to end.
        QTest::qWait(1500);
        QVERIFY(!control_->lockOpen());
        // The covered dialog is still on the stack, so its task stays pending and cleanup() takes
        // it down with the scene.
        QVERIFY(!out->done);
    }

    // The guard makes its page while the lock is open and destroys it the moment the lock closes.
    void routeGuardFollowsTheLock()
    {
        setPin(QStringLiteral("2468"));
        QQmlComponent component(scene_->view.engine());
        component.setData(R"(
import QtQuick
import Nuvaro
ParentalRouteGuard {
    child: Component { Item { objectName: "adult.page"; property string title } }
    childProperties: ({ title: "film" })
}
)", QUrl(QStringLiteral("qrc:/Nuvaro/GuardTest.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Initial properties are set before the component completes, so the guard already has its
        // control when its bindings first run.
        auto* guard = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"control", QVariant::fromValue(control_.get())}}));
        QVERIFY(guard);
        navigator()->push(QVariant::fromValue(guard));
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental.lockPage")); }));
        // With the lock closed the adult page must not exist at all, not even hidden behind the
        // lock page.
        QVERIFY(!scene_->item(QStringLiteral("adult.page")));

        QCOMPARE(runTask(control_->verify(QStringLiteral("2468"), true)), ParentalControl::Success);
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("adult.page")); }));
        // The title shows that childProperties reached the page the guard made.
        QCOMPARE(scene_->item(QStringLiteral("adult.page"))->property("title").toString(), QStringLiteral("film"));
        QVERIFY(!scene_->item(QStringLiteral("parental.lockPage")));
        // A QPointer becomes null when its object is destroyed, so the last check can tell a
        // destroyed page from one that was merely hidden or taken out of the scene.
        QPointer<QObject> page = guard->property("content").value<QObject*>();

        control_->lock();
        QVERIFY(waitUntil([this] { return scene_->item(QStringLiteral("parental.lockPage")); }));
        // Waits, because the page may be deleted a little after the lock page has appeared.
        QVERIFY(waitUntil([&] { return page.isNull(); }));
    }
};

QTEST_MAIN(TestParentalDialogs)
#include "tst_ui_dialog_parental.moc"
