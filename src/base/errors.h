#pragma once
// Coded failures: every failure the program raises carries one short snake-case code.
// Callers tell failures apart by code, never by message wording.

#include <QString>
#include <exception>
#include <string>

namespace nuvaro {

class CodedError : public std::exception {
public:
    explicit CodedError(QString code) : code_(std::move(code)), what_(code_.toStdString()) {}
    const QString& code() const noexcept { return code_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    std::string what_;
};

// True when the current exception (or the given one) is a CodedError with the given code.
bool hasCode(const std::exception_ptr& error, const QString& code);
// The code of a coded failure; "unknown" for anything else.
QString errorCode(const std::exception_ptr& error);

}  // namespace nuvaro
