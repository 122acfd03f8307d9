/*
 * Starts tasks nobody awaits by wrapping each in a coroutine that catches whatever it throws, so
 * that a failure ends as one warning with its error code.
 */
#include "cloud/background.h"

#include <QtGlobal>

namespace nuvaro {

namespace {

QCoro::Task<> watch(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUnobservedFailure(what, std::current_exception());
    }
}

}  // namespace

void logUnobservedFailure(const char* what, const std::exception_ptr& failure)
{
    qWarning("cloud: %s failed (%s)", what, qPrintable(errorCode(failure)));
}

void runInBackground(QCoro::Task<> task, const char* what) { watch(std::move(task), what); }

}  // namespace nuvaro
