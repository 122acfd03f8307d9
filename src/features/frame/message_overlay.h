#pragma once
// The outermost layer of every screen: it receives the platform Back of this desktop (the Back
// key of keyboards and remotes, the mouse's back button) before anything else, and it keeps the
// focus inside the message card while a device message is shown (MessageOverlay.qml).
//
// A platform Back while a message is shown closes the message (closeRequested) and nothing else
// sees it; otherwise it is the application's Back: the navigator's top route is asked to pop
// (the shell's route answers with its Back chain).
//
// The message shown is the one the program's message board holds (DeviceMessageBoard in QML).

#include "cloud/message_board.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace nuvaro {

class Navigator;

class MessageOverlayLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool messageShown READ messageShown WRITE setMessageShown NOTIFY messageShownChanged)
    Q_PROPERTY(nuvaro::Navigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    // The item that holds the content (everything but the card).
    Q_PROPERTY(QQuickItem* contentRoot READ contentRoot WRITE setContentRoot NOTIFY contentRootChanged)
    Q_MOC_INCLUDE("features/ui/navigator.h")
public:
    explicit MessageOverlayLayer(QQuickItem* parent = nullptr);
    ~MessageOverlayLayer() override;

    bool messageShown() const { return shown_; }
    void setMessageShown(bool on);
    Navigator* navigator() const { return navigator_; }
    void setNavigator(Navigator* navigator);
    QQuickItem* contentRoot() const { return contentRoot_; }
    void setContentRoot(QQuickItem* item)
    {
        contentRoot_ = item;
        emit contentRootChanged();
    }

    // The platform's Back request: true when it was handled (always, here).
    Q_INVOKABLE bool platformBack();
    // Gives the focus back to where it was before the message came, if that control still
    // takes it.
    Q_INVOKABLE void restoreFocus();

signals:
    void messageShownChanged();
    void navigatorChanged();
    void contentRootChanged();
    // The platform Back while a message is shown: close it.
    void closeRequested();
    // Something in the content took the focus while a message is shown.
    void focusEscaped();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);

    bool shown_ = false;
    QPointer<Navigator> navigator_;
    QPointer<QQuickWindow> watched_;
    QPointer<QQuickItem> focusBefore_;
    QPointer<QQuickItem> contentRoot_;
    bool backPressed_ = false;
};

// The program's one message board (deviceMessageBoard()) as a QML singleton.
struct DeviceMessageBoardForeign {
    Q_GADGET
    QML_FOREIGN(nuvaro::MessageBoard)
    QML_NAMED_ELEMENT(DeviceMessageBoard)
    QML_SINGLETON
public:
    static MessageBoard* create(QQmlEngine*, QJSEngine*);
};

}  // namespace nuvaro
