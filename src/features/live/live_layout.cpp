/*
 * Computes the live page's sizes and scroll positions and decides what a key or a focus change
 * does. The functions keep no state of their own; what a key press must remember between events
 * lives in the caller's CellKeyState, which cellKey updates. Key codes pass through cellKeyOf
 * first, so cellKey sees directions already mirrored for right-to-left layouts.
 */
#include "features/live/live_layout.h"

#include <Qt>

#include <algorithm>

namespace nuvaro::live {

LiveLayout liveLayout(double width, double height, double windowWidth, double windowHeight, double rightInset)
{
    LiveLayout l;
    l.small = std::min(windowWidth, windowHeight) < 480;
    l.compact = l.small && height > width;
    l.columnWidth = l.compact ? 84 : std::clamp(0.27 * width, 190.0, 300.0);
    l.viewportWidth = width - l.columnWidth - 12;
    // For a slot 800 wide in a small window that is not compact: 0.3 * 800 = 240, times 0.75 =
    // 180, which makes the height 101.25.
    l.previewWidth = l.compact ? 0.4 * width : std::clamp(0.3 * width, 120.0, 280.0) * (l.small ? 0.75 : 1.0);
    l.previewHeight = l.previewWidth * 9.0 / 16.0;
    l.topMargin = l.small ? 0 : 12;
    l.topAreaHeight = (l.small ? 4 : 12) + l.previewHeight + (l.compact ? 46 : 0);
    l.leftPadding = 16;
    l.rightPadding = 16 + rightInset;
    l.bottomPadding = l.small ? 4 : 12;
    l.previewGap = l.compact ? 12 : 22;
    l.timelineHeight = std::max(height - l.topMargin - l.topAreaHeight, 0.0);
    return l;
}

double rowScrollTarget(int index, double maxExtent)
{
    // Row 10 scrolls to (10 - 3) * 46 = 322, while rows 0 to 3 stay at 0. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    return std::clamp((index - kRowsAboveFocus) * kRowHeight, 0.0, std::max(maxExtent, 0.0));
}

double listMaxExtent(int rows, double visibleHeight)
{
    return std::max(rows * kRowHeight + kListTail - visibleHeight, 0.0);
}

bool listResets(const QStringList& oldIds, const QStringList& newIds)
{
    // A list that differs only after its first id, at equal length, does not reset.
    return oldIds.isEmpty() || newIds.isEmpty() || oldIds.size() != newIds.size() || oldIds.first() != newIds.first();
}

bool entersGuide(bool entryHasPrimaryFocus, qint64 lastPointerMs, qint64 nowMs)
{
    return entryHasPrimaryFocus && nowMs - lastPointerMs >= kPointerQuietMs;
}

CellKeyResult cellKey(CellKeyState& s, CellKey key, KeyPhase phase, double targetOffset)
{
    switch (key) {
    case CellKey::select:
        if (phase == KeyPhase::down) {
            s.selectDown = true;
            s.longPressFired = false;
            return {CellAction::none, true};
        }
        if (phase == KeyPhase::repeat) {
            // The first repeat after a press counts as the long press. Further repeats are taken
            // without effect, so holding the key toggles the favourite once.
            if (s.selectDown && !s.longPressFired) {
                s.longPressFired = true;
                return {CellAction::toggleFavorite, true};
            }
            return {CellAction::none, true};
        }
        {
            // Selection waits for the release, since only then is it known that no long press
            // fired. A release whose press this state never saw is taken but selects nothing.
            const bool fire = s.selectDown && !s.longPressFired;
            s.selectDown = false;
            return {fire ? CellAction::select : CellAction::none, true};
        }
    case CellKey::contextMenu:
        if (phase == KeyPhase::down)
            return {CellAction::toggleFavorite, true};
        return {};
    case CellKey::right:
        if (phase == KeyPhase::up)
            return {};
        return {CellAction::panForward, true};
    case CellKey::left:
        if (phase == KeyPhase::up)
            return {};
        // At offset 0 there is nothing to pan back to, so the key leaves the content instead.
        return {targetOffset > 0 ? CellAction::panBack : CellAction::returnFromContent, true};
    case CellKey::other:
        break;
    }
    return {};
}

CellKey cellKeyOf(int qtKey, bool rightToLeft)
{
    switch (qtKey) {
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return CellKey::select;
    case Qt::Key_Menu:
        return CellKey::contextMenu;
    case Qt::Key_Left:
        return rightToLeft ? CellKey::right : CellKey::left;
    case Qt::Key_Right:
        return rightToLeft ? CellKey::left : CellKey::right;
    default:
        return CellKey::other;
    }
}

}  // namespace nuvaro::live
