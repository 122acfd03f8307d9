#pragma once
// The process-wide holder of the remote playback handlers. The open player page fills the
// slots; the cloud link's remote commands run them.

#include "base/json.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace nuvaro {

class RemoteControl {
public:
    using Action = std::function<QCoro::Task<>()>;
    using VolumeAction = std::function<QCoro::Task<>(double)>;

    static RemoteControl& instance();

    // The six slots, each empty or a handler.
    Action play;
    Action pause;
    Action stop;
    Action next;
    Action previous;
    VolumeAction volume;

    // Runs the handler of a remote command. "play", "pause", "stop", "next" and "previous" answer
    // true once the slot's action completed, false for an empty slot. "set_volume" runs the
    // volume slot with the payload's "volume" when that is a number from 0 to 1 inclusive and the
    // slot is set, and answers true; otherwise false. Any other command answers false.
    QCoro::Task<bool> handle(QString command, std::optional<Json> payload = std::nullopt);

    // Empties all six slots.
    void clear();

private:
    RemoteControl() = default;
};

}  // namespace nuvaro
