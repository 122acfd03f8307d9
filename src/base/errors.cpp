/*
 * Turns a stored exception into its code by rethrowing it, and compares codes.
 */
#include "base/errors.h"

namespace nuvaro {

QString errorCode(const std::exception_ptr& error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const CodedError& e) {
        return e.code();
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

bool hasCode(const std::exception_ptr& error, const QString& code)
{
    // A null error matches no code, whichever is asked for.
    return error && errorCode(error) == code;
}

}  // namespace nuvaro
