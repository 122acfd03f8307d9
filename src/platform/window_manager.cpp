/*
 * Carries out requests for the main window's state, size and focus and reports full-screen
 * changes. Requests go straight to the QWindow and the state is read back from it, so changes made
 * by the desktop count too. The window is held by a QPointer: once it is gone, queries answer
 * false and requests do nothing.
 */
#include "platform/window_manager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace nuvaro::platform {

WindowManager::WindowManager(QWindow* window, QObject* parent) : QObject(parent), window_(window)
{
    if (!window_)
        return;
    connect(window_, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        const bool full = state == Qt::WindowFullScreen;
        // windowStateChanged also fires for maximizing and minimizing; comparing with the last
        // known value keeps the two signals to real entries and exits.
        if (full == wasFullScreen_)
            return;
        wasFullScreen_ = full;
        if (full)
            emit enteredFullScreen();
        else
            emit leftFullScreen();
    });
}

bool WindowManager::isFullScreen() const { return window_ && (window_->windowStates() & Qt::WindowFullScreen); }

void WindowManager::setFullScreen(bool on)
{
    if (!window_)
        return;
    // showNormal would also undo a maximized state, so leaving is acted on only while the window
    // is full screen.
    if (on)
        window_->showFullScreen();
    else if (isFullScreen())
        window_->showNormal();
}

bool WindowManager::isMaximized() const { return window_ && (window_->windowStates() & Qt::WindowMaximized); }
bool WindowManager::isMinimized() const { return window_ && (window_->windowStates() & Qt::WindowMinimized); }

void WindowManager::unmaximize()
{
    if (isMaximized())
        window_->showNormal();
}

void WindowManager::restore()
{
    if (isMinimized())
        window_->showNormal();
}

void WindowManager::setTitle(const QString& title)
{
    if (window_)
        window_->setTitle(title);
}

void WindowManager::setSize(const QSize& size)
{
    if (window_)
        window_->resize(size);
}

void WindowManager::setMinimumSize(const QSize& size)
{
    if (window_)
        window_->setMinimumSize(size);
}

void WindowManager::centerOnPointerScreen()
{
    if (!window_)
        return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window_->size();
    // A 1280x720 window on an area of 1920x1040 at (1920, 0) goes to (2240, 160).
    window_->setPosition(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

void WindowManager::show()
{
    if (window_)
        window_->show();
}

void WindowManager::focus()
{
    if (window_)
        window_->requestActivate();
}

}  // namespace nuvaro::platform
