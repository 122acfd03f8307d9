#pragma once
// JSON on nlohmann::ordered_json: key order is kept and integers stay apart from reals.

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace nuvaro {

using Json = nlohmann::ordered_json;

// Parses a document; nullopt for anything that is not well-formed JSON.
std::optional<Json> parseJson(std::string_view text);
std::optional<Json> parseJson(const QByteArray& text);

// The ordinary text rendering of a value: 7 reads "7", 7.5 reads "7.5", 7.0 reads "7.0",
// a text reads as itself, true/false as "true"/"false", a missing or null value as "null".
// Objects and arrays render as compact JSON.
QString textForm(const Json& value);
QString textForm(const Json* value);  // nullptr reads "null"

// Member access that never throws: nullptr when the value is not an object or lacks the key.
const Json* member(const Json& object, std::string_view key);

// A member as text when it is a JSON string; nullopt otherwise (null counts as absent).
std::optional<QString> stringMember(const Json& object, std::string_view key);

// Shortest round-trip rendering of a real, in the style above ("7.0", "0.1", "1e+21", "1e-7").
QString realText(double value);

inline QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string toStd(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace nuvaro
