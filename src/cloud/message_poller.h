#pragma once
// Fetches the device messages of a linked device every 15 s (30, 60, then 120 s after one, two,
// three or more failed polls in a row) and offers them to the message board one at a time. The
// board's "shown" and "closed" moments are acknowledged to the service. One poller per link;
// the link state machine makes it, runs it and stops it.
//
//   MessagePoller poller(messageCalls(client), deviceToken, deviceMessageBoard());
//   poller.run();      // the loop; the first poll happens at once
//   poller.stop();     // the loop ends after its current wait
//
// The poller may be destroyed while its loop waits: the loop then ends after that wait.

#include "cloud/device_message.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace nuvaro {

class CloudClient;
class MessageBoard;

// The two service operations the poller uses (the cloud client's pollMessages and ackMessage).
struct MessageCalls {
    // The device's pending messages.
    std::function<QCoro::Task<QList<DeviceMessage>>(QString deviceToken)> poll;
    // Acknowledges a message with the event "shown" or "closed".
    std::function<QCoro::Task<>(QString deviceToken, QString messageId, QString event)> ack;
};

// The calls on the cloud client: its "messages" entries go through DeviceMessage::parse, which
// skips what it refuses. The client must outlive the poller's loop; the shared form keeps it
// alive while the calls exist.
MessageCalls messageCalls(CloudClient& client);
MessageCalls messageCalls(std::shared_ptr<CloudClient> client);

class MessagePoller {
public:
    using Delay = std::function<QCoro::Task<>(qint64 ms)>;
    static constexpr qint64 kIntervalMs = 15'000;

    // delay: the wait between polls (a real timer when not given).
    MessagePoller(MessageCalls calls, QString deviceToken, MessageBoard& board, Delay delay = nullptr);
    ~MessagePoller();
    MessagePoller(const MessagePoller&) = delete;
    MessagePoller& operator=(const MessagePoller&) = delete;

    // The polling loop; only the first call runs it (later calls complete at once). Completes
    // when the loop has ended. Never fails.
    QCoro::Task<> run();
    // Ends the loop after its current wait and removes the board's closed callback when it is
    // this poller's.
    void stop();
    // One fetch-and-offer step: a failed fetch or acknowledgement adds one to the failure count,
    // a successful fetch resets it. Never fails.
    QCoro::Task<> pollOnce();

    int failureCount() const;
    bool isStopped() const;

private:
    struct State;
    static QCoro::Task<> pollOnce(std::shared_ptr<State> state);
    static QCoro::Task<> loop(std::shared_ptr<State> state);
    static void closed(const std::shared_ptr<State>& state, const DeviceMessage& message);

    std::shared_ptr<State> state_;
};

}  // namespace nuvaro
