#include "features/player/remote_playback_navigation.h"

#include "features/ui/navigator.h"

#include <QCoroSignal>
#include <QTimer>

#include <memory>
#include <optional>

namespace nuvaro {

namespace {

// Waits until `done` holds, the time is up or `goOn` fails; answers whether `done` holds.
// The waker is woken by whatever may change one of the three.
QCoro::Task<bool> waitFor(NavigationWaker* waker, std::function<bool()> done, std::function<bool()> goOn,
                          std::chrono::milliseconds limit)
{
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, waker, [&timedOut, waker]() {
        timedOut = true;
        emit waker->woke();
    });
    timer.start(limit);
    while (!done() && !timedOut && goOn()) {
        // The waker may fire several times before the wait resumes; the awaited relay fires once.
        auto once = std::make_unique<NavigationWaker>();
        QObject::connect(waker, &NavigationWaker::woke, once.get(), &NavigationWaker::woke, Qt::SingleShotConnection);
        co_await qCoro(once.get(), &NavigationWaker::woke);
    }
    co_return done();
}

}  // namespace

RemotePlaybackNavigation::RemotePlaybackNavigation(ContextOf contextOf, PageBuilder pageBuilder,
                                                   std::chrono::milliseconds timeLimit, QObject* parent)
    : QObject(parent), contextOf_(std::move(contextOf)), pageBuilder_(std::move(pageBuilder)), timeLimit_(timeLimit)
{
}

void RemotePlaybackNavigation::cancel()
{
    ++generation_;
    emit generationChanged();
}

QCoro::Task<bool> RemotePlaybackNavigation::open(LibraryChannel channel, std::function<bool()> allowed)
{
    QPointer<RemotePlaybackNavigation> self(this);
    const int g = ++generation_;
    emit generationChanged();
    const std::chrono::milliseconds limit = timeLimit_;
    auto latest = [&self, g]() { return self && self->generation_ == g; };
    auto current = [&latest, &allowed]() { return latest() && (!allowed || allowed()); };

    QPointer<QQuickItem> context(contextOf_ ? contextOf_() : nullptr);
    if (!context || !context->window() || !latest())
        co_return false;
    if (allowed && !allowed())
        co_return false;
    QPointer<Navigator> navigator(Navigator::of(context));
    QPointer<Route> shellRoute(Route::of(context));
    if (!navigator || !shellRoute || shellRoute->isClosed() || !navigator->routes().contains(shellRoute.data()))
        co_return false;

    auto waker = std::make_unique<NavigationWaker>();
    connect(this, &RemotePlaybackNavigation::generationChanged, waker.get(), &NavigationWaker::woke);

    // Back to the shell's own screen. A closed route has finished closing once it is gone (its
    // page, a player among them, has then been disposed of).
    QList<QPointer<Route>> closing;
    while (navigator->top() && navigator->top() != shellRoute) {
        Route* top = navigator->top();
        closing.append(top);
        connect(top, &QObject::destroyed, waker.get(), &NavigationWaker::woke);
        if (!navigator->remove(top))
            break;
    }
    if (navigator->top() != shellRoute)
        co_return false;
    auto allGone = [&closing]() {
        for (const QPointer<Route>& r : closing)
            if (r)
                return false;
        return true;
    };
    auto always = []() { return true; };
    auto closingWait = waitFor(waker.get(), allGone, always, limit);
    const bool closed = co_await closingWait;
    if (!closed || !navigator)
        co_return false;
    if (!current())
        co_return false;

    // The page, and a one-shot slot for its first report (a closed page counts as false).
    auto slot = std::make_shared<std::optional<bool>>();
    QPointer<NavigationWaker> wake(waker.get());
    auto report = [slot, wake](bool ok) {
        if (slot->has_value())
            return;
        *slot = ok;
        if (wake)
            emit wake->woke();
    };
    QQuickItem* page = pageBuilder_ ? pageBuilder_(channel, report) : nullptr;
    if (!page || !navigator)
        co_return false;
    QPointer<Route> pushed(navigator->push(QVariant::fromValue<QObject*>(page), {}, Route::Page));
    if (!pushed) {
        delete page;
        co_return false;
    }
    connect(pushed.data(), &Route::finished, waker.get(), [report]() { report(false); });
    if (pushed->isClosed())
        report(false);

    auto reported = [&slot]() { return slot->has_value(); };
    auto reportWait = waitFor(waker.get(), reported, latest, limit);
    co_await reportWait;
    const bool ok = slot->value_or(false);
    if (ok && current())
        co_return true;
    if (navigator && pushed && !pushed->isClosed() && navigator->routes().contains(pushed.data()))
        navigator->remove(pushed.data());
    co_return false;
}

}  // namespace nuvaro
