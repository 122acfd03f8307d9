#pragma once
// Long-polls the cloud service for the remote commands of a linked device, hands each to the
// command handler one after another and acknowledges it ("acked" when the handler answered
// true, "failed" otherwise). Poll failures back off 1, 2, 4, 8, 16, then 32 s; a success resets
// the count. A revoked device ends the loop for good; a refused one keeps polling.
//
//   CommandPoller poller(client, token, handle, onRevoked, onForbidden);
//   runInBackground(poller.run(), "command poll");   // completes when the loop ends
//   poller.stop();                                     // cancels the poll in flight
//
// The poller may be destroyed while its loop runs; the loop then ends at once (the poll in
// flight is cancelled) and nothing of the poller is used afterwards.

#include "base/http_client.h"
#include "cloud/cloud_client.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

namespace nuvaro {

class CommandPoller {
public:
    // Carries out one command; true when it was carried out. A failure counts as false.
    using Handler = std::function<QCoro::Task<bool>(RemoteCommand)>;
    using Delay = std::function<QCoro::Task<>(qint64 ms)>;

    static constexpr int kServiceWaitMs = 20'000;
    static constexpr qint64 kPauseMs = 1'000;

    // onRevoked and onForbidden are called without being waited for. delay: the pause between
    // polls and the back-off waits (a real timer when not given).
    CommandPoller(std::shared_ptr<CloudClient> client, QString deviceToken, Handler onCommand,
                  std::function<void()> onRevoked, std::function<void()> onForbidden, qint64 pauseMs = kPauseMs,
                  Delay delay = nullptr);
    ~CommandPoller();
    CommandPoller(const CommandPoller&) = delete;
    CommandPoller& operator=(const CommandPoller&) = delete;

    // The polling loop; a second call while it runs completes at once. Never fails.
    QCoro::Task<> run();
    // Clears the running flag and cancels the poll in flight. A command being carried out
    // finishes; the rest of its batch is neither carried out nor acknowledged.
    void stop();
    bool isRunning() const;

    // The back-off before the next poll after this many failed polls in a row (1 or more):
    // 2^(min(failures, 6) − 1) seconds.
    static qint64 backOffMs(int failures);

private:
    struct State;
    static QCoro::Task<> loop(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace nuvaro
