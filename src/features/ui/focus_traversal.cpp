/*
 * Turns arrow keys into focus moves inside one group of items. keyPressEvent maps the key to a
 * direction; moveFocus checks that the focus lies in the group, settles pending layout, asks the
 * policy and falls back on findInDirection. That search maps the focusable descendants to scene
 * rectangles and lets nearestRect choose by geometry alone. The chosen item gets the focus, then
 * ensureVisible scrolls to it. The returned bool decides whether the key is accepted or travels on
 * to the parent item.
 */
#include "features/ui/focus_traversal.h"

#include <QJSEngine>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>
#include <limits>

namespace nuvaro {

FocusTraversalGroup::FocusTraversalGroup(QQuickItem* parent) : QQuickItem(parent) {}

void FocusTraversalGroup::setPolicy(const QJSValue& policy)
{
    policy_ = policy;
    emit policyChanged();
}

void FocusTraversalGroup::setTraversalEnabled(bool on)
{
    if (on == traversalEnabled_)
        return;
    traversalEnabled_ = on;
    emit traversalEnabledChanged();
}

bool FocusTraversalGroup::isFocusable(const QQuickItem* item)
{
    return item && item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0 &&
           item->height() > 0;
}

void FocusTraversalGroup::collectFocusables(const QQuickItem* root, QList<QQuickItem*>& out)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible())
            continue;
        if (isFocusable(child))
            out.append(child);
        // Descends whether or not the child itself qualifies, since a container without a size can
        // still hold controls. Nested groups are no boundary: their items are listed too.
        collectFocusables(child, out);
    }
}

void FocusTraversalGroup::polishBelow(QQuickItem* root)
{
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->isVisible())
            polishBelow(child);
    }
    root->ensurePolished();
}

QList<QQuickItem*> FocusTraversalGroup::focusables() const
{
    QList<QQuickItem*> out;
    collectFocusables(this, out);
    return out;
}

int FocusTraversalGroup::nearestRect(const QRectF& from, const QList<QRectF>& candidates, Direction direction)
{
    // Tolerance for rounding: edges that touch or overlap by up to half a unit still count as
    // separate.
    constexpr double slack = 0.5;
    const bool horizontal = direction == Left || direction == Right;
    int bestBand = -1;
    double bestBandGap = std::numeric_limits<double>::max();
    double bestBandCross = std::numeric_limits<double>::max();
    int bestAny = -1;
    double bestAnyScore = std::numeric_limits<double>::max();
    const QPointF c0 = from.center();
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF& r = candidates[i];
        double gap = 0;
        bool beyond = false;
        // Beyond means past the near edge, or overlapping with both centre and far edge further
        // out. For Right from 0..100, a candidate at 60..160 counts: its centre 110 is past 50 and
        // its edge 160 past 100.
        switch (direction) {
        case Left:
            beyond = r.right() <= from.left() + slack || (r.center().x() < c0.x() && r.left() < from.left());
            gap = from.left() - r.right();
            break;
        case Right:
            beyond = r.left() >= from.right() - slack || (r.center().x() > c0.x() && r.right() > from.right());
            gap = r.left() - from.right();
            break;
        case Up:
            beyond = r.bottom() <= from.top() + slack || (r.center().y() < c0.y() && r.top() < from.top());
            gap = from.top() - r.bottom();
            break;
        case Down:
            beyond = r.top() >= from.bottom() - slack || (r.center().y() > c0.y() && r.bottom() > from.bottom());
            gap = r.top() - from.bottom();
            break;
        }
        if (!beyond)
            continue;
        // An overlapping candidate has a negative gap, such as 60 - 100 = -40; as 0 it ties with
        // touching ones and the cross offset decides.
        gap = std::max(0.0, gap);
        const double overlap = horizontal ? std::min(r.bottom(), from.bottom()) - std::max(r.top(), from.top())
                                          : std::min(r.right(), from.right()) - std::max(r.left(), from.left());
        const QPointF c = r.center();
        const double cross = horizontal ? std::abs(c.y() - c0.y()) : std::abs(c.x() - c0.x());
        // Right of an item spanning y 0..40, a candidate at y 30..70 overlaps by 10 and joins the
        // band; one at y 45..85 gives -5 and is only a fallback, however near it is.
        if (overlap > slack) {
            if (gap < bestBandGap - 0.01 || (std::abs(gap - bestBandGap) <= 0.01 && cross < bestBandCross)) {
                bestBand = i;
                bestBandGap = gap;
                bestBandCross = cross;
            }
        } else {
            // Along 100 and cross 20 score 10000 + 1600 = 11600; along 60 and cross 50 score 3600
            // + 10000 = 13600. The first wins although its centre is farther away.
            const double along = horizontal ? std::abs(c.x() - c0.x()) : std::abs(c.y() - c0.y());
            // Off-axis candidates: the cross distance weighs more, so that the row or column is
            // kept where possible.
            const double score = along * along + 4.0 * cross * cross;
            if (score < bestAnyScore) {
                bestAny = i;
                bestAnyScore = score;
            }
        }
    }
    return bestBand >= 0 ? bestBand : bestAny;
}

QQuickItem* FocusTraversalGroup::nearestInDirection(QQuickItem* from, Direction direction) const
{
    if (!from)
        return nullptr;
    QList<QQuickItem*> items;
    collectFocusables(this, items);
    QList<QRectF> rects;
    QList<QQuickItem*> kept;
    rects.reserve(items.size());
    kept.reserve(items.size());
    for (QQuickItem* item : items) {
        // An enclosing item must not compete: for Right, a focusable parent at 0..300 around an
        // item at 0..100 would count as beyond with gap 0 and beat real neighbours.
        if (item == from || item->isAncestorOf(from))
            continue;
        // Scene coordinates make items under different parents comparable. Both lists grow
        // together, so an index into rects also fits kept.
        rects.append(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        kept.append(item);
    }
    const QRectF origin = from->mapRectToScene(QRectF(0, 0, from->width(), from->height()));
    const int index = nearestRect(origin, rects, direction);
    return index >= 0 ? kept[index] : nullptr;
}

QQuickItem* FocusTraversalGroup::findInDirection(QQuickItem* from, Direction direction)
{
    return nearestInDirection(from, direction);
}

FocusTraversalGroup* FocusTraversalGroup::groupOf(QQuickItem* item)
{
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (auto* g = qobject_cast<FocusTraversalGroup*>(p))
            return g;
    }
    return nullptr;
}

void FocusTraversalGroup::ensureVisible(QQuickItem* item)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        if (p->property("interactive").isValid() && !p->property("interactive").toBool())
            continue;
        QQuickItem* content = qvariant_cast<QQuickItem*>(p->property("contentItem"));
        if (!content)
            continue;
        // Mapped anew for each Flickable, so that an outer one sees where the item lies after the
        // inner ones have scrolled.
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const double cx = p->property("contentX").toDouble();
        const double cy = p->property("contentY").toDouble();
        const double cw = p->property("contentWidth").toDouble();
        const double ch = p->property("contentHeight").toDouble();
        double nx = cx;
        double ny = cy;
        if (r.left() < cx)
            nx = r.left();
        else if (r.right() > cx + p->width())
            nx = r.right() - p->width();
        // With contentY 100 and a height of 200, an item at 280..320 ends below 300, so ny becomes
        // 320 - 200 = 120. An item starting above the view is aligned by its top.
        if (r.top() < cy)
            ny = r.top();
        else if (r.bottom() > cy + p->height())
            ny = r.bottom() - p->height();
        // Content smaller than the view would make the upper bound negative, which std::clamp does
        // not allow; the inner max turns it into 0.
        nx = std::clamp(nx, 0.0, std::max(0.0, cw - p->width()));
        ny = std::clamp(ny, 0.0, std::max(0.0, ch - p->height()));
        if (nx != cx)
            p->setProperty("contentX", nx);
        if (ny != cy)
            p->setProperty("contentY", ny);
    }
}

bool FocusTraversalGroup::moveFocus(Direction direction)
{
    if (!traversalEnabled_ || !window())
        return false;
    QQuickItem* current = window()->activeFocusItem();
    if (!current || !isAncestorOf(current))
        return false;
    polishBelow(this);
    QQuickItem* target = nullptr;
    if (policy_.isCallable()) {
        QJSEngine* engine = qjsEngine(this);
        if (engine) {
            // A failed call is logged and then treated like undefined. An answer that is no Item,
            // such as a number, takes the key and leaves the focus where it is. A returned Item is
            // used without an isFocusable check.
            QJSValue answer = policy_.call({engine->toScriptValue(current), QJSValue(int(direction))});
            if (answer.isError()) {
                qWarning("focus policy failed: %s", qPrintable(answer.toString()));
            } else if (answer.isNull()) {
                return true;
            } else if (!answer.isUndefined()) {
                target = qobject_cast<QQuickItem*>(answer.toQObject());
                if (!target)
                    return true;
            }
        }
    }
    if (!target)
        target = findInDirection(current, direction);
    if (!target)
        return false;
    target->forceActiveFocus(Qt::OtherFocusReason);
    ensureVisible(target);
    return true;
}

void FocusTraversalGroup::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys can carry the keypad modifier, on macOS for example, so it is masked out.
    // Shift+Left and the like are left to other handlers.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) {
        event->ignore();
        return;
    }
    Direction d;
    switch (event->key()) {
    case Qt::Key_Left: d = Left; break;
    case Qt::Key_Right: d = Right; break;
    case Qt::Key_Up: d = Up; break;
    case Qt::Key_Down: d = Down; break;
    default: event->ignore(); return;
    }
    if (moveFocus(d))
        event->accept();
    else
        event->ignore();
}

}  // namespace nuvaro
