#pragma once
// Start-up: the toolkit binding and the media layer, the desktop window, the library store
// (proved by counting its entries; closed again and dropped when that fails), then the root
// component qrc:/Nuvaro/Main.qml with the application state.

#include "data/library_store.h"

#include <QCoroTask>

#include <chrono>

class QQuickView;

namespace nuvaro {

class AppState;

struct StartOptions {
    // How the library store is opened (the key store of its vault; the platform's by default).
    LibraryStore::OpenOptions store;
};

// Runs the start-up in the window; completes once the root component is shown. Every failure
// of the store is handled inside (the storage-error screen). When the program's event loop
// ends (the window was closed), closeApplication runs for the window before the loop returns.
QCoro::Task<> startApplication(QQuickView* view, StartOptions options = {});
// The end of the run in the window: the screens go (every open player saves its position and
// shuts its libmpv player down), then the library finishes the writes issued before and closes.
// Runs its own event loop and returns once all that is done, or after the time limit.
void closeApplication(QQuickView* view, std::chrono::milliseconds limit = std::chrono::milliseconds(1500));
// The state of the root shown in a window, or none.
AppState* appStateOf(QQuickView* view);

}  // namespace nuvaro
