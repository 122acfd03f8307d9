/*
 * Watches the window's mouse buttons through an event filter and handles the keys that reach this
 * item unaccepted. itemChange() moves the filter along with the item from window to window. A
 * click is turned into a focus change by finding the item hit and walking up its parents to the
 * smallest focusable control. The filter never consumes an event, whereas keyPressEvent() accepts
 * just the keys it acts on. Full-screen changes go to the assigned system window, or to the shared
 * one when none is set.
 */
#include "desktop/desktop_input.h"

#include "features/ui/focus_traversal.h"
#include "features/ui/navigator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

#include <algorithm>

namespace nuvaro {

namespace {

// The topmost item under the point that takes pointer events or the focus, searched in paint
// order from the front; clipping items hide what lies outside them.
QQuickItem* hitItem(QQuickItem* item, QPointF scenePos)
{
    // A hidden or disabled item takes its whole subtree out of the search.
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePos);
    const bool inside = item->contains(local);
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // Siblings with equal z keep their child order, which is their paint order. Children A, B, C
    // with z 0, 1, 0 sort to A, C, B and are tried from the back: B, C, A.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (QQuickItem* hit = hitItem(*it, scenePos))
            return hit;
    }
    // The item itself comes after its children, since they are painted over it. Without clipping,
    // children are searched even when the point lies outside the item.
    if (inside && (item->acceptedMouseButtons() != Qt::NoButton || item->activeFocusOnTab()))
        return item;
    return nullptr;
}

QString iconNameOf(const QQuickItem* item)
{
    const QVariant icon = item->property("icon");
    if (!icon.isValid())
        return QString();
    // The icon is a value type, so its name is read through the meta-object of the stored value; a
    // type without one gives an empty name.
    const QMetaObject* mo = icon.metaType().metaObject();
    if (!mo)
        return QString();
    const int index = mo->indexOfProperty("name");
    return index >= 0 ? mo->property(index).readOnGadget(icon.constData()).toString() : QString();
}

QQuickItem* searchBelow(QQuickItem* item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->inherits("QQuickAbstractButton") && item->isEnabled() &&
        iconNameOf(item) == QLatin1String("search")) {
        const Route* route = Route::of(item);
        // A button outside any route counts as well. One in a covered route is passed over and the
        // search goes on.
        if (!route || route->isTop())
            return item;
    }
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = searchBelow(child))
            return found;
    }
    return nullptr;
}

}  // namespace

DesktopInput::DesktopInput(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
    setAcceptedMouseButtons(Qt::NoButton);
}

DesktopInput::~DesktopInput()
{
    if (filtered_)
        filtered_->removeEventFilter(this);
}

void DesktopInput::setSystemWindow(SystemWindow* window)
{
    if (window == system_)
        return;
    system_ = window;
    emit systemWindowChanged();
}

bool DesktopInput::isTextField(const QQuickItem* item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

QQuickItem* DesktopInput::focusableAt(QQuickItem* root, QPointF scenePos)
{
    if (!root)
        return nullptr;
    QQuickItem* hit = hitItem(root, scenePos);
    QQuickItem* best = nullptr;
    double bestArea = 0;
    // From the innermost outwards; an outer control wins a tie (it comes first in traversal order).
    for (QQuickItem* p = hit; p; p = p->parentItem()) {
        if (!FocusTraversalGroup::isFocusable(p) || isTextField(p))
            continue;
        const QRectF r = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        // The right and bottom edges are excluded, so two controls that touch do not both claim
        // their shared edge.
        if (!(scenePos.x() >= r.left() && scenePos.x() < r.right() && scenePos.y() >= r.top() && scenePos.y() < r.bottom()))
            continue;
        const double area = r.width() * r.height();
        // If the innermost control is 40 by 40 (1600), a wrapper of the same size replaces it, but
        // a 200 by 100 panel (20000) does not.
        if (!best || area <= bestArea) {
            best = p;
            bestArea = area;
        }
        if (p == root)
            break;
    }
    return best;
}

QQuickItem* DesktopInput::findSearchButton(QQuickItem* root)
{
    return root ? searchBelow(root) : nullptr;
}

void DesktopInput::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // The old window must lose the filter first, or its clicks would still arrive here. The new
    // window is null when the item leaves a scene.
    if (filtered_)
        filtered_->removeEventFilter(this);
    filtered_ = value.window;
    if (filtered_)
        filtered_->installEventFilter(this);
}

bool DesktopInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != filtered_)
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Mouse events synthesised from touch, and events of other devices, are ignored.
    if (!me->device() || me->device()->type() != QInputDevice::DeviceType::Mouse ||
        me->source() != Qt::MouseEventNotSynthesized)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Exact equality means that left is the only button down. Pressing a second button during
        // the click clears the flag, so the release then moves no focus.
        primaryPress_ = me->buttons() == Qt::LeftButton;
        if (me->buttons() == Qt::RightButton)
            rightClick(me->scenePosition());
    } else if (primaryPress_) {
        primaryPress_ = false;
        leftClick(me->scenePosition());
    }
    return false;  // the controls below still get the event
}

void DesktopInput::leftClick(QPointF scenePos)
{
    if (!window() || isTextField(window()->activeFocusItem()))
        return;
    QQuickItem* target = focusableAt(this, scenePos);
    if (target && !target->hasActiveFocus())
        target->forceActiveFocus(Qt::MouseFocusReason);
}

void DesktopInput::rightClick(QPointF scenePos)
{
    QQuickItem* target = focusableAt(this, scenePos);
    if (!target || isTextField(target))
        return;
    target->forceActiveFocus(Qt::MouseFocusReason);
    // A key handler may destroy the target. The guard then turns null and the loop ends before the
    // next parent is read.
    QPointer<QQuickItem> node(target);
    for (QQuickItem* p = target; p && p != this; p = p->parentItem()) {
        // Each item gets a fresh event that starts out accepted, so one that ignores it passes the
        // offer on to its parent. Reusing the event would carry over the earlier answer.
        QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
        menuKey.setAccepted(true);
        QCoreApplication::sendEvent(p, &menuKey);
        if (menuKey.isAccepted() || !node)
            break;
    }
}

void DesktopInput::keyPressEvent(QKeyEvent* event)
{
    // Ignored from the start, so each early return lets the key travel on to the parent item.
    event->ignore();
    if (event->isAutoRepeat())
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    QQuickItem* focus = window() ? window()->activeFocusItem() : nullptr;
    // 1. Search.
    if (event->key() == Qt::Key_F && (mods & Qt::ControlModifier)) {
        if (QQuickItem* button = findSearchButton(this))
            QMetaObject::invokeMethod(button, "clicked");
        event->accept();
        return;
    }
    // 2. and 3.
    if (isTextField(focus) || (mods & Qt::MetaModifier))
        return;
    SystemWindow* system = system_ ? system_.data() : SystemWindow::instance();
    // 4. Full screen.
    if (event->key() == Qt::Key_F && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        system->setFullscreen(!system->fullScreen());
        event->accept();
        return;
    }
    // 5. Escape.
    if (event->key() == Qt::Key_Escape) {
        // Full screen comes first, so leaving it and popping a page take two presses of Escape.
        if (system->fullScreen()) {
            system->setFullscreen(false);
            event->accept();
            return;
        }
        Route* route = focus ? Route::of(focus) : nullptr;
        if (route && route->isPageRoute()) {
            if (Navigator* nav = route->navigator() ? route->navigator() : Navigator::of(route))
                nav->maybePop();
            event->accept();
        }
    }
}

}  // namespace nuvaro
