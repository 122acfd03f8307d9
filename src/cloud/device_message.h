#pragma once
// A short text message that the web account sent to this device.

#include "base/json.h"

#include <QString>
#include <optional>

namespace nuvaro {

struct DeviceMessage {
    QString id;
    QString body;            // as received, not trimmed
    int displaySeconds = 60;  // 0, 60 or 120; 0 keeps the message until it is closed

    // A message from one entry of the service's "messages" list, or nothing when the entry is not
    // an object with text "id" and "body" members whose body holds more than white space.
    // "display_seconds" is read as a number's integer part (60 when absent or not a number); any
    // value other than 0, 60 or 120 becomes 60.
    static std::optional<DeviceMessage> parse(const Json& value);

    bool operator==(const DeviceMessage&) const = default;
};

}  // namespace nuvaro
