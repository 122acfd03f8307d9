// The nuvaro program on its own: window title and geometry, exit codes, arguments.

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

namespace {

struct FoundWindow {
    xcb_window_t id = 0;
    QRect geometry;
};

QString windowName(xcb_connection_t* c, xcb_window_t w)
{
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    QString name;
    if (reply) {
        name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
    }
    return name;
}

bool isViewable(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return viewable;
}

// The top-level window with the given title, mapped, with its geometry in root coordinates.
FoundWindow findWindow(xcb_connection_t* c, const QString& title)
{
    FoundWindow found;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return found;
    xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (windowName(c, children[i]) != title || !isViewable(c, children[i]))
            continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, children[i], root, 0, 0), nullptr);
        if (g && t) {
            found.id = children[i];
            found.geometry = QRect(t->dst_x, t->dst_y, g->width, g->height);
        }
        free(g);
        free(t);
        break;
    }
    free(tree);
    return found;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// Asks the window to close the way a window manager's close button does.
void sendClose(xcb_connection_t* c, xcb_window_t w)
{
    xcb_client_message_event_t ev {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

}  // namespace

class TestRunner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowTitleGeometryAndCleanExit();
    void argumentsReachTheApplicationAsUtf8();
    void unusableApplicationLibraryExitsWithOne_data();
    void unusableApplicationLibraryExitsWithOne();

private:
    // A copy of the program with the given file as its data/app.so.
    QString installRunner(const QString& appLibrary);
    QTemporaryDir dir_;
    xcb_connection_t* x_ = nullptr;
    int installs_ = 0;
};

void TestRunner::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (run under tests/support/run-headless)");
    x_ = xcb_connect(nullptr, nullptr);
    QVERIFY(x_ && !xcb_connection_has_error(x_));
}

void TestRunner::cleanupTestCase()
{
    if (x_)
        xcb_disconnect(x_);
}

QString TestRunner::installRunner(const QString& appLibrary)
{
    const QString root = dir_.filePath(QString::number(++installs_));
    QDir().mkpath(root + QStringLiteral("/data"));
    const QString program = root + QStringLiteral("/nuvaro");
    if (!QFile::copy(QStringLiteral(NUVARO_BIN_DIR "/nuvaro"), program))
        return QString();
    QFile::setPermissions(program, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    if (!appLibrary.isEmpty() && !QFile::copy(appLibrary, root + QStringLiteral("/data/app.so")))
        return QString();
    return program;
}

void TestRunner::windowTitleGeometryAndCleanExit()
{
    const QString program = installRunner(QStringLiteral(NUVARO_STUB_DIR "/stub_app.so"));
    QVERIFY(!program.isEmpty());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForStarted());

    FoundWindow window;
    QVERIFY(nuvaro::test::waitUntil([&] { return (window = findWindow(x_, QStringLiteral("nuvaro"))).id != 0; }, 15000));
    QCOMPARE(window.geometry, QRect(10, 10, 1280, 720));

    sendClose(x_, window.id);
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void TestRunner::argumentsReachTheApplicationAsUtf8()
{
    const QString program = installRunner(QStringLiteral(NUVARO_STUB_DIR "/stub_app_fail.so"));
    QVERIFY(!program.isEmpty());
    const QString argsFile = dir_.filePath(QStringLiteral("args.json"));
    // QProcess passes arguments through the local 8-bit encoding, so run through env to send raw bytes.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("NUVARO_STUB_ARGS_FILE"), argsFile);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" first \"$(printf '\\377\\376')\" \"$(printf '\\303\\266')\" last"), program});
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitCode(), 1);  // this stand-in refuses to start
    QFile f(argsFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonArray args = QJsonDocument::fromJson(f.readAll()).array();
    QCOMPARE(args.toVariantList(), (QVariantList {QStringLiteral("first"), QString(), QString::fromUtf8("\xc3\xb6"), QStringLiteral("last")}));
}

void TestRunner::unusableApplicationLibraryExitsWithOne_data()
{
    QTest::addColumn<QString>("library");  // "" = none at all
    QTest::newRow("missing") << QString();
    QTest::newRow("not a library") << QStringLiteral("garbage");
    QTest::newRow("no entry point") << QStringLiteral(NUVARO_BIN_DIR "/libnuvaro_platform.so");
    QTest::newRow("entry refuses") << QStringLiteral(NUVARO_STUB_DIR "/stub_app_fail.so");
}

void TestRunner::unusableApplicationLibraryExitsWithOne()
{
    QFETCH(QString, library);
    QString source = library;
    if (library == QLatin1String("garbage")) {
        source = dir_.filePath(QStringLiteral("garbage.so"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not an ELF file");
    }
    const QString program = installRunner(source);
    QVERIFY(!program.isEmpty());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_ui_runner.moc"
