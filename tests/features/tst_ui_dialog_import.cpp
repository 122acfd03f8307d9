// The add-playlist dialog driven through a real Qt Quick scene: playlists from a loopback
// server, from a picked file and from a fake Xtream-Codes server land in a real library store.

#include "data/library_store.h"
#include "data/picked_copy.h"
#include "features/dialogs/import_dialog.h"
#include "features/ui/navigator.h"
#include "platform/file_picker.h"
#include "platform/platform_registry.h"
#include "support/http_test_server.h"
#include "support/library_fixtures.h"
#include "support/test_env.h"
#include "tst_ui_kit_scene.h"

#include <QFile>
#include <QQuickItem>
#include <QUrlQuery>
#include <QtTest>
#include <deque>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// Answers each pick with the next queued path (nothing = cancelled).
class FakePicker final : public platform::FilePicker {
public:
    // An std::nullopt entry stands for a cancelled pick, and an empty queue gives the same result.
    // Queue it explicitly when a cancel has to come between two real picks.
    std::deque<std::optional<QString>> answers;
    QStringList extensions;
    // Nothing here suspends, so the answer is ready at once. A pick made without a queued answer
    // reads as a cancel and does not block the test.
    QCoro::Task<std::optional<QString>> pickFile(QStringList wanted) override
    {
        extensions = wanted;
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Both parameters are taken by value and so live in the coroutine frame. The flag stays valid even
// if the test function has already returned when the dialog's task ends. If the task throws, the
// co_await rethrows and the flag stays false.
QCoro::Task<> record(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// Each entry gets its own name and address from i, so the number of stored channels can be
// compared with count: playlist(3) gives Channel 0 to Channel 2. A count of 0 leaves just the
// header line.
QByteArray playlist(int count)
{
    QByteArray out = "#EXTM3U\n";
    for (int i = 0; i < count; ++i)
        out += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://127.0.0.1/live/" +
               QByteArray::number(i) + ".ts\n";
    return out;
}

// The home page is the item that open() hands to showImportDialog(). With no dialog above it the
// navigator's depth is 1, which dismissedImportRunsOn() relies on.
const QByteArray kScene = R"(
Navigator {
    objectName: "nav"
    home: Component { FocusScope { objectName: "home"; focus: true } }
}
)";

}  // namespace

// Drives the dialog by object names, focus and key presses, then reads the store to see what was
// imported. Each test function, and each data row, gets a new store and scene from init(); the
// picker is shared by the whole run.
class TestImportDialog : public QObject {
    Q_OBJECT

private:
    // Declared before scene_, so that it is also destroyed after it: the dialog in the scene works
    // on this store.
    std::unique_ptr<LibraryFixture> fixture_;
    std::unique_ptr<Scene> scene_;
    // The platform registry is given the address of this member, so it has to live as long as the
    // test object and is not rebuilt between tests.
    FakePicker picker_;

    Navigator* navigator() { return qobject_cast<Navigator*>(scene_->root()); }
    QQuickItem* item(const QString& name) { return scene_->item(name); }
    // A missing item and an empty text both give an empty string. A comparison with "" therefore
    // shows that no message is displayed, not that the item exists.
    QString text(const QString& name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    // Shows the dialog on the home page and returns a flag that turns true when the dialog's task
    // has finished. Tests use the flag to tell a closed dialog from an open one.
    std::shared_ptr<bool> open()
    {
        auto done = std::make_shared<bool>(false);
        record(showImportDialog(item(QStringLiteral("home")), &fixture_->store()), done);
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // value, hence the lambda. A timeout is recorded as a failure and open() still returns the
        // flag.
        [&] { QVERIFY(waitUntil([this] { return item(QStringLiteral("import.name")) != nullptr; })); }();
        return done;
    }
    // Sets the property directly without key events, replacing the former text and leaving the
    // focus where it was.
    void fill(const QString& field, const QString& value)
    {
        QQuickItem* i = item(field);
        QVERIFY2(i, qPrintable(field));
        i->setProperty("text", value);
    }
    // Index 0 is the address form, 1 the file form and 2 the account form. The segment needs the
    // focus first because the key goes to the focused item.
    void chooseKind(int index)
    {
        QQuickItem* segment = item(QStringLiteral("import.kind.%1").arg(index));
        QVERIFY(segment);
        segment->forceActiveFocus();
        scene_->key(Qt::Key_Return);
    }
    // Needs an open dialog, since the button is used without a null check. It does not wait for
    // any outcome; callers wait for the question, the error or the closed dialog.
    void pressImport()
    {
        item(QStringLiteral("import.submit"))->forceActiveFocus();
        scene_->key(Qt::Key_Return);
    }
    QList<Source> sources() { return runTask(fixture_->store().sources()); }
    // Adult entries are included and the limit is far above the largest test playlist (200), so
    // the size of the result is the full number of channels of that source.
    QList<LibraryChannel> entries(const QString& sourceId)
    {
        return fixture_->channels(ChannelQuery{.includeAdult = true, .limit = 100000, .sourceId = sourceId});
    }

private slots:
    void initTestCase()
    {
        // Registered once, before any dialog opens, so that the file button reaches the fake and
        // no native picker appears.
        platform::PlatformRegistry::instance().registerService(QString::fromLatin1(platform::service::filePicker),
                                                               &picker_);
    }
    void init()
    {
        fixture_ = std::make_unique<LibraryFixture>();
        scene_ = std::make_unique<Scene>();
        QVERIFY(scene_->load(kScene));
        QVERIFY(scene_->show());
        QVERIFY(waitUntil([this] { return item(QStringLiteral("home")) != nullptr; }));
        // The picker outlives the single test, so answers left over from a test that stopped early
        // would otherwise be served to the next one.
        picker_.answers.clear();
    }
    void cleanup()
    {
        // Imports of dismissed dialogs end before their store goes.
        QVERIFY(waitUntil([] { return ImportDialogState::importsRunning() == 0; }, 20000));
        // The scene goes first because the dialog in it was given a pointer to the fixture's
        // store.
        scene_.reset();
        fixture_.reset();
    }

    // A plain-HTTP address asks first (the scheme in any case); declining changes nothing,
    // continuing imports the playlist, stores the trimmed name and closes the dialog.
    void addFromAddress()
    {
        HttpTestServer server;
        server.route("/list.m3u", HttpTestResponse::text(playlist(3)));
        auto done = open();
        fill("import.name", "  My list  ");
        // The replace changes the scheme alone, and the added blanks must be trimmed before the
        // address is checked and used.
        fill("import.address", "  " + server.url("/list.m3u").toString().replace("http:", "HTTP:") + " ");
        pressImport();
        QVERIFY(waitUntil([this] { return item("import.httpConfirm") != nullptr; }));
        // The question opens with Continue focused, so declining has to move the focus to Cancel
        // before Return is pressed.
        QVERIFY(waitUntil([this] { return scene_->focused() == "import.httpConfirm.continue"; }));
        item("import.httpConfirm.cancel")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return item("import.httpConfirm") == nullptr; }));
        // There is no event to wait for when nothing should happen. The short pause gives an
        // unwanted import time to show up in the store or in the server's request list.
        QTest::qWait(50);
        QVERIFY(sources().isEmpty());
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!*done);

        pressImport();
        QVERIFY(waitUntil([this] { return item("import.httpConfirm.continue") != nullptr; }));
        // Waits for the focus and not just for the button, because Return goes to whichever item
        // has the focus at that moment.
        QVERIFY(waitUntil([this] { return scene_->focused() == "import.httpConfirm.continue"; }));
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return *done; }, 30000));
        const QList<Source> stored = sources();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].name, QStringLiteral("My list"));
        QCOMPARE(stored[0].id.size(), 64);
        QCOMPARE(stored[0].config.value("type", ""), std::string("url"));
        // The address is stored without the outer blanks but with its upper-case scheme, so it is
        // trimmed and not rewritten.
        QCOMPARE(QString::fromStdString(stored[0].config.value("url", "")),
                 server.url("/list.m3u").toString().replace("http:", "HTTP:"));
        QCOMPARE(entries(stored[0].id).size(), 3);
    }

    // An https address never asks; a failing import shows the one failure text, keeps the
    // fields and lets the user try again.
    void failureKeepsTheForm()
    {
        auto done = open();
        fill("import.name", "Broken");
        // This test starts no server, so the connection is expected to fail. The long timeout
        // below leaves room for a slow network error.
        fill("import.address", "https://127.0.0.1:1/none.m3u");
        pressImport();
        QVERIFY(waitUntil([this] {
            return text("import.error") == "Could not import playlist. Check the address, file format and credentials.";
        }, 20000));
        QVERIFY(!item("import.httpConfirm"));
        QVERIFY(!item("import.progress"));
        // The button is disabled while an import runs, as dismissedImportRunsOn() checks, so being
        // enabled here means that the form can be submitted again.
        QVERIFY(item("import.submit")->isEnabled());
        QCOMPARE(text("import.address"), QStringLiteral("https://127.0.0.1:1/none.m3u"));
        QVERIFY(!*done);
        // Choosing a kind clears the error.
        chooseKind(2);
        QVERIFY(!item("import.error"));
    }

    void invalidInput_data()
    {
        // The kind is the segment index used by chooseKind(). In values an empty string means that
        // the field is left untouched; in messages it means that no message is expected.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("values");  // name, address, username, password
        QTest::addColumn<QStringList>("messages");  // the same fields' messages
        const QString req = "Complete this field.";
        const QString url = "Enter a valid HTTP or HTTPS address.";
        // Both fields complain after a single press, so checking does not stop at the first bad
        // field. An empty address gets the address message, not the "Complete this field." one.
        QTest::newRow("empty url form") << 0 << QStringList{"", "", "", ""} << QStringList{req, url, "", ""};
        QTest::newRow("blank name") << 0 << QStringList{"   ", "https://a.example/x", "", ""} << QStringList{req, "", "", ""};
        // The host is valid here; the name and password inside the address are what gets it
        // rejected.
        QTest::newRow("user information") << 0 << QStringList{"n", "http://u:p@127.0.0.1/x", "", ""}
                                          << QStringList{"", url, "", ""};
        QTest::newRow("other scheme") << 0 << QStringList{"n", "ftp://127.0.0.1/x", "", ""} << QStringList{"", url, "", ""};
        QTest::newRow("no host") << 0 << QStringList{"n", "http:///x", "", ""} << QStringList{"", url, "", ""};
        QTest::newRow("xtream empty account") << 2 << QStringList{"n", "https://a.example", "", ""}
                                              << QStringList{"", "", req, req};
        // A host name without a scheme is not completed to a full address but refused.
        QTest::newRow("xtream bad server") << 2 << QStringList{"n", "a.example", "u", "p"} << QStringList{"", url, "", ""};
    }
    // Invalid fields show their messages under them and nothing is imported or asked.
    void invalidInput()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, values);
        QFETCH(QStringList, messages);
        auto done = open();
        chooseKind(kind);
        const QStringList fields{"import.name", "import.address", "import.username", "import.password"};
        for (int i = 0; i < 4; ++i) {
            // The address form has no account fields, so filling them would fail inside fill().
            // Skipping empty values lets one loop serve both kinds.
            if (!values[i].isEmpty())
                fill(fields[i], values[i]);
        }
        pressImport();
        QTest::qWait(50);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(text(fields[i] + ".error"), messages[i]);
        QVERIFY(!item("import.httpConfirm"));
        QVERIFY(!item("import.progress"));
        QVERIFY(sources().isEmpty());
        QVERIFY(!*done);
    }

    // Fields hidden by the kind keep their text and are not checked; account fields of blanks
    // pass.
    void kindSwitchKeepsText()
    {
        auto done = open();
        chooseKind(2);
        fill("import.address", "https://a.example");
        fill("import.username", " ");
        fill("import.password", " ");
        // The name is still empty, so this press cannot start an import. Its message below proves
        // that the check ran, which gives the missing username message its meaning.
        pressImport();
        QTest::qWait(50);
        QCOMPARE(text("import.username.error"), QString());
        QCOMPARE(text("import.name.error"), QStringLiteral("Complete this field."));
        chooseKind(0);
        QVERIFY(!item("import.username"));
        QCOMPARE(text("import.address"), QStringLiteral("https://a.example"));
        chooseKind(1);
        fill("import.name", "File list");
        pressImport();
        // The account address typed earlier plays no part for a file. A missing file is reported
        // in the general error text, not under a field.
        QVERIFY(waitUntil([this] { return text("import.error") == "No file selected"; }));
        chooseKind(2);
        // The username item was gone while the address form was shown, so its text must have been
        // kept outside the item to come back now.
        QCOMPARE(text("import.username"), QStringLiteral(" "));
    }

    // A picked file is imported and left where it is; the program's own copy of a file goes
    // when another pick replaces it or is cancelled.
    void addFromFile()
    {
        QTemporaryDir userDir;
        const QString userFile = userDir.filePath("mine.m3u");
        {
            // The inner block closes the file, which writes out buffered data before QFile::copy()
            // reads it.
            QFile f(userFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(playlist(4));
        }
        // The place decides the fate of the file: this one lies in the program's folder for picked
        // copies and may be deleted, while userFile lies outside it and must stay.
        const QString copy = pickedCopyFolder() + "/copy.m3u8";
        QVERIFY(QFile::copy(userFile, copy));

        auto done = open();
        chooseKind(1);
        QCOMPARE(text("import.file"), QStringLiteral("Choose file"));
        // Three picks in order: the program's copy, a cancel, then the user's file. The focus
        // stays on the file button, so each further Return opens the next pick.
        picker_.answers = {copy, std::nullopt, userFile};
        item("import.file")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return text("import.file") == "copy.m3u8"; }));
        QCOMPARE(picker_.extensions, (QStringList{"m3u", "m3u8"}));
        scene_->key(Qt::Key_Return);
        // A cancel does not keep the earlier choice. The button returns to its first label and the
        // copy, now unused, is deleted.
        QVERIFY(waitUntil([this] { return text("import.file") == "Choose file"; }));
        QVERIFY(!QFile::exists(copy));
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return text("import.file") == "mine.m3u"; }));

        fill("import.name", "Local");
        pressImport();
        QVERIFY(waitUntil([&] { return *done; }, 30000));
        const QList<Source> stored = sources();
        QCOMPARE(stored.size(), 1);
        // Comparing the whole dump shows that no path is stored with the source, just its type.
        QCOMPARE(QString::fromStdString(stored[0].config.dump()), QStringLiteral(R"({"type":"file"})"));
        QCOMPARE(entries(stored[0].id).size(), 4);
        QVERIFY(QFile::exists(userFile));
    }

    // An Xtream-Codes account over plain HTTP asks the same question, then its lists are read.
    void addFromXtream()
    {
        HttpTestServer server;
        QStringList users;
        // The handler may run on another thread than the test, so access to users is guarded on
        // both sides.
        std::mutex mutex;
        server.handle("/player_api.php", [&](const HttpTestRequest& r) {
            // Takes what follows the question mark: "/player_api.php?action=x" becomes "action=x".
            const QUrlQuery query(QString::fromUtf8(r.target.mid(r.target.indexOf('?') + 1)));
            {
                std::lock_guard lock(mutex);
                users.append(query.queryItemValue("username", QUrl::FullyDecoded) + "/" + query.queryItemValue("password", QUrl::FullyDecoded));
            }
            const QString action = query.queryItemValue("action");
            if (action == "get_live_categories")
                return HttpTestResponse::text(R"([{"category_id":"1","category_name":"News"}])", "application/json");
            if (action == "get_live_streams")
                return HttpTestResponse::text(
                    R"([{"num":1,"name":"News One","stream_id":42,"category_id":"1"},)"
                    R"({"num":2,"name":"News Two","stream_id":43,"category_id":"1"}])",
                    "application/json");
            // Any other request, including one without an action, gets an empty list. The two live
            // streams above are thus the two entries expected at the end.
            return HttpTestResponse::text("[]", "application/json");
        });
        auto done = open();
        chooseKind(2);
        QCOMPARE(item("import.address")->property("label").toString(), QStringLiteral("Server URL"));
        fill("import.name", "Account");
        fill("import.address", server.url("/").toString());
        fill("import.username", "user");
        fill("import.password", "p w");
        pressImport();
        QVERIFY(waitUntil([this] { return item("import.httpConfirm.continue") != nullptr; }));
        item("import.httpConfirm.continue")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return *done; }, 30000));
        const QList<Source> stored = sources();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].config.value("username", ""), std::string("user"));
        QCOMPARE(stored[0].config.value("password", ""), std::string("p w"));
        QCOMPARE(entries(stored[0].id).size(), 2);
        std::lock_guard lock(mutex);
        QVERIFY(!users.isEmpty());
        // QUrlQuery does not turn a plus sign into a space. A blank sent as %20 reads back as "p
        // w" and one sent as a plus as "p+w"; both are accepted encodings.
        QVERIFY2(users.first() == "user/p w" || users.first() == "user/p+w", qPrintable(users.first()));
    }

    // A click outside closes the dialog even while it imports; the import runs to its end.
    void dismissedImportRunsOn()
    {
        HttpTestServer server;
        HttpTestResponse slow = HttpTestResponse::text(playlist(200));
        // playlist(200) is 13988 bytes, so at 2048 bytes per interval it takes seven pieces 40 ms
        // apart. That leaves roughly a quarter of a second to see the progress and click outside.
        slow.bytesPerInterval = 2048;
        slow.intervalMs = 40;
        server.route("/slow.m3u", slow);
        auto done = open();
        fill("import.name", "Slow");
        fill("import.address", server.url("/slow.m3u").toString());
        pressImport();
        QVERIFY(waitUntil([this] { return item("import.httpConfirm.continue") != nullptr; }));
        item("import.httpConfirm.continue")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QVERIFY(waitUntil([this] { return item("import.progress") != nullptr; }));
        QCOMPARE(item("import.progress")->findChildren<QQuickItem*>().isEmpty(), false);
        QVERIFY(!item("import.submit")->isEnabled());
        QVERIFY(!item("import.name")->isEnabled());
        // This corner lies outside the dialog's card, so the click dismisses it.
        scene_->click(QPoint(4, 4));
        QVERIFY(waitUntil([&] { return *done; }));
        QCOMPARE(navigator()->depth(), 1);
        // The dialog's task has ended while the store is still empty, which shows that closing did
        // not wait for the import.
        QVERIFY(sources().isEmpty());
        QVERIFY(waitUntil([&] {
            const QList<Source> s = sources();
            return s.size() == 1 && entries(s[0].id).size() == 200;
        }, 20000));
        QVERIFY(waitUntil([] { return ImportDialogState::importsRunning() == 0; }, 20000));
    }

    // Up and Down walk the fields of the kind and the Import button; a field's keyboard action
    // moves on and the last one goes to the button without importing.
    void keyChain()
    {
        auto done = open();
        chooseKind(2);
        item("import.name")->forceActiveFocus();
        // The button appears twice because Down on the last stop must leave the focus there and
        // not wrap around.
        const QStringList down{"import.address", "import.username", "import.password", "import.submit", "import.submit"};
        for (const QString& next : down) {
            scene_->key(Qt::Key_Down);
            QCOMPARE(scene_->focused(), next);
        }
        scene_->key(Qt::Key_Up);
        QCOMPARE(scene_->focused(), QStringLiteral("import.password"));
        scene_->key(Qt::Key_Return);
        QCOMPARE(scene_->focused(), QStringLiteral("import.submit"));
        // The name is empty, so a started import would have put a message here. Its absence shows
        // that Return in the last field just moved the focus.
        QCOMPARE(text("import.name.error"), QString());
        item("import.name")->forceActiveFocus();
        scene_->key(Qt::Key_Return);
        QCOMPARE(scene_->focused(), QStringLiteral("import.address"));
        item("import.name")->forceActiveFocus();
        scene_->key(Qt::Key_Up);
        // Compares just the prefix, so the test does not depend on which segment receives the
        // focus.
        QVERIFY(scene_->focused().startsWith("import.kind"));

        // For a file the chain is name, file button, Import; the address and account fields drop
        // out of it.
        chooseKind(1);
        item("import.name")->forceActiveFocus();
        scene_->key(Qt::Key_Down);
        QCOMPARE(scene_->focused(), QStringLiteral("import.file"));
        scene_->key(Qt::Key_Down);
        QCOMPARE(scene_->focused(), QStringLiteral("import.submit"));
        scene_->key(Qt::Key_Up);
        QCOMPARE(scene_->focused(), QStringLiteral("import.file"));
        QVERIFY(!*done);
    }
};

// The test class is declared in a source file, so the moc output has to be included after it for
// its slots to be found.
QTEST_MAIN(TestImportDialog)
#include "tst_ui_dialog_import.moc"
