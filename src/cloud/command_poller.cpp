/*
 * Runs the command polling as a coroutine over a shared State rather than over the poller object.
 * run() starts loop(), which fetches a batch, awaits the handler for one command, acknowledges it
 * and only then takes the next. stop() and the destructor merely clear a flag and cancel the
 * token; the loop notices at its next check. Errors end up as a code string that decides between
 * ending the loop and backing off.
 */
#include "cloud/command_poller.h"

#include "base/async.h"

#include <algorithm>

namespace nuvaro {

// Owned jointly by the poller and by each running loop, so a loop that resumes after the poller is
// destroyed still has valid state to read.
struct CommandPoller::State {
    std::shared_ptr<CloudClient> client;
    QString token;
    Handler onCommand;
    std::function<void()> onRevoked;
    std::function<void()> onForbidden;
    qint64 pauseMs = kPauseMs;
    Delay delay;
    bool running = false;
    quint64 loops = 0;  // a loop goes on only while it is the latest one started
    // Belongs to the poll in flight; the loop replaces it before each poll.
    CancelToken cancel;
};

namespace {

// The pause or back-off; a delay that fails has passed as well.
QCoro::Task<> waitOut(const CommandPoller::Delay& delay, qint64 ms)
{
    try {
        auto waiting = delay(ms);
        co_await std::move(waiting);
    } catch (...) {
    }
}

}  // namespace

CommandPoller::CommandPoller(std::shared_ptr<CloudClient> client, QString deviceToken, Handler onCommand,
                             std::function<void()> onRevoked, std::function<void()> onForbidden, qint64 pauseMs,
                             Delay delay)
    : state_(std::make_shared<State>())
{
    state_->client = std::move(client);
    state_->token = std::move(deviceToken);
    state_->onCommand = std::move(onCommand);
    state_->onRevoked = std::move(onRevoked);
    state_->onForbidden = std::move(onForbidden);
    state_->pauseMs = pauseMs;
    state_->delay = delay ? std::move(delay) : Delay([](qint64 ms) { return nuvaro::delay(ms); });
}

CommandPoller::~CommandPoller() { stop(); }

bool CommandPoller::isRunning() const { return state_->running; }

// Clamping keeps the shift between 0 and 5: 3 failures give 1000 << 2 = 4000 ms, 9 count as 6 and
// give 32000 ms.
qint64 CommandPoller::backOffMs(int failures)
{
    const int n = std::clamp(failures, 1, 6);
    return 1000LL << (n - 1);
}

void CommandPoller::stop()
{
    state_->running = false;
    state_->cancel.cancel();
}

QCoro::Task<> CommandPoller::run()
{
    if (state_->running)
        co_return;
    state_->running = true;
    ++state_->loops;
    // The state is passed by value and no member is used after the await, so the poller may be
    // gone by then.
    co_await loop(state_);
}

QCoro::Task<> CommandPoller::loop(std::shared_ptr<State> state)
{
    const quint64 mine = state->loops;
    // The number check retires an old loop when stop() and run() follow each other while it is
    // still suspended; the flag alone would be true again.
    const auto going = [&state, mine]() { return state->running && state->loops == mine; };
    int failures = 0;
    while (going()) {
        state->cancel = CancelToken();
        const CancelToken cancel = state->cancel;
        QString failure;  // the code of a failed poll or of a refused acknowledgement
        try {
            auto polling = state->client->pollCommands(state->token, cancel);
            const QList<RemoteCommand> commands = co_await std::move(polling);
            failures = 0;
            for (const RemoteCommand& command : commands) {
                if (!going())
                    break;
                bool done = false;
                try {
                    auto handling = state->onCommand(command);
                    done = co_await std::move(handling);
                } catch (...) {
                    done = false;
                }
                // Acknowledged even if stop() came during the handler, since the command has
                // already been carried out.
                try {
                    auto acking = state->client->ackCommand(state->token, command.id, done);
                    co_await std::move(acking);
                } catch (const CloudException& e) {
                    // A device the service no longer accepts ends the batch like a failed poll.
                    if (e.code() == QLatin1String("unauthorized") || e.code() == QLatin1String("forbidden")) {
                        failure = e.code();
                        break;
                    }
                }
            }
        } catch (const CloudException& e) {
            failure = e.code();
        } catch (...) {
            failure = QStringLiteral("unavailable");
        }

        if (failure.isEmpty()) {
            if (!going())
                break;
            co_await waitOut(state->delay, state->pauseMs);
            continue;
        }
        if (failure == QLatin1String("cancelled") || !going())
            break;
        if (failure == QLatin1String("unauthorized")) {
            // Cleared before the callback, so that the callback sees a stopped poller and can call
            // run() again.
            state->running = false;
            if (state->onRevoked)
                state->onRevoked();
            break;
        }
        if (failure == QLatin1String("forbidden") && state->onForbidden)
            state->onForbidden();
        ++failures;
        co_await waitOut(state->delay, backOffMs(failures));
    }
    // A newer loop may own the flag by now; an outdated one must leave it set.
    if (state->loops == mine)
        state->running = false;
}

}  // namespace nuvaro
