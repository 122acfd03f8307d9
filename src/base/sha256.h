#pragma once

#include <QString>

namespace nuvaro {

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits. Never fails.
QString sha256Hex(const QString& text);
QString sha256Hex(const QByteArray& bytes);

}  // namespace nuvaro
