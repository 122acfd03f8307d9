#include "cloud/device_message.h"

#include <cmath>

namespace nuvaro {

namespace {

int displaySecondsOf(const Json* value)
{
    if (!value || !value->is_number())
        return 60;
    double whole = 0;
    if (value->is_number_unsigned())
        whole = double(value->get<std::uint64_t>());
    else if (value->is_number_integer())
        whole = double(value->get<std::int64_t>());
    else
        whole = std::trunc(value->get<double>());
    if (whole == 0)
        return 0;
    if (whole == 120)
        return 120;
    return 60;
}

}  // namespace

std::optional<DeviceMessage> DeviceMessage::parse(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = stringMember(value, "id");
    const auto body = stringMember(value, "body");
    if (!id || !body || body->trimmed().isEmpty())
        return std::nullopt;
    return DeviceMessage{*id, *body, displaySecondsOf(member(value, "display_seconds"))};
}

}  // namespace nuvaro
