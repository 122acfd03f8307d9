#pragma once
// "After the next frame": run work once the window has shown its next frame (a frame is asked
// for, so the wait ends also when nothing else changes).

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace nuvaro {

// Runs fn on the UI thread after the window's next frame; dropped when the window goes first.
void afterNextFrame(QQuickWindow* window, std::function<void()> fn);
// Completes after the window's next frame (at once when there is no window).
QCoro::Task<> nextFrame(QQuickWindow* window);

// The signal a frame wait listens to.
class FrameRelay : public QObject {
    Q_OBJECT
signals:
    void fired();
};

// QML: Frame.after(item, function() { ... })
class Frame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Frame* create(QQmlEngine*, QJSEngine*);
    Q_INVOKABLE void after(QQuickItem* item, const QJSValue& callback);
};

}  // namespace nuvaro
