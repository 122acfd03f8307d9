/*
 * Turns JSON text into values and values into display text without letting malformed input throw.
 * Parsing funnels into the string_view overload, textForm picks a rendering by the value's type
 * and leaves reals to realText, and stringMember builds on member. Absence is reported as nullptr
 * or nullopt, so callers test the result instead of catching.
 */
#include "base/json.h"

#include <charconv>
#include <cmath>

namespace nuvaro {

std::optional<Json> parseJson(std::string_view text)
{
    // With exceptions off, nlohmann reports malformed input as a discarded value, which becomes
    // nullopt here.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QByteArray& text)
{
    return parseJson(std::string_view(text.constData(), size_t(text.size())));
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero lies below the fixed range and would otherwise come out as "0e+0". Since -0.0 == 0, the
    // sign has to come from signbit.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest digits that round-trip, then laid out as fixed for 1e-6 <= |v| < 1e21.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci is like "-1.2345e+02"
    bool negative = sci[0] == '-';
    std::string body = negative ? sci.substr(1) : sci;
    size_t ePos = body.find('e');
    std::string mantissa = body.substr(0, ePos);
    int exponent = std::stoi(body.substr(ePos + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // 123.45 has digits "12345" and exponent 2, so the point goes after 3 digits. 0.00123 has
        // digits "123" and pointPos -2, giving "0." plus "00" plus "123". 7.0 has pointPos 1 and
        // one digit, giving "7.0".
        int pointPos = exponent + 1;  // digits before the decimal point
        if (pointPos <= 0) {
            out.append("0.");
            out.append(size_t(-pointPos), '0');
            out.append(digits);
        } else if (size_t(pointPos) >= digits.size()) {
            out.append(digits);
            out.append(size_t(pointPos) - digits.size(), '0');
            out.append(".0");
        } else {
            out.append(digits, 0, size_t(pointPos));
            out.push_back('.');
            out.append(digits, size_t(pointPos), std::string::npos);
        }
    } else {
        // 1.5e-7 arrives as "1.5e-07"; going through an integer drops the exponent's leading zero,
        // giving "1.5e-7".
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out += exponent >= 0 ? "+" : "-";
        out += std::to_string(std::abs(exponent));
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromStdString(out);
}

QString textForm(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QStringLiteral("null");
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<uint64_t>());
    case Json::value_t::number_float:
        return realText(value.get<double>());
    default:
        return toQString(value.dump());
    }
}

QString textForm(const Json* value)
{
    return value ? textForm(*value) : QStringLiteral("null");
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    // Points into the object itself, so it is valid only while the object lives and its members
    // are not added to or removed.
    return &*it;
}

std::optional<QString> stringMember(const Json& object, std::string_view key)
{
    const Json* v = member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return toQString(v->get_ref<const std::string&>());
}

}  // namespace nuvaro
