#include "cloud/message_board.h"

#include "base/async.h"

#include <memory>

namespace nuvaro {

MessageBoard& deviceMessageBoard()
{
    static MessageBoard* board = new MessageBoard();  // lives for the whole run
    return *board;
}

MessageBoard::MessageBoard(QObject* parent, Delay delay)
    : QObject(parent), delay_(std::move(delay)), alive_(std::make_shared<bool>(true))
{
    if (!delay_)
        delay_ = [](qint64 ms) { return nuvaro::delay(ms); };
}

MessageBoard::~MessageBoard() { *alive_ = false; }

bool MessageBoard::offer(const DeviceMessage& message)
{
    if (current_ || offered_.contains(message.id))
        return false;
    offered_.insert(message.id);
    current_ = message;
    ++timerGeneration_;
    timerRunning_ = false;
    if (message.displaySeconds > 0) {
        timerRunning_ = true;
        autoClose(timerGeneration_, qint64(message.displaySeconds) * 1000);
    }
    emit changed();
    return true;
}

QCoro::Task<> MessageBoard::autoClose(quint64 generation, qint64 ms)
{
    const std::shared_ptr<bool> alive = alive_;
    try {
        co_await delay_(ms);
    } catch (...) {
        co_return;
    }
    if (!*alive || generation != timerGeneration_ || !timerRunning_)
        co_return;
    close();
}

void MessageBoard::close()
{
    if (!current_)
        return;
    ++timerGeneration_;
    timerRunning_ = false;
    const DeviceMessage closed = *current_;
    current_.reset();
    emit changed();
    if (closed_) {
        const ClosedCallback callback = closed_;  // the callback may replace itself
        callback(closed);
    }
}

void MessageBoard::setClosedCallback(const void* owner, ClosedCallback callback)
{
    callbackOwner_ = owner;
    closed_ = std::move(callback);
}

void MessageBoard::clearClosedCallback(const void* owner)
{
    if (!owner || callbackOwner_ != owner)
        return;
    callbackOwner_ = nullptr;
    closed_ = nullptr;
}

}  // namespace nuvaro
