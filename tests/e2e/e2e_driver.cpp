/*
 * Drives the real program from outside, as a child process on the X display. Program::start
 * launches it and finds its window; after that, keys and mouse go in through xdotool, pictures
 * come back through ImageMagick's import, and the library file is read with sqlite3. Since the
 * tests see just pixels and rows, progress is judged by polling: a picture is taken, an action
 * sent, and new pictures are compared with the first. ServedChannels supplies generated clips and
 * a playlist over loopback, and the walks at the end combine these steps into routes through the
 * interface.
 */
#include "e2e_driver.h"

#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <cstring>

namespace nuvaro::e2e {

// Returns the tool's standard output, or nullopt when it cannot start, runs too long, crashes or
// exits with a code other than 0. A tool that succeeds without printing gives an empty array,
// which is not nullopt. The timeout applies to starting and to finishing separately.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    // Warnings on stderr must stay out of the result, which grab() decodes as a PNG and others
    // split into lines.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(timeoutMs))
        return std::nullopt;
    // A tool that reads its standard input gets end of file instead of waiting for data.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Lets the killed process end before the QProcess is destroyed.
        p.waitForFinished(1000);
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so the status is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

// The predicate runs before the deadline is looked at, so it is tried at least once even with a
// timeout of 0. The deadline is not checked during a call, so a slow predicate can overrun it.
bool pollUntil(const std::function<bool()>& predicate, int timeoutMs, int stepMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (predicate())
            return true;
        if (deadline.hasExpired())
            return false;
        // Keeps the test process's own events moving while it waits. This returns as soon as
        // nothing is pending, so the sleep after it is what spaces the polls.
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(stepMs);
    }
}

// The pattern "." matches a name with at least one character, so windows without a name are left
// out. A failed search gives an empty list, the same as no windows.
QStringList visibleWindows()
{
    const auto out = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), QStringLiteral(".")});
    if (!out)
        return {};
    return QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Stops at the first tool not found on the PATH and reports that one; missing may be null.
bool toolsPresent(QString* missing)
{
    for (const char* tool : {"xdotool", "import", "sqlite3", "convert"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            if (missing)
                *missing = QString::fromLatin1(tool);
            return false;
        }
    }
    return true;
}

// ---- the program

Program::Program(QString dataDir, QStringList environment)
    : dataDir_(std::move(dataDir)), environment_(std::move(environment))
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Writing to a file lets output() read the log while the program still runs, and no pipe has
    // to be drained. It has to be set before the process starts.
    process_.setStandardOutputFile(logDir_.filePath(QStringLiteral("output.log")));
}

// A failing QVERIFY returns from the test at once, so the destructor is what ends the program
// then.
Program::~Program() { stop(); }

bool Program::start(int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NUVARO_DATA_DIR"), dataDir_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A backend chosen for the test process must not carry over into the program.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    // Entries come last, so they override the values above. The split is at the first equals sign:
    // "A=b=c" sets A to "b=c". Entries without a name or without the sign are skipped.
    for (const QString& entry : environment_) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process_.setProcessEnvironment(env);
    // Taken before the launch, so that a window already on the display is not mistaken for the
    // program's.
    const QStringList before = visibleWindows();
    process_.start(QStringLiteral(NUVARO_E2E_PROGRAM), {});
    if (!process_.waitForStarted(5000))
        return false;
    // The program's window: a new visible top-level window of this process.
    const QString pid = QString::number(process_.processId());
    const bool shown = pollUntil([&]() {
        // A program that has ended will not open a window, so the wait stops early; the empty
        // window_ then makes start() fail.
        if (process_.state() != QProcess::Running)
            return true;
        const auto out = runTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  pid, QStringLiteral("--name"), QStringLiteral(".")});
        if (!out)
            return false;
        for (const QString& w : QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!before.contains(w)) {
                window_ = w;
                return true;
            }
        return false;
    }, timeoutMs, 50);
    if (!shown || window_.isEmpty())
        return false;
    // The window first shows its clear colour alone; the scene is there once the picture has
    // more than one colour.
    const bool drawn = pollUntil([&]() {
        // Compares the picture with one filled with its own top-left pixel. At 1280x720, which is
        // 921600 pixels, more than 9216 must differ from that colour by over 8 in some channel.
        // This wait gets the full timeout again, after the one for the window.
        const QImage image = grab();
        if (image.isNull())
            return false;
        QImage plain(image.size(), image.format());
        plain.fill(image.pixel(0, 0));
        return changedFraction(image, plain, {}, 8) > 0.01;
    }, timeoutMs, 50);
    return drawn && focus();
}

bool Program::running() const { return process_.state() == QProcess::Running; }

QString Program::libraryPath() const { return QDir(dataDir_).filePath(QStringLiteral("library.sqlite")); }

// Opens the log afresh at each call, so it returns what has been written so far, or an empty
// string when the file cannot be opened.
QString Program::output()
{
    QFile log(logDir_.filePath(QStringLiteral("output.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool Program::focus()
{
    if (window_.isEmpty())
        return false;
    // Without a window manager the focus is given directly; the window is raised first so that
    // grabs and clicks reach it rather than a dialog of another program.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), window_});
    // The request is repeated in each round until the X server names this window as the focused
    // one.
    return pollUntil([&]() {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window_});
        const auto focused = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        return focused && QString::fromUtf8(*focused).trimmed() == window_;
    }, 5000, 50);
}

// Sends to whichever window has the focus, so focus() must have succeeded. Results are not checked
// here; a key that went astray shows up in the caller's next picture or query.
void Program::key(const QStringList& keys, int delayMs)
{
    for (const QString& k : keys) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
        // Each key is handled before the next one is sent, as a person's presses would be.
        QThread::msleep(delayMs);
        QCoreApplication::processEvents();
    }
}

void Program::type(const QString& text)
{
    // At 8 ms a character, long text takes a while, hence the longer timeout. Like key(), it goes
    // to the focused window.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("8"), text},
            30000);
}

// Coordinates are relative to the window, as in the pictures from grab(), so a point found in a
// picture can be used directly.
void Program::hover(QPoint at)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window_,
                                        QString::number(at.x()), QString::number(at.y())});
}

void Program::click(QPoint at)
{
    hover(at);
    // Gives the program time to handle the move before the button goes down.
    QThread::msleep(60);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
}

void Program::drag(QPoint from, QPoint to, int steps)
{
    hover(from);
    QThread::msleep(60);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int i = 1; i <= steps; ++i) {
        QThread::msleep(20);
        // Scaled from the start point each time, so rounding does not add up and the last step
        // lands exactly on the target. From (100, 300) to (100, 100) in 10 steps, the first move
        // goes to (100, 280).
        hover(from + (to - from) * i / steps);
    }
    QThread::msleep(60);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

QImage Program::grab()
{
    const auto png = runTool(QStringLiteral("import"), {QStringLiteral("-window"), window_, QStringLiteral("png:-")});
    if (!png)
        return {};
    QImage image;
    image.loadFromData(*png, "PNG");
    // The picture functions read scan lines as QRgb, which needs 32 bits a pixel. A null image,
    // from data that did not decode, stays null.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Returns the picture even when it is null or could not be saved, so keeping a record does not
// decide a test.
QImage Program::keepGrab(const QString& name)
{
    QImage image = grab();
    if (!image.isNull())
        image.save(QDir(test::artifactsDir()).filePath(name + QStringLiteral(".png")));
    return image;
}

// Returns the latest picture once no pixel has changed by more than 8 for quietMs. Each change, or
// a failed grab, restarts the clock. On timeout the last picture is returned without any sign of
// it, and it may be null.
QImage Program::waitForStill(int quietMs, int timeoutMs)
{
    QImage last = grab();
    QElapsedTimer still;
    still.start();
    pollUntil([&]() {
        QImage now = grab();
        if (now.isNull() || last.isNull() || changedFraction(now, last, {}, 8) > 0) {
            last = now;
            still.restart();
            return false;
        }
        return still.elapsed() >= quietMs;
    }, timeoutMs, 30);
    return last;
}

bool Program::waitForChange(const QImage& before, double fraction, int timeoutMs, QRect area)
{
    return pollUntil([&]() {
        const QImage now = grab();
        // Compares with the given picture, not with the previous grab, so a change that reverts
        // between two polls is missed. A failed grab is ruled out first because changedFraction
        // counts a null image as fully changed.
        return !now.isNull() && changedFraction(before, now, area) > fraction;
    }, timeoutMs, 30);
}

// Gives the exit code after a normal exit, and nullopt when the program was not running, did not
// end in time or crashed. It does not force an end; stop() does.
std::optional<int> Program::close(int timeoutMs)
{
    if (!running())
        return std::nullopt;
    // WM_DELETE_WINDOW, the close request a window manager sends for the close button.
    bool ok = false;
    // xdotool prints window ids as decimal numbers, which is what toUInt reads.
    const uint32_t window = window_.toUInt(&ok);
    if (ok) {
        if (xcb_connection_t* c = xcb_connect(nullptr, nullptr); c && !xcb_connection_has_error(c)) {
            auto atom = [c](const char* name) {
                // The 0 asks the server to create the atom if it does not exist yet. The reply is
                // allocated by xcb and has to be freed here.
                xcb_intern_atom_reply_t* r =
                    xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
                const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
                free(r);
                return a;
            };
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            // Format 32 tells the receiver to read the data as 32-bit values, the first being the
            // protocol meant.
            event.format = 32;
            event.window = window;
            event.type = atom("WM_PROTOCOLS");
            event.data.data32[0] = atom("WM_DELETE_WINDOW");
            event.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask the server delivers the event to the client that created
            // the window, which is the program.
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            // A round trip before the connection goes: the server drops requests it has not read
            // yet from a client that disconnects.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            xcb_disconnect(c);
        }
    }
    if (!process_.waitForFinished(timeoutMs))
        return std::nullopt;
    return process_.exitStatus() == QProcess::NormalExit ? std::optional<int>(process_.exitCode()) : std::nullopt;
}

// Asks politely first and kills after 3 seconds. It does nothing for a process that has not
// started or has already ended, so calling it after close() or twice is harmless.
void Program::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

// ---- the library file

QStringList queryLibrary(const QString& libraryPath, const QString& sql)
{
    // Before the program has created its library the answer is an empty list, so a poll simply
    // tries again.
    if (!QFileInfo::exists(libraryPath))
        return {};
    // Read-only, and waiting briefly while the program writes.
    const auto out = runTool(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-batch"),
                                                         QStringLiteral("-cmd"), QStringLiteral(".timeout 2000"),
                                                         libraryPath, sql});
    if (!out)
        return {};
    // One string per row. Rows that print as an empty line are dropped, and a failed query looks
    // the same as one without rows.
    return QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A count(*) query yields a row even for an empty table, so "0" means nothing stored while an
// empty string means no answer.
QString queryValue(const QString& libraryPath, const QString& sql)
{
    const QStringList rows = queryLibrary(libraryPath, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

// ---- pictures

namespace {

// An empty area stands for the whole picture. An area entirely outside the picture gives an empty
// result, over which the callers' loops do not run.
QRect areaOf(const QImage& image, QRect area)
{
    const QRect whole = image.rect();
    return area.isEmpty() ? whole : area.intersected(whole);
}

// Compares channel by channel: with a tolerance of 8, values 100 and 108 count as equal and 100
// and 109 as different. Alpha is ignored.
bool differs(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
        || std::abs(qBlue(a) - qBlue(b)) > tolerance;
}

}  // namespace

// Returns one box around all changed pixels, so two separate changes come back as a single region
// covering both. Pictures of different sizes give an empty box, unlike changedFraction, which
// reports 1.0 for them.
QRect changedRegion(const QImage& a, const QImage& b, QRect area, int tolerance)
{
    if (a.size() != b.size())
        return {};
    const QRect r = areaOf(a, area);
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (differs(la[x], lb[x], tolerance)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Both corners are included: left 10 and right 19 make a width of 10. When nothing changed,
    // right is still -1.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double changedFraction(const QImage& a, const QImage& b, QRect area, int tolerance)
{
    if (a.isNull() || b.isNull())
        return 1.0;
    if (a.size() != b.size())
        return 1.0;
    const QRect r = areaOf(a, area);
    qint64 changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            changed += differs(la[x], lb[x], tolerance) ? 1 : 0;
    }
    // The share is taken of the clipped area: 250 changed pixels in a 100x50 area give 0.05.
    return r.isEmpty() ? 0.0 : double(changed) / (double(r.width()) * r.height());
}

QColor meanColor(const QImage& image, QRect area)
{
    const QRect r = areaOf(image, area);
    // The sums are 64-bit because a white 3840x2160 picture already adds up to 2115072000 per
    // channel, just short of the int limit.
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x, ++n) {
            red += qRed(line[x]);
            green += qGreen(line[x]);
            blue += qBlue(line[x]);
        }
    }
    // An area without pixels gives an invalid QColor instead of a division by zero.
    return n == 0 ? QColor() : QColor(int(red / n), int(green / n), int(blue / n));
}

// ---- loopback channels

bool ServedChannels::start(int seconds)
{
    media = std::make_unique<test::MediaFolder>();
    const QStringList colours{QStringLiteral("red"), QStringLiteral("blue"), QStringLiteral("green")};
    QByteArray playlist = "#EXTM3U\n";
    // The folder has to exist before the server that serves it, and the server before the loop,
    // which asks it for the playlist's addresses.
    server = std::make_unique<test::MediaHttpServer>(media->path());
    for (int i = 0; i < colours.size(); ++i) {
        const QString file = media->filePath(colours[i] + QStringLiteral(".ts"));
        // Encodes a plain picture in one colour at 25 frames a second, with a keyframe at least
        // every 25 frames, so every second. The same index picks the colour, the name and the
        // clip, so the three lists must keep the same order.
        if (!test::runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:size=320x240:rate=25").arg(colours[i]),
                              "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                              "-pix_fmt", "yuv420p", "-f", "mpegts", file}))
            return false;
        playlist += "#EXTINF:-1 group-title=\"Loopback\"," + names()[i].toUtf8() + "\n";
        playlist += server->url(clips()[i]).toUtf8() + "\n";
    }
    QFile out(playlistFile());
    return out.open(QIODevice::WriteOnly) && out.write(playlist) == playlist.size();
}

// The result follows the order of clips(), not the order of the requests, and names a clip once
// however often it was fetched.
QStringList ServedChannels::clipsRequested() const
{
    QStringList out;
    for (const QString& clip : clips())
        if (!server->requestsFor(clip).empty())
            out << clip;
    return out;
}

// ---- shared walks

bool openAddDialogFromHeader(Program& program)
{
    program.waitForStill();
    // These steps start from the focus the program has after its first start. The picture is taken
    // after them, so moving the focus does not count towards the 30 percent that must change.
    program.key({QStringLiteral("Right"), QStringLiteral("Up"), QStringLiteral("Right"), QStringLiteral("Right")});
    const QImage before = program.waitForStill();
    program.key(QStringLiteral("Return"));
    // The dialog's barrier darkens the whole window.
    return program.waitForChange(before, 0.3);
}

// Relies on the dialog opening with the name field focused; Down then leads to the address and to
// the import button. The returned picture shows the filled dialog just before Return, for callers
// to compare with what follows.
QImage fillAddressAndImport(Program& program, const QString& name, const QString& address)
{
    program.type(name);
    program.key(QStringLiteral("Down"));
    program.type(address);
    program.key(QStringLiteral("Down"));
    const QImage before = program.waitForStill();
    program.key(QStringLiteral("Return"));
    return before;
}

// Counts pixels above 225 in all three channels. An empty area counts nothing here, since it does
// not stand for the whole picture as it does in areaOf.
int brightPixels(const QImage& image, QRect area)
{
    const QRect r = area.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            n += qRed(line[x]) > 225 && qGreen(line[x]) > 225 && qBlue(line[x]) > 225 ? 1 : 0;
    }
    return n;
}

// The box around the pixels that brightPixels would count, or an empty one when there are none.
QRect brightRegion(const QImage& image, QRect area)
{
    const QRect r = area.intersected(image.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (qRed(line[x]) > 225 && qGreen(line[x]) > 225 && qBlue(line[x]) > 225) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Expects the focus on the header's add button, where closing the dialog leaves it. menuStepsDown
// is how many entries Live TV lies below the menu entry reached first.
bool goToLiveRows(Program& program, int menuStepsDown)
{
    // Header: "+" → refresh → search; Left on the search button leaves for the menu.
    program.key({QStringLiteral("Left"), QStringLiteral("Left"), QStringLiteral("Left")});
    program.waitForStill();
    for (int i = 0; i < menuStepsDown; ++i)
        program.key(QStringLiteral("Down"));
    program.waitForStill();
    program.key(QStringLiteral("Right"));
    // The page has loaded when the focus (a white row) is in the category column.
    const QRect column(kMenuWidth + 1, kHeaderHeight + 1, kCategoryColumnWidth, 300);
    // The threshold asks for a filled area, not a few white letters: a white row of 200x40 would
    // give 8000 pixels.
    if (!pollUntil([&] { return brightPixels(program.grab(), column) > 2000; }, 10000)) {
        program.keepGrab(QStringLiteral("e2e-walk-to-live-failed"));
        return false;
    }
    program.key(QStringLiteral("Right"));
    // The first channel cell of the live page is filled white when it has the focus, once the
    // menu and the column have folded away.
    const bool onRows = pollUntil([&] { return brightPixels(program.grab(), kLiveFirstCell) > 2000; }, 10000);
    // Waits even after a failure, so the picture kept below shows a settled screen and, on
    // success, the caller's next key meets one.
    program.waitForStill();
    if (!onRows)
        program.keepGrab(QStringLiteral("e2e-walk-to-rows-failed"));
    return onRows;
}

// Gives the first visible window that was not in the earlier list, or an empty string, which lets
// a caller poll until a dialog appears.
QString newWindowSince(const QStringList& before, const QString& except)
{
    for (const QString& w : visibleWindows())
        if (w != except && !before.contains(w))
            return w;
    return {};
}

}  // namespace nuvaro::e2e
