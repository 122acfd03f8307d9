#pragma once
// The frame around the library shell: what Back does when nothing inside the shell handles it
// (BackExitGuard), the geometry of the side menu's slide (menuSlideGeometry, which the
// SlidingMenuLayout QML binds) and the platform Back of this desktop (the Back key of keyboards
// and remotes and the mouse's back button), which the message overlay receives first.

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <functional>

namespace nuvaro {

// Where the menu panel and the page area stand in one frame of the slide: the animated value v
// (0 hidden … menu width shown), the menu width w and the parallax distance p.
struct MenuSlideGeometry {
    qreal pageX = 0;       // the page area is laid out from here to the right edge
    qreal pageShift = 0;   // and painted shifted by this
    qreal clipWidth = 0;   // the width of the clip that holds the menu panel
    qreal panelShift = 0;  // the menu panel is shifted left by this inside the clip
    bool operator==(const MenuSlideGeometry&) const = default;
};
MenuSlideGeometry menuSlideGeometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating);

// The QML side of the slide's arithmetic.
class MenuSlide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {pageX, pageShift, clipWidth, panelShift}
    Q_INVOKABLE static QVariantMap geometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating);
};

// The tooltips of the frame's own buttons, which come with the toolkit's controls rather than
// with the program's texts: by language code, English for a code without them.
class FrameTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString openNavigationMenu(const QString& language);
    Q_INVOKABLE static QString back(const QString& language);
};

// Takes a Back that nothing below handled. Each Back step first asks the handler; with exit on
// a second Back switched on, an unhandled Back shows the message for 2 s and a second one within
// those 2 s asks to close the program. Switched off (every desktop), nothing further happens:
// Back never closes the program.
class BackExitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue handler READ handler WRITE setHandler NOTIFY handlerChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool guard READ guard WRITE setGuard NOTIFY guardChanged)
    Q_PROPERTY(bool exitOnSecondBack READ exitOnSecondBack WRITE setExitOnSecondBack NOTIFY exitOnSecondBackChanged)
public:
    static constexpr int kExitWindowMs = 2000;

    explicit BackExitGuard(QObject* parent = nullptr);
    ~BackExitGuard() override;

    QJSValue handler() const { return handler_; }
    void setHandler(const QJSValue& handler);
    // A handler from C++ (tests); it takes the place of the QML one.
    void setHandler(std::function<bool()> handler) { nativeHandler_ = std::move(handler); }
    QString message() const { return message_; }
    void setMessage(const QString& text);
    bool guard() const { return guard_; }
    void setGuard(bool on);
    bool exitOnSecondBack() const { return exitOnSecondBack_; }
    void setExitOnSecondBack(bool on);
    bool exitTimerRunning() const { return exitTimer_.isActive(); }

    // The route's pop request: runs the Back step when the guard is on; true when the route may
    // be popped (the guard is off).
    Q_INVOKABLE bool popRequested();
    // One Back step.
    Q_INVOKABLE void backStep();


signals:
    void handlerChanged();
    void messageChanged();
    void guardChanged();
    void exitOnSecondBackChanged();
    // Hide the message shown at the bottom and show this one for 2 s.
    void showMessage(const QString& text);
    // A second unhandled Back within 2 s: close the program.
    void exitRequested();

private:
    bool callHandler();

    QJSValue handler_;
    std::function<bool()> nativeHandler_;
    QString message_;
    bool guard_ = true;
    bool exitOnSecondBack_ = false;
    QTimer exitTimer_;
};

}  // namespace nuvaro
