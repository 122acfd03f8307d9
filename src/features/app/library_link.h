#pragma once
// The library store as start-up uses it.

#include <QCoroTask>
#include <QString>
#include <optional>

#if __has_include("data/library_store.h")
#include "data/library_store.h"
#define NUVARO_HAVE_LIBRARY_STORE 1
#else
// Until the library store is part of the build, the application runs without one.
namespace nuvaro {
class LibraryStore {
public:
    QCoro::Task<std::optional<QString>> preference(QString) { co_return std::nullopt; }
    QCoro::Task<> setPreference(QString, QString) { co_return; }
};
}  // namespace nuvaro
#endif
