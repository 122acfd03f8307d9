/*
 * Filters the window's events so that Back reaches this layer before any item, and tracks which
 * content item last had the focus. Entering a scene attaches the filter and the focus listener to
 * that window. While no message is shown the listener remembers the focused content item, and
 * while one is shown it reports focus that strays into the content. Closing the message does not
 * return the focus by itself: restoreFocus has to be called for that.
 */
#include "features/frame/message_overlay.h"

#include "features/ui/focus_traversal.h"
#include "features/ui/navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

namespace nuvaro {

MessageOverlayLayer::MessageOverlayLayer(QQuickItem* parent) : QQuickItem(parent) {}

MessageOverlayLayer::~MessageOverlayLayer()
{
    // The window may be gone before this item; the guarded pointer is then null.
    if (watched_)
        watched_->removeEventFilter(this);
}

void MessageOverlayLayer::setMessageShown(bool on)
{
    if (shown_ == on)
        return;
    shown_ = on;
    emit messageShownChanged();
}

void MessageOverlayLayer::setNavigator(Navigator* navigator)
{
    if (navigator_ == navigator)
        return;
    navigator_ = navigator;
    emit navigatorChanged();
}

void MessageOverlayLayer::restoreFocus()
{
    QQuickItem* before = focusBefore_;
    // The remembered control may since have been destroyed, taken out of its window, hidden or
    // disabled. The focus then stays where it is.
    if (!before || !before->window() || !before->isVisible() || !before->isEnabled())
        return;
    before->forceActiveFocus(Qt::OtherFocusReason);
}

bool MessageOverlayLayer::platformBack()
{
    if (shown_) {
        emit closeRequested();
        return true;
    }
    if (navigator_)
        navigator_->maybePop();
    return true;
}

void MessageOverlayLayer::itemChange(ItemChange change, const ItemChangeData& value)
{
    // The window is null when the item leaves its scene, and watch then only detaches from the old
    // one.
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

void MessageOverlayLayer::watch(QQuickWindow* window)
{
    if (watched_ == window)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // Where the focus was last in the content: it goes back there when a message has closed.
    connect(window, &QQuickWindow::activeFocusItemChanged, this, [this]() {
        QQuickItem* item = watched_ ? watched_->activeFocusItem() : nullptr;
        // Focus inside the message card is not under the content root and is ignored, so the
        // remembered item stays a content item.
        if (!item || !contentRoot_ || !contentRoot_->isAncestorOf(item))
            return;
        // Remembering stops while a message is shown, or the place to return to would be
        // overwritten. The escape signal is queued so that the window finishes its current focus
        // change before anyone moves the focus again.
        if (!shown_)
            focusBefore_ = item;
        else  // a page took the focus while the card shows: it goes back into the card
            QMetaObject::invokeMethod(this, &MessageOverlayLayer::focusEscaped, Qt::QueuedConnection);
    });
}

bool MessageOverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watched_)
        return false;
    // Returning true consumes the event. Releases of the Back key and button are consumed like
    // their presses, so no item sees half of a pair.
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Back)
            return false;
        // Holding the key down gives one Back; the repeats are consumed without acting.
        if (!key->isAutoRepeat())
            platformBack();
        return true;
    }
    case QEvent::KeyRelease:
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::BackButton)
            return false;
        // Qt delivers a double-click event in addition to the second press, so acting on presses
        // alone gives one Back per click.
        if (event->type() == QEvent::MouseButtonPress)
            platformBack();
        return true;
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    default:
        return false;
    }
}

MessageBoard* DeviceMessageBoardForeign::create(QQmlEngine*, QJSEngine*)
{
    MessageBoard* board = &deviceMessageBoard();
    // The engine would otherwise own the singleton it gets from create and delete it on shutdown,
    // though the board belongs to the program.
    QJSEngine::setObjectOwnership(board, QJSEngine::CppOwnership);
    return board;
}

}  // namespace nuvaro
