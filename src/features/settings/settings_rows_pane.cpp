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
    QList<SettingsFocusCandidate> candidates;
    for (QQuickItem* item : items) {
        if (item == from)
            continue;
        candidates.append({sceneRect(item), isAncestorOf(item)});
    }
    if (settingsLeftNeighbourExists(sceneRect(from), candidates)) {
        if (QQuickItem* target = FocusTraversalGroup::findInDirection(from, back))
            return target;
    }
    emit backRequested();
    return backTarget_ ? backTarget_.data() : from;
}

}  // namespace nuvaro
