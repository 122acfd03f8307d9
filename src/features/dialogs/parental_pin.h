#pragma once
// The user side of the parental PIN: showParentalPin sets up or changes the PIN, or asks for it
// to open the lock; the PIN dialog's state runs its checks. The dialog itself is
// ParentalPinDialog.qml; the guard of adult pages is ParentalRouteGuard.qml.

#include "data/parental_control.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace nuvaro {

// Waits for the control's stored state, then: an unreadable record shows the storage message
// and gives false; configuring, or a PIN being set, opens the PIN dialog and gives whether it
// ended with success; otherwise the set-up notice is shown and the result is false.
QCoro::Task<bool> showParentalPin(QQuickItem* context, ParentalControl* control, bool configure = false);

// For QML: ParentalPin.show(item, control, configure).then(ok => ...).
class ParentalPin : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QCoro::QmlTask show(QQuickItem* context, nuvaro::ParentalControl* control, bool configure = false);
};

// The state of one PIN dialog: busy while a check or save runs, and the text key of the last
// message. `view` is the dialog's own item; its route decides whether an unlock still counts.
class ParentalPinDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::ParentalControl* control READ control WRITE setControl NOTIFY controlChanged)
    Q_PROPERTY(bool configure READ configure WRITE setConfigure NOTIFY controlChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY controlChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY stateChanged)
public:
    using QObject::QObject;

    ParentalControl* control() const { return control_; }
    void setControl(ParentalControl* control);
    bool configure() const { return configure_; }
    void setConfigure(bool on);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    bool busy() const { return busy_; }
    QString errorKey() const { return errorKey_; }

    // The submit button: checks the fields, then runs the change, the creation or the unlock.
    // Emits succeeded() on success; otherwise shows the result's message.
    Q_INVOKABLE void submit(const QString& current, const QString& next, const QString& repeat);
    QCoro::Task<> run(QString current, QString next, QString repeat);

    // The text key for a check's result.
    static QString messageKey(ParentalControl::PinResult result);

signals:
    void controlChanged();
    void stateChanged();
    void succeeded();

private:
    void setState(bool busy, const QString& errorKey);

    QPointer<ParentalControl> control_;
    bool configure_ = false;
    QPointer<QQuickItem> view_;
    bool busy_ = false;
    QString errorKey_;
};

}  // namespace nuvaro
