/*
 * Brings the focus back to a remembered row and scrolls it into view. remember() holds the item
 * weakly, so restore() can tell when it was destroyed or hidden and use the fallback instead; the
 * scrolling then walks up through the flickables around the item.
 */
#include "features/films/category_focus_memory.h"

#include "features/ui/motion.h"

#include <QPropertyAnimation>
#include <QQuickWindow>
#include <algorithm>

namespace nuvaro {

namespace {

bool shown(const QQuickItem* item) { return item && item->window() && item->isVisible(); }

}  // namespace

QQuickItem* CategoryFocusMemory::remember(QQuickItem* node)
{
    node_ = node;
    return node;
}

void CategoryFocusMemory::restore(QQuickItem* fallback)
{
    QQuickItem* target = shown(node_) ? node_.data() : fallback;
    if (!shown(target))
        return;
    target->forceActiveFocus(Qt::OtherFocusReason);
    // An item that did not get the focus is not scrolled to.
    if (target->hasActiveFocus())
        revealAtStart(target, Motion::instance()->ms(180));
}

void CategoryFocusMemory::revealAtStart(QQuickItem* item, int durationMs)
{
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        QQuickItem* content = qvariant_cast<QQuickItem*>(p->property("contentItem"));
        if (!content)
            continue;
        const QRectF r = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal y = p->property("contentY").toDouble();
        const qreal originY = p->property("originY").toDouble();
        const qreal contentHeight = p->property("contentHeight").toDouble();
        // An item already fully in view leaves this list alone, but the lists further out are
        // still checked.
        if (r.top() >= y && r.bottom() <= y + p->height())
            continue;
        // The clamp keeps the list from scrolling past its ends: with an origin of 0, content of
        // 1000 and a view of 400, an item at 900 gives 600, not 900.
        const qreal target = std::clamp(r.top(), originY, std::max(originY, originY + contentHeight - p->height()));
        if (durationMs <= 0) {
            p->setProperty("contentY", target);
            continue;
        }
        // No start value is set, so the animation begins at the current position.
        auto* animation = new QPropertyAnimation(p, "contentY", p);
        animation->setDuration(durationMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

}  // namespace nuvaro
