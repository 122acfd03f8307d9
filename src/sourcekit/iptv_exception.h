#pragma once
// Failures of the playlist and guide formats. Each carries one fixed code; callers compare codes.

#include "base/errors.h"

namespace nuvaro {

class IptvException : public CodedError {
public:
    explicit IptvException(const QString& code) : CodedError(code) {}
    // "IptvException(<code>)"
    QString toString() const { return QStringLiteral("IptvException(") + code() + QLatin1Char(')'); }
};

// The importer's and the store's format errors ("invalid_url", "too_large", "empty_playlist", …).
class FormatError : public CodedError {
public:
    explicit FormatError(const QString& code) : CodedError(code) {}
};

}  // namespace nuvaro
