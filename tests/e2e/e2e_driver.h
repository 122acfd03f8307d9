#pragma once
// Drives the real `nuvaro` program from outside, as a user would: it starts the program with a
// data folder of its own, finds and focuses its window, sends real keyboard and mouse input
// through the X server (xdotool), grabs the window (ImageMagick's import) and reads the library
// file with sqlite3 in read-only mode. Nothing here calls into the program's code.
//
// Each end-to-end test program runs in a session of its own (tests/e2e/e2e-session): a virtual
// display, a private D-Bus session with an unlocked Secret Service and the desktop portal, and a
// private HOME.

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/media_fixtures.h"

#include <functional>
#include <memory>
#include <optional>

namespace nuvaro::e2e {

// Runs a helper program to its end; its standard output, or nothing when it failed to run, ran
// out of time or exited with a failure.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

// Runs the event loop until the predicate holds or the time is up; returns the predicate. Polls
// every `stepMs`.
bool pollUntil(const std::function<bool()>& predicate, int timeoutMs, int stepMs = 40);

// The visible top-level windows of the display, by X window id (decimal text).
QStringList visibleWindows();

// The main window of one run of the program.
class Program {
public:
    // `dataDir` becomes the program's NUVARO_DATA_DIR; `environment` adds NAME=value entries.
    explicit Program(QString dataDir, QStringList environment = {});
    ~Program();

    // Starts the program and waits until its window is shown and has the keyboard focus.
    bool start(int timeoutMs = 20000);
    bool running() const;
    QString window() const { return window_; }
    QString libraryPath() const;
    // What the program printed so far (standard output and error together). It goes to a file,
    // so that a program that prints much never waits for the driver to read.
    QString output();

    // Gives the keyboard focus to the main window (there is no window manager to do it).
    bool focus();
    // Key presses in xdotool's names ("Right", "Return", "ctrl+f"), one after another.
    void key(const QStringList& keys, int delayMs = 60);
    void key(const QString& key) { this->key(QStringList{key}); }
    // Types text into the focused field.
    void type(const QString& text);
    // A left click at a point of the window.
    void click(QPoint at);
    // Moves the pointer over a point of the window (and leaves it there).
    void hover(QPoint at);
    // Presses the left button at `from`, moves to `to` in small steps and releases it there.
    void drag(QPoint from, QPoint to, int steps = 12);

    // The window as it is on screen now.
    QImage grab();
    // Grabs the window into the test pictures folder under `name` (.png added).
    QImage keepGrab(const QString& name);
    // Waits until the window's picture has not changed for `quietMs`; returns the last grab.
    QImage waitForStill(int quietMs = 300, int timeoutMs = 8000);
    // Waits until the picture differs from `before` in more than `fraction` of the pixels of
    // `area` (the whole window when empty).
    bool waitForChange(const QImage& before, double fraction = 0.01, int timeoutMs = 8000, QRect area = {});

    // Closes the window as the user's window manager would (WM_DELETE_WINDOW); waits for the
    // process to end and returns its exit status, or nothing when it did not end in time.
    std::optional<int> close(int timeoutMs = 5000);
    // Ends the process (SIGTERM, then SIGKILL) when it still runs.
    void stop();

private:
    QString dataDir_;
    QStringList environment_;
    QProcess process_;
    QString window_;
    QTemporaryDir logDir_;
};

// The rows of a read-only query of the library file: each row's columns joined by '|'.
QStringList queryLibrary(const QString& libraryPath, const QString& sql);
// The one value of a query, or an empty text.
QString queryValue(const QString& libraryPath, const QString& sql);

// The bounding box of the pixels that differ between two pictures of the same size, within
// `area` (whole picture when empty); empty when nothing differs. Used to find a control from a
// keyboard focus walk: the box of what changed when the focus moved onto it.
QRect changedRegion(const QImage& a, const QImage& b, QRect area = {}, int tolerance = 24);
// The share of pixels in `area` that differ by more than `tolerance` in a channel.
double changedFraction(const QImage& a, const QImage& b, QRect area = {}, int tolerance = 24);
// The mean colour of an area.
QColor meanColor(const QImage& image, QRect area = {});

// Skips the test when a helper program is missing.
bool toolsPresent(QString* missing);

// Three live channels, each a clip of one plain colour, and an M3U playlist of them, served on
// loopback: "Alpha" (red), "Bravo" (blue), "Charlie" (green), all in the group "Loopback".
struct ServedChannels {
    std::unique_ptr<test::MediaFolder> media;
    std::unique_ptr<test::MediaHttpServer> server;
    static QStringList names() { return {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")}; }
    static QStringList clips() { return {QStringLiteral("/red.ts"), QStringLiteral("/blue.ts"), QStringLiteral("/green.ts")}; }
    bool start(int seconds = 30);
    QString playlistUrl() const { return server->url(QStringLiteral("/list.m3u")); }
    QString playlistFile() const { return media->filePath(QStringLiteral("list.m3u")); }
    // Which clips were asked for, in clip order ("/red.ts" …), each counted once.
    QStringList clipsRequested() const;
};

// ---- what the shell looks like at 1280 × 720 (the window's first size)

// The side menu's width and the header's height.
inline constexpr int kMenuWidth = 220;
inline constexpr int kHeaderHeight = 76;
// The category column of the live, films and series pages.
inline constexpr int kCategoryColumnWidth = 300;
// The live page with the menu and the column folded away: the preview at its top left, the
// information panel beside it, the guide's ruler and its channel rows below (46 high, the
// channel cells 300 wide).
inline constexpr QRect kLivePreview(16, kHeaderHeight + 12, 280, 157);
inline constexpr QRect kLiveInfo(318, kHeaderHeight + 12, 946, 157);
inline constexpr QRect kLiveRuler(300, kHeaderHeight + 182, 968, 30);
inline constexpr int kLiveFirstRowTop = kHeaderHeight + 214;
inline constexpr QRect kLiveFirstCell(20, kLiveFirstRowTop + 6, 180, 34);
inline constexpr int kLiveRowHeight = 46;
// The page area below the header, where the page's content is.
inline QRect contentArea(const QImage& window)
{
    return QRect(kMenuWidth + 1, kHeaderHeight + 1, window.width() - kMenuWidth - 1,
                 window.height() - kHeaderHeight - 1);
}

// ---- walks of the shell that several tests share

// From the first start (Favourites entry of the menu focused, empty library): the header's
// add-playlist button by keys (Right into the welcome screen, Up to the header's search button,
// Right over the refresh button), and Return: the dialog opens. False when nothing opened.
bool openAddDialogFromHeader(Program& program);
// In an open add-playlist dialog of kind "M3U URL" (the name field focused): types the name and
// the address and presses Return on Import. Returns the picture just before that Return.
QImage fillAddressAndImport(Program& program, const QString& name, const QString& address);
// From the header after the dialog closed: Left to the menu, down to Live TV, Right into its
// category column, Right again onto the live page's first channel (the menu and the column fold
// away). False when the focus did not arrive there.
bool goToLiveRows(Program& program, int menuStepsDown = 1);
// The box of the near-white pixels of an area: the focused row or entry (empty when none).
QRect brightRegion(const QImage& image, QRect area);
// How many near-white pixels an area holds (a focused row or menu entry is filled white).
int brightPixels(const QImage& image, QRect area);
// The active dialog of another program that appeared after `before` was taken (a file dialog),
// or an empty text.
QString newWindowSince(const QStringList& before, const QString& except);

}  // namespace nuvaro::e2e
