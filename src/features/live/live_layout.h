#pragma once
// The live page's layout values, list scrolling and key rules: pure arithmetic and decisions
// that the page controller applies and the QML binds to.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuvaro::live {

inline constexpr double kRowHeight = 46;
inline constexpr double kListTail = 24;  // empty space after the last row
inline constexpr double kRulerHeight = 32;
inline constexpr int kRowsAboveFocus = 3;
inline constexpr qint64 kPointerQuietMs = 3000;

struct LiveLayout {
    bool small = false;
    bool compact = false;
    double columnWidth = 0;
    double viewportWidth = 0;
    double previewWidth = 0;
    double previewHeight = 0;
    double topMargin = 0;
    double topAreaHeight = 0;
    double leftPadding = 16;
    double rightPadding = 16;
    double bottomPadding = 12;
    double previewGap = 22;
    double timelineHeight = 0;  // ruler and list
};

// The page's layout in a slot of width × height inside a window of the given size.
LiveLayout liveLayout(double width, double height, double windowWidth, double windowHeight, double rightInset = 0);

// The list position that keeps three rows visible above the focused one.
double rowScrollTarget(int index, double maxExtent);
// The list's maximum scroll extent for a row count and a visible height.
double listMaxExtent(int rows, double visibleHeight);

// Whether the remembered row and channel go back to the start when the shell hands another
// list: either list empty, different lengths or different first ids.
bool listResets(const QStringList& oldIds, const QStringList& newIds);

// Whether focus arriving on the page moves on to the remembered row.
bool entersGuide(bool entryHasPrimaryFocus, qint64 lastPointerMs, qint64 nowMs);

// The keys a channel cell reacts to.
enum class CellKey { select, contextMenu, left, right, other };
enum class KeyPhase { down, repeat, up };
enum class CellAction { none, select, toggleFavorite, panForward, panBack, returnFromContent };

// A cell's key state: select key down and long press fired.
struct CellKeyState {
    bool selectDown = false;
    bool longPressFired = false;
};

struct CellKeyResult {
    CellAction action = CellAction::none;
    bool handled = false;
};

// One key event on a cell: what to do, whether the key is taken, and the new state.
CellKeyResult cellKey(CellKeyState& state, CellKey key, KeyPhase phase, double targetOffset);

// The cell key of a Qt key code (Select, Enter, numpad Enter, game-pad A; the menu key;
// the arrows). The back arrow is the one that points to the menu at the start edge: Right in a
// right-to-left layout, where Left moves on to later times.
CellKey cellKeyOf(int qtKey, bool rightToLeft = false);

}  // namespace nuvaro::live
