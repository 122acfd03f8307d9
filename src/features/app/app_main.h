#pragma once
// Start-up: the toolkit binding and the media layer, the desktop window, the library store
// (proved by counting its entries; closed again and dropped when that fails), then the root
// component qrc:/Nuvaro/Main.qml with the application state.

#include <QCoroTask>

class QQuickView;

namespace nuvaro {

class AppState;

// Runs the start-up in the window; completes once the root component is shown. Every failure
// of the store is handled inside (the storage-error screen).
QCoro::Task<> startApplication(QQuickView* view);
// The state of the root shown in a window, or none.
AppState* appStateOf(QQuickView* view);

}  // namespace nuvaro
