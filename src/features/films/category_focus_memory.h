#pragma once
// The category row that last had the focus on one page of the shell, so that coming back from the
// content or the menu lands on it again. The shell keeps one per page for as long as it lives.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace nuvaro {

class CategoryFocusMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per page, held by the shell")
public:
    using QObject::QObject;

    // Keeps the row and returns it.
    Q_INVOKABLE QQuickItem* remember(QQuickItem* node);
    QQuickItem* remembered() const { return node_.data(); }
    // Focuses the remembered row when it is still shown, else the fallback; then scrolls the
    // focused row into view at the start of its list (over 180 ms while animations run).
    Q_INVOKABLE void restore(QQuickItem* fallback);

    // Scrolls the lists above the item so that it is shown, its top at the view's top when it
    // was out of view above or below.
    static void revealAtStart(QQuickItem* item, int durationMs);

private:
    QPointer<QQuickItem> node_;
};

}  // namespace nuvaro
