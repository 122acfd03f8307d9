#pragma once
// The global input layer around every screen. It never takes the focus itself; it sees each key
// that the focused control and its ancestors left unhandled, and it looks at (never consumes)
// every mouse press and release in the window:
// - Ctrl+F presses the current screen's search button (an icon button named "search" in the top
//   route); handled also when there is none, and also from a text field.
// - Other keys are left alone while a text field has the focus or while Meta is held.
// - F (without Ctrl or Alt) toggles full screen.
// - Escape leaves full screen; otherwise, with the focus inside a full-page route, it asks the
//   navigator to pop that route (the route may refuse). Inside a dialog the dialog decides.
// - A left click gives the focus to the innermost focusable control under the pointer (not while
//   a text field has the focus); a right click focuses it and offers it, then its ancestors, the
//   context-menu key.
// Lists scroll by mouse drag already (Flickable drags with every pointer kind).

#include "desktop/desktop_window.h"

#include <QPointer>
#include <QQuickItem>

namespace nuvaro {

class DesktopInput : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::SystemWindow* systemWindow READ systemWindow WRITE setSystemWindow NOTIFY systemWindowChanged)
public:
    explicit DesktopInput(QQuickItem* parent = nullptr);
    ~DesktopInput() override;

    SystemWindow* systemWindow() const { return system_; }
    void setSystemWindow(SystemWindow* window);

    // The focusable control under a position of the window (scene coordinates) below root: the
    // smallest focusable on the hit path, text fields excluded; none when there is none.
    static QQuickItem* focusableAt(QQuickItem* root, QPointF scenePos);
    // The first icon button showing the search icon with a press action in the top route.
    static QQuickItem* findSearchButton(QQuickItem* root);
    static bool isTextField(const QQuickItem* item);

signals:
    void systemWindowChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void leftClick(QPointF scenePos);
    void rightClick(QPointF scenePos);

    QPointer<SystemWindow> system_;
    QPointer<QQuickWindow> filtered_;
    bool primaryPress_ = false;
};

}  // namespace nuvaro
