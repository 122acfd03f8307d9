/*
 * Asks for the parental PIN or sets it, in two halves. showParentalPin waits for the control to
 * load, opens either the PIN dialog or the set-up notice, and turns the dialog's result into a
 * bool. The dialog's state takes the typed fields, checks them and has the control change, create
 * or verify the PIN. Both halves are coroutines, so they hold their objects through QPointer and
 * look at them again after a wait, when the page, dialog or control may be gone.
 */
#include "features/dialogs/parental_pin.h"

#include "features/dialogs/dialog_support.h"
#include "features/ui/navigator.h"
#include "l10n/app_localizations.h"

#include <QUrl>

namespace nuvaro {

QCoro::Task<bool> showParentalPin(QQuickItem* context, ParentalControl* control, bool configure)
{
    QPointer<QQuickItem> screen(context);
    QPointer<ParentalControl> parental(control);
    if (!parental)
        co_return false;
    // The record's condition and hasPin() are read only after this wait, because they depend on
    // the stored state it loads.
    co_await parental->ready();
    if (!parental || !stillShown(screen))
        co_return false;
    if (parental->corrupt()) {
        if (const auto texts = AppLocalizations::of(screen.data()))
            showSnackBar(screen, texts->storageError());
        co_return false;
    }
    Navigator* navigator = Navigator::of(screen);
    if (!navigator)
        co_return false;
    if (configure || parental->hasPin()) {
        const QVariantMap properties{{QStringLiteral("control"), QVariant::fromValue(parental.data())},
                                     {QStringLiteral("configure"), configure}};
        auto dialog = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/ParentalPinDialog.qml")),
                                               properties, Route::Dialog);
        const QVariant result = co_await dialog;
        // Only a bool that is true opens the lock; a result of another type, or none, counts as
        // refused.
        co_return result.typeId() == QMetaType::Bool && result.toBool();
    }
    auto notice = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/ParentalSetupNotice.qml")), {},
                                           Route::Dialog);
    co_await notice;
    co_return false;
}

QCoro::QmlTask ParentalPin::show(QQuickItem* context, ParentalControl* control, bool configure)
{
    return showParentalPin(context, control, configure);
}

void ParentalPinDialogState::setControl(ParentalControl* control)
{
    if (control_ == control)
        return;
    control_ = control;
    emit controlChanged();
}

void ParentalPinDialogState::setConfigure(bool on)
{
    if (configure_ == on)
        return;
    configure_ = on;
    emit controlChanged();
}

void ParentalPinDialogState::setView(QQuickItem* view)
{
    if (view_ == view)
        return;
    view_ = view;
    emit controlChanged();
}

// Both values are stored before the one signal goes out, so a listener never sees a new busy flag
// beside an old message.
void ParentalPinDialogState::setState(bool busy, const QString& errorKey)
{
    if (busy_ == busy && errorKey_ == errorKey)
        return;
    busy_ = busy;
    errorKey_ = errorKey;
    emit stateChanged();
}

QString ParentalPinDialogState::messageKey(ParentalControl::PinResult result)
{
    switch (result) {
    case ParentalControl::Wrong:
        return QStringLiteral("parentalPinWrong");
    case ParentalControl::Locked:
        return QStringLiteral("parentalPinLocked");
    case ParentalControl::Invalid:
        return QStringLiteral("parentalPinInvalid");
    default:
        return QStringLiteral("storageError");
    }
}

void ParentalPinDialogState::submit(const QString& current, const QString& next, const QString& repeat)
{
    run(current, next, repeat);
}

QCoro::Task<> ParentalPinDialogState::run(QString current, QString next, QString repeat)
{
    if (busy_ || !control_)
        co_return;
    if (configure_) {
        // The field checks run before busy is set, so a rejected entry can be corrected and
        // submitted again at once.
        if (!ParentalControl::validPin(next)) {
            setState(false, QStringLiteral("parentalPinInvalid"));
            co_return;
        }
        if (next != repeat) {
            setState(false, QStringLiteral("parentalPinMismatch"));
            co_return;
        }
    }
    setState(true, QString());

    // The dialog may be destroyed during the waits below; code after them reaches members through
    // self, never directly.
    QPointer<ParentalPinDialogState> self(this);
    QPointer<ParentalControl> control(control_);
    ParentalControl::PinResult result = ParentalControl::Unavailable;
    try {
        // A PIN that exists is changed, which needs the current one; otherwise a new one is
        // created and `current` is ignored.
        if (configure_ && control->hasPin()) {
            auto change = control->changePin(current, next);
            result = co_await change;
        } else if (configure_) {
            auto create = control->createPin(next);
            co_await create;
            result = ParentalControl::Success;
        } else {
            // An unlock counts only while this dialog is shown and on top: a check that ends
            // after the dialog was closed or covered leaves the lock shut.
            QPointer<Route> route(Route::of(view_));
            auto check = control->verify(current, true, [self, route] {
                return self && route && !route->isClosed() && route->isTop();
            });
            result = co_await check;
        }
    } catch (...) {
        // Anything thrown ends as Unavailable, which messageKey() maps to the storage message
        // through its default case.
        result = ParentalControl::Unavailable;
    }
    if (!self || !stillShown(self->view_))
        co_return;
    if (result == ParentalControl::Success) {
        // busy_ stays true after a success, so a further submit to this state returns at once.
        emit self->succeeded();
        co_return;
    }
    self->setState(false, messageKey(result));
}

}  // namespace nuvaro
