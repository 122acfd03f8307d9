#pragma once
// What the runner hands to the application library's entry point.

#include <QStringList>

class QQuickView;

namespace nuvaro::platform {

struct AppHost {
    // The one main window; it hosts the QML engine and is owned by the runner.
    QQuickView* view = nullptr;
    // The process's command-line arguments after the program path, as UTF-8 texts.
    QStringList arguments;
};

// The application library exports this symbol. It returns false when the application could
// not be started; the runner then ends with exit code 1.
using AppEntryFunction = bool (*)(AppHost* host);
inline constexpr const char* appEntrySymbol = "nuvaroAppEntry";

}  // namespace nuvaro::platform
