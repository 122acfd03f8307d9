/*
 * Shows the current pairing code with its countdown and asks for a new one when it runs out.
 * Controller notifications and the restart timer both lead to controllerNotified(), which closes
 * the screen once linked, notes when a new code appeared, or decides between restarting, waiting
 * and stopping. Codes that expire almost at once are counted, and too many in a row stop the
 * automatic restarts until tryAgain(). Once closing_ is set, later notifications are ignored.
 */
#include "features/cloud/pairing_screen.h"

#include "base/clock.h"
#include "cloud/background.h"
#include "cloud/cloud_controller.h"
#include "features/cloud/cloud_texts.h"
#include "l10n/app_localizations.h"

namespace nuvaro {

namespace {

std::shared_ptr<const AppLocalizations> textsFor(const QObject* object)
{
    if (auto texts = AppLocalizations::of(object))
        return texts;
    static const std::shared_ptr<const AppLocalizations> english = lookupAppLocalizations(u"en");
    return english;
}

}  // namespace

PairingScreenState::PairingScreenState(QObject* parent) : QObject(parent), clock_(Clock::system())
{
    // The countdown moves without any controller notification, so changed is emitted every second
    // to make bindings read it again.
    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, &PairingScreenState::changed);
    ticker_.start();
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, &PairingScreenState::controllerNotified);
}

PairingScreenState::~PairingScreenState()
{
    *alive_ = false;
    ticker_.stop();
    restartTimer_.stop();
}

QObject* PairingScreenState::controllerObject() const { return controller_.data(); }

void PairingScreenState::setController(QObject* object)
{
    auto* controller = qobject_cast<CloudController*>(object);
    if (controller_ == controller)
        return;
    if (controller_)
        disconnect(controller_.data(), nullptr, this, nullptr);
    controller_ = controller;
    if (controller_) {
        connect(controller_.data(), &CloudController::changed, this, &PairingScreenState::controllerNotified);
        // A pairing that is already open gets its start time here, since controllerNotified()
        // records one only when the id differs.
        if (const auto pairing = controller_->pairing()) {
            shownPairingId_ = pairing->pairingId;
            shownAtMs_ = monotonic();
        }
    }
    emit controllerChanged();
    emit changed();
}

void PairingScreenState::setDeviceName(const QString& name)
{
    if (deviceName_ == name)
        return;
    deviceName_ = name;
    emit controllerChanged();
}

void PairingScreenState::setClock(std::shared_ptr<Clock> clock)
{
    clock_ = clock ? std::move(clock) : Clock::system();
    emit changed();
}

qint64 PairingScreenState::monotonic() const { return clock_->monotonicMs(); }

bool PairingScreenState::hasPairing() const
{
    return controller_ && controller_->phase() == CloudController::Phase::Pairing && controller_->pairing();
}

QString PairingScreenState::displayCode() const
{
    return hasPairing() ? controller_->pairing()->displayCode() : QStringLiteral("····-····");
}

QString PairingScreenState::qrText() const { return hasPairing() ? controller_->pairing()->code : QString(); }

QString PairingScreenState::remaining() const
{
    if (!hasPairing())
        return remainingText(std::nullopt, clock_->nowMs());
    const QDateTime expiry = controller_->pairing()->expiry;
    return remainingText(expiry.isValid() ? std::optional<qint64>(expiry.toMSecsSinceEpoch()) : std::nullopt,
                         clock_->nowMs());
}

QString PairingScreenState::remainingText(std::optional<qint64> expiryMs, qint64 nowMs)
{
    if (!expiryMs)
        return QStringLiteral("–:––");
    // Whole seconds, rounded down: 125,900 ms left give 125 s, shown as "2:05". A past expiry
    // shows "0:00", and anything beyond a day stays at "1440:00".
    const qint64 seconds = std::clamp<qint64>((*expiryMs - nowMs) / 1000, 0, 86'400);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString PairingScreenState::problemCode() const
{
    return controller_ ? controller_->code().value_or(QString()) : QString();
}

bool PairingScreenState::statusIsError() const
{
    if (stopped_)
        return true;
    const std::optional<QString> code = controller_ ? controller_->code() : std::nullopt;
    // A plain expiry is no error, because a new code normally follows by itself; it becomes one
    // when stopped_ is set.
    return code && *code != QLatin1String("expired");
}

QString PairingScreenState::statusText() const
{
    const auto texts = textsFor(this);
    if (stopped_)
        return problemText(*texts, QStringLiteral("expired"));
    const std::optional<QString> code = controller_ ? controller_->code() : std::nullopt;
    if (code && *code != QLatin1String("expired"))
        return problemText(*texts, *code);
    if (!hasPairing())
        return texts->pairNewCode();
    return texts->pairValid(remaining());
}

void PairingScreenState::controllerNotified()
{
    if (closing_ || !controller_)
        return;
    const CloudController::Phase phase = controller_->phase();
    if (phase == CloudController::Phase::Linked) {
        // Set before the signals, so a cancel() or leave() called from a handler does nothing.
        closing_ = true;
        ticker_.stop();
        restartTimer_.stop();
        emit changed();
        emit closeRequested();
        return;
    }
    if (phase == CloudController::Phase::Pairing) {
        if (const auto pairing = controller_->pairing(); pairing && pairing->pairingId != shownPairingId_) {
            shownPairingId_ = pairing->pairingId;
            shownAtMs_ = monotonic();
        }
    } else {
        const std::optional<QString> code = controller_->code();
        // A code that expired: counted once, as instant when it was shown for under 3 s.
        if (code && *code == QLatin1String("expired") && shownAtMs_) {
            // With a gap of 3000 ms, a code shown at 10,000 and expired at 11,200 lasted 1200 ms
            // and adds one; a code that lasted 3000 ms or more sets the count back to 0.
            instantExpiries_ = monotonic() - *shownAtMs_ < kRestartGapMs ? instantExpiries_ + 1 : 0;
            // Cleared so that further notifications with the same expired code are not counted
            // again.
            shownAtMs_.reset();
        }
        // Other problems, such as a network failure, do not restart by themselves; they wait for
        // tryAgain().
        if (!restarting_ && !stopped_ && (!code || *code == QLatin1String("expired"))) {
            if (instantExpiries_ >= kInstantExpiriesToStop) {
                stopped_ = true;
            } else {
                // Restarts keep a minimum distance: with the last one at 5000, the time now 6200
                // and a gap of 3000, the wait is 1800 ms. The first restart has no predecessor and
                // runs at once.
                const qint64 wait = lastRestartMs_ ? *lastRestartMs_ + kRestartGapMs - monotonic() : 0;
                if (wait > 0) {
                    if (!restartTimer_.isActive())
                        restartTimer_.start(int(wait));
                } else {
                    restart();
                }
            }
        }
    }
    emit changed();
}

void PairingScreenState::restart()
{
    if (!controller_ || closing_)
        return;
    // Set before the request, as a notification arriving while it runs would otherwise start
    // another one.
    restarting_ = true;
    lastRestartMs_ = monotonic();
    // The lambda captures nothing: its closure ends with restart(), while parameters are kept in
    // the coroutine frame until the request is done.
    auto run = [](QPointer<PairingScreenState> self, std::shared_ptr<bool> alive, QPointer<CloudController> controller,
                  QString name) -> QCoro::Task<> {
        try {
            if (controller)
                co_await controller->beginPairing(name);
        } catch (...) {
        }
        // Reached after a failed request too, so restarting_ cannot stay set. alive turns false at
        // the start of the destructor, before the QPointer is cleared.
        if (*alive && self) {
            self->restarting_ = false;
            // The pairing may have ended while the request ran (a code that had expired on
            // arrival): look at the controller again.
            self->controllerNotified();
        }
    };
    runInBackground(run(this, alive_, controller_, deviceName_), "pairing restart");
}

void PairingScreenState::cancel()
{
    if (closing_)
        return;
    // Must come before cancelPairing(), whose notification could otherwise be taken as a reason to
    // restart.
    closing_ = true;
    ticker_.stop();
    restartTimer_.stop();
    if (controller_)
        controller_->cancelPairing();
    emit changed();
    emit closeRequested();
}

void PairingScreenState::leave()
{
    if (closing_)
        return;
    closing_ = true;
    ticker_.stop();
    restartTimer_.stop();
    // Unlike cancel(), this ends only a pairing that is still open and does not ask for the screen
    // to be closed.
    if (controller_ && controller_->phase() == CloudController::Phase::Pairing)
        controller_->cancelPairing();
}

void PairingScreenState::tryAgain()
{
    if (closing_ || restarting_)
        return;
    // Clearing the count and the last restart time gives the user a fresh start without the
    // waiting gap.
    stopped_ = false;
    instantExpiries_ = 0;
    lastRestartMs_.reset();
    restart();
    emit changed();
}

}  // namespace nuvaro
