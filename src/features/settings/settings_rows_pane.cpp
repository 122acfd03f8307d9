#include "features/settings/settings_rows_pane.h"

#include "features/settings/settings_tables.h"
#include "features/ui/navigator.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace nuvaro {

SettingsRowsPane::SettingsRowsPane(QQuickItem* parent) : FocusTraversalGroup(parent)
{
    setActiveFocusOnTab(false);
}

void SettingsRowsPane::setBackTarget(QQuickItem* item)
{
    if (backTarget_ == item)
        return;
    backTarget_ = item;
    emit backTargetChanged();
}

bool SettingsRowsPane::enterRows()
{
    polishBelow(this);
    const QList<QQuickItem*> items = focusables();
    if (items.isEmpty())
        return false;
    items.first()->forceActiveFocus(Qt::TabFocusReason);
    ensureVisible(items.first());
    return true;
}

QQuickItem* SettingsRowsPane::findInDirection(QQuickItem* from, Direction direction)
{
    // Back towards the categories is towards the start edge: Left, or Right in a mirrored layout,
    // where the test below runs on mirrored rectangles.
    const bool mirrored = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const Direction back = mirrored ? Right : Left;
    if (direction != back || !from)
        return FocusTraversalGroup::findInDirection(from, direction);
    const auto sceneRect = [mirrored](QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return mirrored ? QRectF(-r.right(), r.top(), r.width(), r.height()) : r;
    };
    // The traversable controls of the nearest enclosing scope (the route, else the window).
    QQuickItem* scope = Route::of(this);
    if (!scope && window())
        scope = window()->contentItem();
    QList<QQuickItem*> items;
    if (scope)
        collectFocusables(scope, items);
    const QRectF current = sceneRect(from);
    QList<SettingsFocusCandidate> candidates;
    QList<QQuickItem*> others;
    for (QQuickItem* item : items) {
        if (item == from)
            continue;
        candidates.append({sceneRect(item), isAncestorOf(item)});
        others.append(item);
    }
    if (settingsLeftNeighbourExists(current, candidates)) {
        // The usual directional choice among the controls that lie to the left; a row that
        // encloses the focused button is not one of them.
        QList<QRectF> rects;
        QList<QQuickItem*> left;
        for (int i = 0; i < candidates.size(); ++i) {
            if (settingsLeftNeighbourExists(current, {candidates[i]})) {
                rects.append(candidates[i].rect);
                left.append(others[i]);
            }
        }
        const int best = nearestRect(current, rects, Left);
        if (best >= 0)
            return left[best];
    }
    emit backRequested();
    return backTarget_ ? backTarget_.data() : from;
}

}  // namespace nuvaro
