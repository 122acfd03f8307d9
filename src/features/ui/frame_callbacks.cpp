#include "features/ui/frame_callbacks.h"

#include <QCoroSignal>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace nuvaro {

void afterNextFrame(QQuickWindow* window, std::function<void()> fn)
{
    if (!window)
        return;
    // frameSwapped comes from the render thread with the threaded render loop; the context
    // object lives on the UI thread, so the call is queued there.
    auto* context = new QObject;
    context->moveToThread(window->thread());
    QObject::connect(window, &QQuickWindow::destroyed, context, &QObject::deleteLater);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [context, fn = std::move(fn)]() {
            context->deleteLater();
            fn();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

QCoro::Task<> nextFrame(QQuickWindow* window)
{
    if (!window)
        co_return;
    auto relay = std::make_unique<FrameRelay>();
    QPointer<FrameRelay> guard(relay.get());
    afterNextFrame(window, [guard]() {
        if (guard)
            emit guard->fired();
    });
    // A window that goes before its next frame ends the wait too.
    QObject::connect(window, &QObject::destroyed, relay.get(), &FrameRelay::fired);
    co_await qCoro(relay.get(), &FrameRelay::fired);
}

Frame* Frame::create(QQmlEngine*, QJSEngine*) { return new Frame; }

void Frame::after(QQuickItem* item, const QJSValue& callback)
{
    if (!item || !callback.isCallable())
        return;
    QPointer<QQuickItem> guard(item);
    auto schedule = [guard, callback](QQuickWindow* window) {
        afterNextFrame(window, [guard, callback]() mutable {
            if (guard)
                callback.call();
        });
    };
    if (item->window()) {
        schedule(item->window());
        return;
    }
    // Not in a window yet (a component still being created): wait until it is shown in one.
    QObject::connect(
        item, &QQuickItem::windowChanged, item,
        [schedule](QQuickWindow* window) {
            if (window)
                schedule(window);
        },
        Qt::SingleShotConnection);
}

}  // namespace nuvaro
