#pragma once
// The build's version: "1.0.11+927" (version "+" build number), shown as "1.0.11 (927)".

#include <QString>

namespace nuvaro {

inline QString appVersion() { return QStringLiteral(NUVARO_VERSION_TEXT); }
// The version with its first "+" replaced by " (" and ")" appended; unchanged without "+".
QString appVersionShown(const QString& version = appVersion());

}  // namespace nuvaro
