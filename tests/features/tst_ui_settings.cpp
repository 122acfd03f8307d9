// The settings page in the real application window under Xvfb: the categories and their rows by
// keyboard, a choice sheet that stores its pick, removing and refreshing a playlist, failures of
// the store and of a refresh, a switch row, a link that cannot be opened, the palette picker, and
// window grabs of every category, a sheet and the message card in two palettes and in Arabic.

#include "tst_ui_kit_scene.h"

#include "appearance/app_palette.h"
#include "appearance/player_preferences.h"
#include "appearance/theme.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "data/sql.h"
#include "features/app/app_main.h"
#include "features/app/app_state.h"
#include "features/frame/message_overlay.h"
#include "features/settings/settings_controller.h"
#include "features/shell/shell_state.h"
#include "features/ui/focus_traversal.h"
#include "features/ui/motion.h"
#include "l10n/app_localizations.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Builds an M3U list of six channels, Channel 0 to Channel 5, all in the group News. The counts in
// the tests rest on this: 6 channels for each imported source, 12 for both.
QByteArray playlist()
{
    QByteArray out = "#EXTM3U\n";
    // The template holds %1 twice and a single arg() fills both places, so the channel name and
    // its stream address share one number.
    for (int i = 0; i < 6; ++i)
        out += QStringLiteral("#EXTINF:-1 group-title=\"News\",Channel %1\nhttp://127.0.0.1:9/live/%1.ts\n").arg(i).toUtf8();
    return out;
}

// The id is picked by the caller because the tests build item names from it: "first" gives
// settings.row.source:first, settings.refresh.first and settings.remove.first.
Source urlSource(const QString& id, const QString& name, const QUrl& url)
{
    Source s;
    s.id = id;
    s.name = name;
    // The address is kept with the source, so a later refresh asks the same path again and gets
    // whatever the server answers by then.
    s.config = {{"type", "url"}, {"url", toStd(url.toString())}};
    return s;
}

// Two playlists imported from a loopback server: "First" (which the server can be told to fail
// for) and "Second".
struct TwoPlaylists {
    // Members are destroyed in reverse order, so the store outlives the server. The server stays
    // up for the whole test because a refresh contacts it again.
    LibraryFixture f;
    HttpTestServer server;
    TwoPlaylists()
    {
        server.route("/first.m3u", HttpTestResponse::text(playlist(), "audio/x-mpegurl"));
        server.route("/second.m3u", HttpTestResponse::text(playlist(), "audio/x-mpegurl"));
        // The importer may be a local object because runTask() finishes each import before the
        // constructor goes on. "First" is therefore stored before "Second" is begun.
        PlaylistImporter importer(&f.store());
        runTask(importer.import(urlSource("first", "First", server.url("/first.m3u"))));
        runTask(importer.import(urlSource("second", "Second", server.url("/second.m3u"))));
    }
};

// Stands in for the system's launcher: it records the address it was asked to open and reports
// failure, which sends the page down its cannot-open path.
class RefusingLauncher : public platform::UrlLauncher {
public:
    QList<QUrl> asked;
    bool launch(const QUrl& url) override
    {
        asked << url;
        return false;
    }
};

// Runs the application in a window on the fixture's keychain and drives it by key presses and item
// names. Tests declare it after TwoPlaylists, so it is torn down first, while the store still
// exists.
struct ShellApp {
    QQuickView view;
    // A QPointer turns null when the item is deleted, so state() then gives null instead of
    // following a dangling pointer.
    QPointer<QQuickItem> shell;

    explicit ShellApp(KeychainStore& keychain)
    {
        view.resize(1280, 720);
        StartOptions options;
        // Just the address is handed over, so the caller's keychain has to outlive this object.
        options.store.keychain = &keychain;
        runTask(startApplication(&view, options));
        view.requestActivate();
        // Key events need an active window to reach the focused item. A failure here gives a
        // warning, and the focus checks of the test decide the result.
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("the window did not become active");
        // The assignment inside the condition is intended: each try stores what it found. If the
        // wait runs out, shell stays null, settled() returns false and openSettings() fails with
        // it.
        waitUntil([&] { return (shell = FocusRegistry::find(&view, "shell.library")) != nullptr; });
    }
    ~ShellApp()
    {
        // Dispose comes first so that running work winds down, then the wait lasts until no task
        // runs and no reader is open. Without it, the view and the fixture's store could be
        // destroyed under work still using them.
        if (ShellState* s = state()) {
            s->dispose();
            waitUntil([&] { return s->runningTasks() == 0 && s->store()->activeReaders() == 0; });
        }
    }
    ShellState* state() const { return shell ? shell->property("shellState").value<ShellState*>() : nullptr; }
    // Looked up afresh on each call, since the page exists just while it is shown. The result is
    // null on other pages, and callers have to allow for that.
    SettingsController* settings()
    {
        QQuickItem* page = item("settings.page");
        return page ? page->property("controller").value<SettingsController*>() : nullptr;
    }
    // Gives null for a name that is not present, which the tests also use to see that a sheet,
    // dialog or row has gone.
    QQuickItem* item(const QString& name) { return FocusRegistry::find(&view, name); }
    QString focused() { return FocusRegistry::focusedName(&view); }
    // Sends whole clicks, press and release, one after another. Tests compare focused() right
    // after a plain step, but go through focusIs() where a page or sheet has to open first.
    void key(int k, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&view, Qt::Key(k));
    }
    bool settled()
    {
        // Both the shell and the settings controller must be idle. A missing controller counts as
        // idle because openSettings() calls this before the page exists; a missing shell state
        // does not.
        return waitUntil([&] {
            ShellState* s = state();
            SettingsController* c = settings();
            return s && !s->loading() && s->runningTasks() == 0 && (!c || c->runningTasks() == 0);
        });
    }
    bool focusIs(const QString& name)
    {
        // Polls instead of comparing once, since focus moves late when something opens or closes.
        // On a timeout the warning names the item that holds the focus instead.
        const bool ok = waitUntil([&] { return focused() == name; });
        if (!ok)
            qWarning("the focus is on %s", qPrintable(focused()));
        return ok;
    }
    // Opens the settings from the menu with the keyboard: the menu's last entry, Enter.
    bool openSettings()
    {
        if (!settled() || !focusIs("shell.menu.4"))
            return false;
        // The numbers in the entry names are not step counts: five Downs lead from shell.menu.4 to
        // shell.menu.6.
        key(Qt::Key_Down, 5);
        // Checked before Enter, so a changed menu fails here and does not open some other page.
        if (focused() != "shell.menu.6")
            return false;
        key(Qt::Key_Return);
        return settled() && item("settings.page") != nullptr;
    }
    // The rows of the shown list of a category, by name.
    QQuickItem* row(const QString& id) { return item("settings.row." + id); }
    QString grab(const QString& name)
    {
        // Leaves time for the last changes to be drawn before the window is captured.
        QTest::qWait(80);
        const QString path = artifactsDir() + "/" + name + ".png";
        const QImage image = view.grabWindow();
        // The path is returned only if the window gave an image and the file was written;
        // otherwise the string is empty, which callers test for. A repeated name overwrites the
        // earlier picture.
        return !image.isNull() && image.save(path) ? path : QString();
    }
};

// Reads the store itself, not the application's state. A key that was not stored gives an empty
// string, so comparing with QString() checks that nothing was written.
QString preference(LibraryFixture& f, const QString& key)
{
    return runTask(f.store().preference(key)).value_or(QString());
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Each test builds its own playlists and window, so their order does not matter to the
// store's contents.
class TestUiSettings : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and switches animations off, so the checks and window grabs
    // do not meet items halfway through a transition.
    void initTestCase() { Motion::instance()->setEnabled(false); }
    void categoriesAndRowsByKeyboard();
    void refreshIntervalSheetStoresItsPick();
    void removingAPlaylistAsksFirst();
    void refreshReadsTheNewList();
    void failedRefreshShowsTheMessage();
    void failingStoreKeepsTheOldRegion();
    void failingStoreKeepsWhatWasStored_data();
    void failingStoreKeepsWhatWasStored();
    void switchRowIsOneStop();
    void linkThatCannotOpenShowsTheAddress();
    void palettePickerChangesThePalette();
    void grabsOfEveryCategory_data();
    void grabsOfEveryCategory();
};

void TestUiSettings::categoriesAndRowsByKeyboard()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    // The page opens on its first category.
    QVERIFY(app.focusIs("settings.category.0"));
    QVERIFY(app.item("settings.list.0"));
    QVERIFY(app.item("settings.info.account-info"));
    // Down through the categories: each one shows its rows at once.
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("settings.category.1"));
    // Waits for both halves: the new list is there and the old one is gone, so one category's rows
    // do not linger beside another's.
    QVERIFY(waitUntil([&] { return app.item("settings.list.1") && !app.item("settings.list.0"); }));
    QVERIFY(app.row("source:first"));
    QVERIFY(app.row("source:second"));
    QVERIFY(app.row("add-playlist"));
    // Right enters the rows at the first one; Left returns to the same category.
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("settings.row.source:first"));
    // Along the row: its refresh and remove buttons; Left goes back one button, then to the
    // category.
    QTest::qWait(300);
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("settings.refresh.first"));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("settings.remove.first"));
    app.key(Qt::Key_Left);
    QCOMPARE(app.focused(), QString("settings.refresh.first"));
    app.key(Qt::Key_Left);
    QCOMPARE(app.focused(), QString("settings.category.1"));
    app.key(Qt::Key_Right);
    app.key(Qt::Key_Down);
    // Down from the first row goes to the next playlist's row, not to the buttons beside it; those
    // are reached with Right.
    QCOMPARE(app.focused(), QString("settings.row.source:second"));
    app.key(Qt::Key_Left);
    QCOMPARE(app.focused(), QString("settings.category.1"));
    // The About category: its rows, then Left from a category reaches the menu's Settings entry.
    app.key(Qt::Key_Down, 5);
    // Category 1 plus five steps is 6, the last index.
    QCOMPARE(app.focused(), QString("settings.category.6"));
    // The rows of this category carry plain names without the settings.row. prefix, so they are
    // looked up with item() and not row().
    QVERIFY(waitUntil([&] { return app.item("legal-privacy") != nullptr; }));
    app.key(Qt::Key_Left);
    QVERIFY(app.focusIs("shell.menu.6"));
    // Moving the focus to the menu does not leave the page; the settings are still the current
    // page until an entry is pressed.
    QCOMPARE(app.state()->currentPage(), int(ShellState::Settings));
    // Right from the menu goes back into the page.
    app.key(Qt::Key_Right);
    // Coming back from the menu lands on the first category, not on category 6 where the focus was
    // before.
    QVERIFY(app.focusIs("settings.category.0"));
}

void TestUiSettings::refreshIntervalSheetStoresItsPick()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Right);
    // The number of steps depends on the fixture: the two playlist rows come first, so another
    // playlist would push this row further down.
    app.key(Qt::Key_Down, 3);
    QCOMPARE(app.focused(), QString("settings.row.choose-refresh-interval"));
    app.key(Qt::Key_Return);
    // The sheet opens with the current interval (every 6 hours) focused and marked.
    QVERIFY(app.focusIs("settings.choice.2"));
    QVERIFY(app.item("settings.choice.mark"));
    QCOMPARE(app.item("settings.choice.title")->property("text").toString(), QString("Automatic update"));
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("settings.choice.3"));
    app.key(Qt::Key_Return);
    // The sheet closing does not prove the write is done, so settled() follows before the store is
    // read.
    QVERIFY(waitUntil([&] { return !app.item("settings.choice"); }));
    QVERIFY(app.settled());
    QCOMPARE(preference(lib.f, "refresh.interval"), QString("12h"));
    QCOMPARE(app.state()->refreshInterval(), RefreshInterval::every12h);
    QVERIFY(waitUntil([&] {
        // Other rows have a value label of the same name, so the search starts at this row's
        // parent item and not at the window.
        QQuickItem* value = FocusRegistry::find(app.row("choose-refresh-interval")->parentItem(), "settingsRow.value");
        return value && value->property("text").toString() == "Every 12 hours";
    }));
    // The focus is back on the row; Escape on a new sheet changes nothing.
    QVERIFY(app.focusIs("settings.row.choose-refresh-interval"));
    app.key(Qt::Key_Return);
    // The sheet now opens on choice 3, the interval just stored, where it opened on choice 2
    // before.
    QVERIFY(app.focusIs("settings.choice.3"));
    // Up moves the focus to choice 2 without picking it, so Escape has a pending move to throw
    // away and 12h must remain.
    app.key(Qt::Key_Up);
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !app.item("settings.choice"); }));
    QVERIFY(app.settled());
    QCOMPARE(preference(lib.f, "refresh.interval"), QString("12h"));
}

void TestUiSettings::removingAPlaylistAsksFirst()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Right);
    // From the playlist's row, the first Right reaches its refresh button and the second its
    // remove button.
    app.key(Qt::Key_Right, 2);
    QCOMPARE(app.focused(), QString("settings.remove.first"));
    // Asked with Cancel focused: Enter on it keeps the playlist.
    app.key(Qt::Key_Return);
    QVERIFY(app.focusIs("shell.confirm.cancel"));
    app.key(Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !app.item("shell.confirm"); }));
    QVERIFY(app.settled());
    QCOMPARE(runTask(lib.f.store().sources()).size(), 2);
    // Confirmed: gone from the store and from the rows.
    QQuickItem* remove = app.item("settings.remove.first");
    QVERIFY(remove);
    // Emits the button's signal directly. The way there by keyboard was covered above, and the
    // dialog must open the same way with Cancel focused.
    QMetaObject::invokeMethod(remove, "clicked");
    QVERIFY(app.focusIs("shell.confirm.cancel"));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("shell.confirm.yes"));
    app.key(Qt::Key_Return);
    QVERIFY(app.settled());
    // The row disappears after the removal has gone through the store, so the wait comes before
    // the checks of what is left.
    QVERIFY(waitUntil([&] { return !app.row("source:first"); }));
    const QList<Source> left = runTask(lib.f.store().sources());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].id, QString("second"));
    QVERIFY(app.row("source:second"));
    QCOMPARE(app.state()->sourceCount(), 1);
}

void TestUiSettings::refreshReadsTheNewList()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    QCOMPARE(lib.f.scalar("SELECT count(*) FROM channels WHERE source_id = 'first'"), 6);
    // The provider's list has grown by two channels.
    QByteArray grown = playlist();
    // The numbering goes on from the six existing channels, so the names and addresses are new and
    // the list holds 6 + 2 = 8.
    grown += "#EXTINF:-1 group-title=\"News\",Channel 6\nhttp://127.0.0.1:9/live/6.ts\n"
             "#EXTINF:-1 group-title=\"News\",Channel 7\nhttp://127.0.0.1:9/live/7.ts\n";
    // The same path gets a new answer. The stored source is unchanged, and just a fresh request
    // can bring in the two channels.
    lib.server.route("/first.m3u", HttpTestResponse::text(grown, "audio/x-mpegurl"));
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Right, 2);
    QCOMPARE(app.focused(), QString("settings.refresh.first"));
    app.key(Qt::Key_Return);
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.settings()->refreshingSources().isEmpty(); }));
    // The refresh replaces the source's channels: 8 is right, while adding the new list to the old
    // one would give 6 + 8 = 14.
    QCOMPARE(lib.f.scalar("SELECT count(*) FROM channels WHERE source_id = 'first'"), 8);
    QCOMPARE(lib.f.scalar("SELECT count(*) FROM channels WHERE source_id = 'second'"), 6);
    QVERIFY(app.state()->lastMessage() != "Refresh failed. Your saved playlist is still available.");
    // The shell reads the library again: the new channels are in its count.
    QVERIFY(waitUntil([&] { return app.state()->entryCount() == 14; }));
    QVERIFY(app.row("source:first"));
    // Reading the library again must not throw the focus off the button that was pressed.
    QCOMPARE(app.focused(), QString("settings.refresh.first"));
}

void TestUiSettings::failedRefreshShowsTheMessage()
{
    TwoPlaylists lib;
    // Set after the fixture has imported both playlists, so there is a saved copy to keep and the
    // refresh is what fails.
    lib.server.route("/first.m3u", HttpTestResponse::withStatus(500));
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down);
    QVERIFY(waitUntil([&] { return app.item("settings.refresh.first") != nullptr; }));
    // The import has already asked for this path, so the test compares with the count at this
    // point and not with zero.
    const int before = lib.server.requestCount("/first.m3u");
    QMetaObject::invokeMethod(app.item("settings.refresh.first"), "clicked");
    // A second press while it refreshes does nothing.
    QMetaObject::invokeMethod(app.item("settings.refresh.first"), "clicked");
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.state()->lastMessage() == "Refresh failed. Your saved playlist is still available."; }));
    // One request for two presses, which also shows that the failed answer is not followed by
    // another try.
    QCOMPARE(lib.server.requestCount("/first.m3u"), before + 1);
    // The saved playlist is still there.
    QCOMPARE(runTask(lib.f.store().sources()).size(), 2);
    QVERIFY(app.row("source:first"));
}

void TestUiSettings::failingStoreKeepsTheOldRegion()
{
    TwoPlaylists lib;
    // The store refuses to write the region.
    lib.f.store().database().runBlocking([](SqlConnection& c) {
        // The trigger refuses this one key, so the application can still write its other
        // preferences. It is created after the imports and before the application starts.
        c.exec("CREATE TRIGGER refuse_region BEFORE INSERT ON preferences WHEN NEW.key = 'contentRegion' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        return 0;
    });
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down, 5);
    QCOMPARE(app.focused(), QString("settings.category.5"));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("settings.row.choose-region"));
    app.key(Qt::Key_Return);
    QVERIFY(app.focusIs("settings.choice.1"));  // Sverige
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Return);  // Norge
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.state()->lastMessage() == lookupAppLocalizations(u"en")->storageError(); }));
    // The state must still hold the old region, so a refused write leaves no half-changed setting
    // in memory.
    QCOMPARE(app.state()->contentRegion(), QString("SE"));
    QVERIFY(waitUntil([&] {
        QQuickItem* value = FocusRegistry::find(app.row("choose-region")->parentItem(), "settingsRow.value");
        return value && value->property("text").toString() == "Sverige";
    }));
    // Empty and not "SE": the region shown is a default that was not stored, and the refused pick
    // left nothing behind.
    QCOMPARE(preference(lib.f, "contentRegion"), QString());
}

void TestUiSettings::failingStoreKeepsWhatWasStored_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("refusal");
    // The %1 becomes INSERT or UPDATE, in the trigger's name as well, so both can exist side by
    // side. The % in 'player.%' is an SQL wildcard; arg() leaves it alone as no digit follows.
    const QString preferences = "CREATE TRIGGER refuse_%1 BEFORE %1 ON preferences WHEN NEW.key = 'refresh.interval' "
                                "OR NEW.key LIKE 'player.%' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    QTest::newRow("refresh interval") << "interval" << preferences;
    QTest::newRow("player preference") << "switch" << preferences;
    // Here %1 fills nothing but the name; the trigger fires on DELETE whatever is put in.
    QTest::newRow("removal") << "remove" << "CREATE TRIGGER refuse_%1 BEFORE DELETE ON sources BEGIN SELECT RAISE(ABORT, 'refused'); END";
}

void TestUiSettings::failingStoreKeepsWhatWasStored()
{
    QFETCH(QString, what);
    QFETCH(QString, refusal);
    TwoPlaylists lib;
    lib.f.store().database().runBlocking([&](SqlConnection& c) {
        c.exec(refusal.arg("INSERT").toStdString());
        // A preference can be written as a new row or over an old one, so both ways are blocked.
        // The removal text does not mention preferences and gets its single trigger from the call
        // above.
        if (refusal.contains("preferences"))
            c.exec(refusal.arg("UPDATE").toStdString());
        return 0;
    });
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    const auto rowValue = [&](const QString& row) {
        // Gives an empty string while the row is missing, so it can be polled while the list is
        // being rebuilt.
        QQuickItem* value = app.row(row) ? FocusRegistry::find(app.row(row)->parentItem(), "settingsRow.value") : nullptr;
        return value ? value->property("text").toString() : QString();
    };
    // Read from the running application, so the test does not depend on which way the clock is set
    // by default.
    const bool clockBefore = app.state()->playerPreferences().clock;
    if (what == "interval") {
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Down, 3);
        QCOMPARE(app.focused(), QString("settings.row.choose-refresh-interval"));
        app.key(Qt::Key_Return);
        QVERIFY(app.focusIs("settings.choice.2"));
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Return);  // every 12 hours
    } else if (what == "switch") {
        app.key(Qt::Key_Down, 3);
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Down, 3);
        QCOMPARE(app.focused(), QString("settings.row.switch-clock"));
        app.key(Qt::Key_Return);
    } else {
        app.key(Qt::Key_Down);
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Right, 2);
        QCOMPARE(app.focused(), QString("settings.remove.first"));
        app.key(Qt::Key_Return);
        QVERIFY(app.focusIs("shell.confirm.cancel"));
        app.key(Qt::Key_Right);
        app.key(Qt::Key_Return);
    }
    QVERIFY(app.settled());
    // All three data rows must end in the same storage message, whichever write was refused.
    QVERIFY(waitUntil([&] { return app.state()->lastMessage() == lookupAppLocalizations(u"en")->storageError(); }));
    // What shows is what is stored.
    QCOMPARE(app.state()->refreshInterval(), RefreshInterval::every6h);
    // Empty because six hours is the default and was not stored; a stored "12h" would mean the
    // refused write got through.
    QCOMPARE(preference(lib.f, "refresh.interval"), QString());
    QCOMPARE(app.state()->playerPreferences().clock, clockBefore);
    // Loads the preferences anew from the store, so the check covers what a next start would read
    // as well as what is in memory.
    QCOMPARE(runTask(PlayerPreferences::load(lib.f.store())).clock, clockBefore);
    QCOMPARE(runTask(lib.f.store().sources()).size(), 2);
    // The playlist rows belong to category 1. In the switch case category 3 is shown and they are
    // absent, so the row is demanded for the removal alone.
    QVERIFY(app.row("source:first") || what != "remove");
    if (what == "interval")
        QVERIFY(waitUntil([&] { return rowValue("choose-refresh-interval") == "Every 6 hours"; }));
    if (what == "switch") {
        QQuickItem* indicator = FocusRegistry::find(app.row("switch-clock")->parentItem(), "settingsSwitch");
        QVERIFY(indicator);
        QCOMPARE(indicator->property("on").toBool(), clockBefore);
    }
}

void TestUiSettings::switchRowIsOneStop()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down, 3);
    QVERIFY(waitUntil([&] { return app.item("settings.list.3") != nullptr; }));
    app.key(Qt::Key_Right);
    QCOMPARE(app.focused(), QString("settings.row.controls-timeout"));
    app.key(Qt::Key_Down, 3);
    QCOMPARE(app.focused(), QString("settings.row.switch-clock"));
    const bool before = app.state()->playerPreferences().clock;
    // The switch itself is no focus stop of its own.
    QQuickItem* indicator = FocusRegistry::find(app.row("switch-clock")->parentItem(), "settingsSwitch");
    QVERIFY(indicator);
    QVERIFY(!FocusTraversalGroup::isFocusable(indicator));
    // Climbs from the switch through its parents and stops at the row. A focusable item anywhere
    // in between would be a second stop for the keys.
    for (QQuickItem* p = indicator; p && p != app.row("switch-clock"); p = p->parentItem())
        QVERIFY(!FocusTraversalGroup::isFocusable(p));
    app.key(Qt::Key_Return);
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.state()->playerPreferences().clock != before; }));
    // A press handled twice would flip the setting and flip it back. The pause gives a second flip
    // time to arrive before the value is checked again.
    QTest::qWait(100);
    QCOMPARE(app.state()->playerPreferences().clock, !before);
    QVERIFY(waitUntil([&] { return indicator->property("on").toBool() == !before; }));
    // Down and Up step between the neighbouring rows, past nothing in between.
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("settings.row.subtitle-size"));
    app.key(Qt::Key_Up);
    QCOMPARE(app.focused(), QString("settings.row.switch-clock"));
    // Stored: a new shell reads the flipped state.
    QCOMPARE(runTask(PlayerPreferences::load(lib.f.store())).clock, !before);
    // A click on the switch is a click on the row: one more flip, back to the start.
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, indicator->mapToScene({indicator->width() / 2, indicator->height() / 2}).toPoint());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return app.state()->playerPreferences().clock == before; }));
    QTest::qWait(100);
    QCOMPARE(app.state()->playerPreferences().clock, before);
    QCOMPARE(runTask(PlayerPreferences::load(lib.f.store())).clock, before);
}

void TestUiSettings::linkThatCannotOpenShowsTheAddress()
{
    auto* launcher = new RefusingLauncher;
    auto& registry = platform::PlatformRegistry::instance();
    // Registered before the application starts, so the page finds this launcher when the link is
    // pressed.
    registry.registerService(QString::fromLatin1(platform::service::urlLauncher), launcher);
    TwoPlaylists lib;
    {
        // The inner scope ends the application before the launcher is unregistered and deleted, so
        // nothing running can still call it.
        ShellApp app(lib.f.keychain());
        QVERIFY(app.openSettings());
        QVERIFY(app.focusIs("settings.category.0"));
        app.key(Qt::Key_Down, 6);
        app.key(Qt::Key_Right);
        QCOMPARE(app.focused(), QString("legal-privacy"));
        app.key(Qt::Key_Down, 2);
        QCOMPARE(app.focused(), QString("legal-support"));
        app.key(Qt::Key_Return);
        QVERIFY(app.focusIs("settings.legalFailed.cancel"));
        QCOMPARE(launcher->asked.size(), 1);
        // Just the end of the address is fixed here; the next check compares the shown text with
        // the whole address that was asked for.
        QVERIFY(launcher->asked[0].toString().endsWith("/support/"));
        QCOMPARE(app.item("settings.legalFailed.address")->property("text").toString(), launcher->asked[0].toString());
        app.key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !app.item("settings.legalFailed"); }));
        QVERIFY(app.focusIs("legal-support"));
    }
    // Taken out of the registry before the delete, so no pointer to a deleted launcher stays there
    // for later tests.
    registry.unregisterService(QString::fromLatin1(platform::service::urlLauncher));
    delete launcher;
}

void TestUiSettings::palettePickerChangesThePalette()
{
    TwoPlaylists lib;
    ShellApp app(lib.f.keychain());
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    app.key(Qt::Key_Down, 2);
    QVERIFY(waitUntil([&] { return app.item("settings.palettePicker") != nullptr; }));
    QQuickItem* ocean = app.item("palette.ocean");
    QVERIFY(ocean);
    // The click goes to the middle of the swatch, converted from its own coordinates to those of
    // the window.
    QTest::mouseClick(&app.view, Qt::LeftButton, {}, ocean->mapToScene(QPointF(ocean->width() / 2, ocean->height() / 2)).toPoint());
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return Theme::instance()->paletteName() == "ocean"; }));
    // The palette must reach the store as well as the running theme, or the choice would be lost
    // at the next start.
    QCOMPARE(preference(lib.f, "palette"), QString("ocean"));
}

void TestUiSettings::grabsOfEveryCategory_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QString>("language");
    // Palette and language both go into the picture names, so each pair has to be unique or a row
    // would overwrite another's files.
    QTest::newRow("mint") << "mint" << "en";
    QTest::newRow("sunset") << "sunset" << "en";
    QTest::newRow("arabic") << "mint" << "ar";
}

void TestUiSettings::grabsOfEveryCategory()
{
    QFETCH(QString, palette);
    QFETCH(QString, language);
    TwoPlaylists lib;
    // Both preferences are written before the application starts, so it comes up in this palette
    // and language with no switch during the run.
    runTask(lib.f.store().setPreference("palette", palette));
    runTask(lib.f.store().setPreference("locale", language));
    ShellApp app(lib.f.keychain());
    QVERIFY(waitUntil([&] { return appStateOf(&app.view) && appStateOf(&app.view)->loaded(); }));
    QVERIFY(app.openSettings());
    QVERIFY(app.focusIs("settings.category.0"));
    // Seven categories, 0 to 6. The first is already focused, so Down is pressed from the second
    // round on, and the loop ends on category 6.
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            app.key(Qt::Key_Down);
        QVERIFY(waitUntil([&] { return app.item(QString("settings.list.%1").arg(i)) != nullptr; }));
        // The first arg() fills %1 and %2 together and the second fills %3, giving for example
        // settings-mint-ar-category-0.
        QVERIFY(!app.grab(QString("settings-%1-%2-category-%3").arg(palette, language).arg(i)).isEmpty());
    }
    // A choice sheet: the theme.
    app.key(Qt::Key_Up, 4);
    // The Arabic layout is mirrored, so the rows lie to the left of the categories and Left enters
    // them.
    app.key(language == "ar" ? Qt::Key_Left : Qt::Key_Right);
    app.key(Qt::Key_Down);
    QCOMPARE(app.focused(), QString("settings.row.choose-theme"));
    app.key(Qt::Key_Return);
    QVERIFY(app.focusIs("settings.choice.0"));
    QVERIFY(!app.grab(QString("settings-%1-%2-sheet").arg(palette, language)).isEmpty());
    app.key(Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !app.item("settings.choice"); }));
    // The message card over the page.
    QVERIFY(deviceMessageBoard().offer(DeviceMessage{"grab-" + palette + language, "The service will be down tonight from 02:00 to 03:00.", 0}));
    QVERIFY(app.focusIs("message-close"));
    QVERIFY(!app.grab(QString("message-%1-%2").arg(palette, language)).isEmpty());
    app.key(Qt::Key_Escape);
    // The message board is shared by the whole process, so the card must be gone before the next
    // data row offers its own.
    QVERIFY(waitUntil([&] { return !deviceMessageBoard().shown(); }));
    // Closing the card gives the focus back to the row that had it before the message came.
    QVERIFY(app.focusIs("settings.row.choose-theme"));
}

// Supplies main() with the application object and runs the class. The moc file is included below
// because a class with Q_OBJECT in a source file needs its generated code compiled along with it.
QTEST_MAIN(TestUiSettings)
#include "tst_ui_settings.moc"
