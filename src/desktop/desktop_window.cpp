/*
 * Prepares the main window and mirrors its full-screen state for QML. initialize() picks a manager
 * for the window, brings the window to its start state and then attaches the shared SystemWindow
 * to that manager. From then on, requests go out through setFullscreen() and the manager's signals
 * come back in; both end in setFullScreenValue(), which notifies only on a real change.
 */
#include "desktop/desktop_window.h"

#include "platform/platform_registry.h"
#include "platform/window_manager.h"

#include <QCoroTimer>
#include <QTimer>
#include <QWindow>

namespace nuvaro {

SystemWindow* SystemWindow::instance()
{
    static SystemWindow* window = new SystemWindow;
    return window;
}

SystemWindow* SystemWindow::create(QQmlEngine*, QJSEngine*)
{
    SystemWindow* w = instance();
    // The object has no parent, so the QML engine could otherwise take ownership and delete it
    // while C++ code still uses it.
    QJSEngine::setObjectOwnership(w, QJSEngine::CppOwnership);
    return w;
}

void SystemWindow::attach(platform::WindowManager* manager)
{
    // Without this, a manager attached earlier would go on changing the state.
    if (manager_)
        disconnect(manager_, nullptr, this, nullptr);
    manager_ = manager;
    if (!manager)
        return;
    connect(manager, &platform::WindowManager::enteredFullScreen, this, [this]() { setFullScreenValue(true); });
    connect(manager, &platform::WindowManager::leftFullScreen, this, [this]() { setFullScreenValue(false); });
    // Signals sent before the connection were missed, so the present state is read once.
    setFullScreenValue(manager->isFullScreen());
}

void SystemWindow::setFullScreenValue(bool on)
{
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    emit fullScreenChanged();
}

QCoro::Task<> SystemWindow::setFullscreen(bool on)
{
    if (manager_)
        manager_->setFullScreen(on);
    // Recorded without waiting for the manager. Its later signal with the same value then changes
    // nothing.
    setFullScreenValue(on);
    co_return;
}

void SystemWindow::toggleFullScreen()
{
    setFullscreen(!fullScreen_);
}

namespace {

platform::WindowManager* managerFor(QWindow* window)
{
    auto* manager = platform::PlatformRegistry::instance().get<platform::WindowManager>(
        QString::fromLatin1(platform::service::windowManager));
    if (manager && manager->window() == window)
        return manager;
    // A window the runner did not register (tests): a manager of its own, owned by the window.
    for (auto* own : window->findChildren<platform::WindowManager*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (own->window() == window)
            return own;
    }
    return new platform::WindowManager(window, window);
}

}  // namespace

QCoro::Task<> DesktopWindow::initialize(QWindow* window)
{
    if (!window)
        co_return;
    QPointer<QWindow> guard(window);
    platform::WindowManager* manager = managerFor(window);
    // Ready to show: the native window exists.
    if (!window->handle())
        window->create();
    // Full screen, maximised and minimised are left before the size is set, so that size and
    // centring apply to a normal window.
    if (manager->isFullScreen())
        manager->setFullScreen(false);
    if (manager->isMaximized())
        manager->unmaximize();
    if (manager->isMinimized())
        manager->restore();
    manager->setSize(QSize(startWidth, startHeight));
    manager->centerOnPointerScreen();
    manager->setMinimumSize(QSize(minimumWidth, minimumHeight));
    manager->setTitle(QStringLiteral("Nuvaro"));
    manager->show();
    manager->focus();
    SystemWindow::instance()->attach(manager);
    co_return;
}

}  // namespace nuvaro
