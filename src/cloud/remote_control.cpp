#include "cloud/remote_control.h"

namespace nuvaro {

RemoteControl& RemoteControl::instance()
{
    static RemoteControl control;
    return control;
}

QCoro::Task<bool> RemoteControl::handle(QString command, std::optional<Json> payload)
{
    Action* slot = nullptr;
    if (command == QLatin1String("play"))
        slot = &play;
    else if (command == QLatin1String("pause"))
        slot = &pause;
    else if (command == QLatin1String("stop"))
        slot = &stop;
    else if (command == QLatin1String("next"))
        slot = &next;
    else if (command == QLatin1String("previous"))
        slot = &previous;

    if (slot) {
        if (!*slot)
            co_return false;
        Action action = *slot;  // a copy: the page may clear the slot while the action runs
        co_await action();
        co_return true;
    }

    if (command == QLatin1String("set_volume")) {
        if (!volume || !payload)
            co_return false;
        const Json* level = member(*payload, "volume");
        if (!level || !level->is_number())
            co_return false;
        const double value = level->get<double>();
        if (!(value >= 0.0 && value <= 1.0))
            co_return false;
        VolumeAction action = volume;
        co_await action(value);
        co_return true;
    }
    co_return false;
}

void RemoteControl::clear()
{
    play = nullptr;
    pause = nullptr;
    stop = nullptr;
    next = nullptr;
    previous = nullptr;
    volume = nullptr;
}

}  // namespace nuvaro
