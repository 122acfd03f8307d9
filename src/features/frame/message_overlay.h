#pragma once
// The outermost layer of every screen: it receives the platform Back of this desktop (the Back
// key of keyboards and remotes, the mouse's back button) before anything else, and it keeps the
// focus inside the message card while a device message is shown (MessageOverlay.qml).
//
// A platform Back while a message is shown closes the message (closeRequested) and nothing else
// sees it; otherwise it is the application's Back: the navigator's top route is asked to pop
// (the shell's route answers with its Back chain).
//
// OverlayMessageBoard holds the one message shown over the program: the members the overlay reads
// (shown, messageId, body, displaySeconds, close, changed) are those of the program's message
// board, for which it stands in until the cloud link is part of the program.

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QTimer>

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

class OverlayMessageBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString messageId READ messageId NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(int displaySeconds READ displaySeconds NOTIFY changed)
public:
    static OverlayMessageBoard* instance();
    static OverlayMessageBoard* create(QQmlEngine*, QJSEngine*);

    bool shown() const { return shown_; }
    QString messageId() const { return id_; }
    QString body() const { return body_; }
    int displaySeconds() const { return seconds_; }

    // Shows the message unless one is shown or the id was offered before in this run; a display
    // time above 0 closes it by itself after that many seconds. True when it is now shown.
    bool offer(const QString& id, const QString& body, int displaySeconds = 0);
    // Closes the shown message (nothing when none is).
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    OverlayMessageBoard();
    bool shown_ = false;
    QString id_, body_;
    int seconds_ = 0;
    QSet<QString> offered_;
    QTimer autoClose_;
};

}  // namespace nuvaro
