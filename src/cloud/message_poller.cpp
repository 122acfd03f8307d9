#include "cloud/message_poller.h"

#include "base/async.h"
#include "base/errors.h"
#include "cloud/cloud_client.h"
#include "cloud/message_board.h"

#include <algorithm>

namespace nuvaro {

namespace {

QCoro::Task<QList<DeviceMessage>> pollParsed(CloudClient* client, QString token)
{
    auto polling = client->pollMessages(std::move(token));
    const QList<Json> entries = co_await std::move(polling);
    QList<DeviceMessage> messages;
    for (const Json& entry : entries)
        if (auto message = DeviceMessage::parse(entry))
            messages.append(std::move(*message));
    co_return messages;
}

}  // namespace

MessageCalls messageCalls(CloudClient& client)
{
    MessageCalls calls;
    CloudClient* c = &client;
    calls.poll = [c](QString token) { return pollParsed(c, std::move(token)); };
    calls.ack = [c](QString token, QString id, QString event) {
        return c->ackMessage(std::move(token), std::move(id), std::move(event));
    };
    return calls;
}

MessageCalls messageCalls(std::shared_ptr<CloudClient> client)
{
    MessageCalls calls;
    calls.poll = [client](QString token) { return pollParsed(client.get(), std::move(token)); };
    calls.ack = [client](QString token, QString id, QString event) {
        return client->ackMessage(std::move(token), std::move(id), std::move(event));
    };
    return calls;
}

struct MessagePoller::State {
    MessageCalls calls;
    QString token;
    QPointer<MessageBoard> board;
    Delay delay;
    bool started = false;
    bool stopped = false;
    int failures = 0;
};

MessagePoller::MessagePoller(MessageCalls calls, QString deviceToken, MessageBoard& board, Delay delay)
    : state_(std::make_shared<State>())
{
    state_->calls = std::move(calls);
    state_->token = std::move(deviceToken);
    state_->board = &board;
    state_->delay = delay ? std::move(delay) : Delay([](qint64 ms) { return nuvaro::delay(ms); });
}

MessagePoller::~MessagePoller() { stop(); }

int MessagePoller::failureCount() const { return state_->failures; }

bool MessagePoller::isStopped() const { return state_->stopped; }

QCoro::Task<> MessagePoller::run()
{
    if (state_->started)
        co_return;
    state_->started = true;
    if (MessageBoard* board = state_->board) {
        std::weak_ptr<State> weak = state_;
        board->setClosedCallback(state_.get(), [weak](const DeviceMessage& message) {
            if (auto state = weak.lock())
                closed(state, message);
        });
    }
    co_await loop(state_);
}

QCoro::Task<> MessagePoller::loop(std::shared_ptr<State> state)
{
    while (!state->stopped) {
        co_await pollOnce(state);
        if (state->stopped)
            break;
        const qint64 wait = kIntervalMs << std::min(state->failures, 3);
        try {
            co_await state->delay(wait);
        } catch (...) {
        }
    }
}

void MessagePoller::stop()
{
    state_->stopped = true;
    if (MessageBoard* board = state_->board)
        board->clearClosedCallback(state_.get());
}

QCoro::Task<> MessagePoller::pollOnce() { co_await pollOnce(state_); }

QCoro::Task<> MessagePoller::pollOnce(std::shared_ptr<State> state)
{
    try {
        const QList<DeviceMessage> messages = co_await state->calls.poll(state->token);
        state->failures = 0;
        for (const DeviceMessage& message : messages) {
            MessageBoard* board = state->board;
            if (state->stopped || !board)
                break;
            if (board->offer(message)) {
                co_await state->calls.ack(state->token, message.id, QStringLiteral("shown"));
                break;  // the rest come again with a later poll
            }
        }
    } catch (...) {
        ++state->failures;
    }
}

void MessagePoller::closed(const std::shared_ptr<State>& state, const DeviceMessage& message)
{
    // Nobody waits for this acknowledgement; its failure only goes to the log (by code).
    auto acknowledge = [](std::shared_ptr<State> state, QString id) -> QCoro::Task<> {
        try {
            co_await state->calls.ack(state->token, id, QStringLiteral("closed"));
        } catch (...) {
            qWarning("device messages: the closing could not be acknowledged (%s)",
                     qPrintable(errorCode(std::current_exception())));
        }
    };
    acknowledge(state, message.id);
}

}  // namespace nuvaro
