#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWindow>

class QWindow;

namespace nuvaro::platform {

// The window manager's operations on the main window.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QWindow* window, QObject* parent = nullptr);

    QWindow* window() const { return window_; }
    bool isFullScreen() const;
    void setFullScreen(bool on);
    bool isMaximized() const;
    bool isMinimized() const;
    void unmaximize();
    void restore();
    void setTitle(const QString& title);
    void setSize(const QSize& size);
    void setMinimumSize(const QSize& size);
    // Centres the window on the screen under the mouse pointer.
    void centerOnPointerScreen();
    void show();
    void focus();

signals:
    void enteredFullScreen();
    void leftFullScreen();

private:
    QPointer<QWindow> window_;
    bool wasFullScreen_ = false;
};

}  // namespace nuvaro::platform
