// The shell's Back chain and the live page's Back handler (members of ShellState).

#include "desktop/desktop_input.h"
#include "features/shell/shell_state.h"
#include "features/ui/frame_callbacks.h"

#include <QQuickWindow>

namespace nuvaro {

void ShellState::registerBackHandler(const QJSValue& handler)
{
    if (!handler.isCallable()) {
        liveBack_ = nullptr;
        return;
    }
    liveBack_ = [handler]() mutable {
        const QJSValue result = handler.call();
        return result.isBool() && result.toBool();
    };
}

void ShellState::registerBackHandler(std::function<bool()> handler) { liveBack_ = std::move(handler); }

bool ShellState::backChain()
{
    QQuickWindow* w = window();
    QQuickItem* focused = w ? w->activeFocusItem() : nullptr;
    if (!DesktopInput::isTextField(focused)) {
        if (page_ == Live && liveBack_) {
            // The handler may end this shell: nothing of it is touched after a true answer.
            auto handler = liveBack_;
            if (handler())
                return true;
        }
        if (wide() && !menuFocused_) {
            showPrimaryMenu();
            return true;
        }
        if (page_ == Favorites)
            return false;
        navigate(Favorites);
        if (wide()) {
            QPointer<ShellState> self(this);
            afterNextFrame(w, [self]() {
                if (!self || !self->shown_ || self->page_ != Favorites)
                    return;
                if (QQuickItem* entry = self->menuEntry(Favorites); attached(entry))
                    entry->forceActiveFocus(Qt::OtherFocusReason);
            });
        }
        return true;
    }
    // A text field has the focus: it loses it. On a wide window the header's search button
    // takes it after the next frame.
    focused->setFocus(false);
    if (focused->hasActiveFocus() && w)
        w->contentItem()->forceActiveFocus(Qt::OtherFocusReason);
    if (wide()) {
        QPointer<ShellState> self(this);
        afterNextFrame(w, [self]() {
            if (self && self->shown_ && attached(self->searchNavigation_))
                self->searchNavigation_->forceActiveFocus(Qt::OtherFocusReason);
        });
    }
    return true;
}

}  // namespace nuvaro
