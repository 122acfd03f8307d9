#pragma once
// The main window as a desktop program sets it up: 1280 × 720 centred on the display under the
// pointer, at least 960 × 560, titled "Nuvaro", shown and focused; and its full-screen state,
// which the input layer toggles. The window manager is the platform's (PlatformRegistry
// "window_manager"); without one (a test window) a manager is made for the window.

#include "platform/window_manager.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickWindow;
class QWindow;

namespace nuvaro {

// The process's one system window (QML: DesktopWindow).
class SystemWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DesktopWindow)
    QML_SINGLETON
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
public:
    static SystemWindow* instance();
    static SystemWindow* create(QQmlEngine*, QJSEngine*);

    bool fullScreen() const { return fullScreen_; }
    // Asks the window manager to enter or leave full screen, then records the requested state.
    QCoro::Task<> setFullscreen(bool on);
    Q_INVOKABLE void toggleFullScreen();
    platform::WindowManager* manager() const { return manager_; }
    // Listens to the manager's window events (done by DesktopWindow::initialize).
    void attach(platform::WindowManager* manager);

signals:
    void fullScreenChanged();

private:
    SystemWindow() = default;
    void setFullScreenValue(bool on);
    QPointer<platform::WindowManager> manager_;
    bool fullScreen_ = false;
};

namespace DesktopWindow {
inline constexpr int startWidth = 1280;
inline constexpr int startHeight = 720;
inline constexpr int minimumWidth = 960;
inline constexpr int minimumHeight = 560;
// Sets the window up, shows and focuses it and attaches the system window.
QCoro::Task<> initialize(QWindow* window);
inline SystemWindow* system() { return SystemWindow::instance(); }
}  // namespace DesktopWindow

}  // namespace nuvaro
