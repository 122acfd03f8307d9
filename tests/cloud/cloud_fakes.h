#pragma once
// Fakes shared by the cloud link's tests: a delay the test lets pass, and a log catcher that
// checks no secret reached a log line.

#include "base/async.h"
#include "base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTest>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace nuvaro::test {

// A delay that ends only when the test lets it, or at once for the lengths set to pass by
// themselves. Every wait asked for is recorded; letting a wait pass moves the clock (when one is
// given) by its length.
class FakeDelay {
public:
    explicit FakeDelay(std::shared_ptr<ManualClock> clock = nullptr) : state_(std::make_shared<State>())
    {
        state_->clock = std::move(clock);
    }

    std::function<QCoro::Task<>(qint64)> fn() const
    {
        std::shared_ptr<State> state = state_;
        return [state](qint64 ms) { return park(state, ms); };
    }

    // Waits of this length pass at once (after one turn of the event loop).
    void passAtOnce(qint64 ms) { state_->atOnce.append(ms); }

    QList<qint64> asked() const { return state_->asked; }
    void clearAsked() { state_->asked.clear(); }
    // Waits of this length (any length for -1) now waiting.
    int waiting(qint64 ms = -1) const
    {
        int n = 0;
        for (const auto& w : state_->waiters)
            n += (ms < 0 || w.ms == ms) ? 1 : 0;
        return n;
    }
    // Lets the oldest wait of this length pass; false when none waits.
    bool release(qint64 ms)
    {
        for (auto it = state_->waiters.begin(); it != state_->waiters.end(); ++it) {
            if (it->ms != ms)
                continue;
            const std::coroutine_handle<> h = it->handle;
            state_->waiters.erase(it);
            if (state_->clock)
                state_->clock->advance(ms);
            h.resume();
            return true;
        }
        return false;
    }

private:
    struct Waiter {
        qint64 ms;
        std::coroutine_handle<> handle;
    };
    struct State {
        std::shared_ptr<ManualClock> clock;
        QList<qint64> asked;
        QList<qint64> atOnce;
        std::deque<Waiter> waiters;
    };
    struct Awaiter {
        State* state;
        qint64 ms;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back({ms, h}); }
        void await_resume() const {}
    };

    static QCoro::Task<> park(std::shared_ptr<State> state, qint64 ms)
    {
        state->asked.append(ms);
        if (state->atOnce.contains(ms)) {
            co_await nuvaro::delay(0);
            co_return;
        }
        Awaiter parked{state.get(), ms};
        co_await parked;
    }

    std::shared_ptr<State> state_;
};

// Collects every log line while it lives.
class LogCatcher {
public:
    LogCatcher() { previous() = qInstallMessageHandler(&LogCatcher::handle); }
    ~LogCatcher() { qInstallMessageHandler(previous()); }

    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    // Fails the running test when a line holds one of the texts.
    static void verifyNoneHolds(const QStringList& secrets)
    {
        for (const QString& line : lines())
            for (const QString& secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("a log line holds a secret: ") + line));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            QMutexLocker lock(&mutex());
            store().append(text);
        }
        if (previous())
            previous()(type, context, text);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
};

}  // namespace nuvaro::test
