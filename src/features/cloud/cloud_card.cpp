/*
 * Turns the link controller's current state into the lines and flags of the settings card. The
 * getters compute their result from the controller at each call, and its changed signal is passed
 * on so that bindings read them again. Actions go back to the controller, where syncing and
 * unlinking run as background tasks. Without a controller the getters give neutral values and the
 * actions do nothing.
 */
#include "features/cloud/cloud_card.h"

#include "cloud/background.h"
#include "cloud/cloud_controller.h"
#include "features/cloud/cloud_texts.h"
#include "features/cloud/shell_cloud.h"
#include "l10n/app_localizations.h"

namespace nuvaro {

namespace {

std::shared_ptr<const AppLocalizations> textsFor(const QObject* object)
{
    if (auto texts = AppLocalizations::of(object))
        return texts;
    // English stands in while the object has no texts of its own; it is looked up once and then
    // shared.
    static const std::shared_ptr<const AppLocalizations> english = lookupAppLocalizations(u"en");
    return english;
}

}  // namespace

CloudCardState::CloudCardState(QObject* parent) : QObject(parent) {}

QObject* CloudCardState::controllerObject() const { return controller_.data(); }

void CloudCardState::setController(QObject* object)
{
    // An object of another type casts to null and so unsets the controller, just as passing null
    // does.
    auto* controller = qobject_cast<CloudController*>(object);
    if (controller_ == controller)
        return;
    // Without this, a replaced controller would go on triggering changed on the card.
    if (controller_)
        disconnect(controller_.data(), nullptr, this, nullptr);
    controller_ = controller;
    if (controller_)
        connect(controller_.data(), &CloudController::changed, this, &CloudCardState::changed);
    emit controllerChanged();
    emit changed();
}

void CloudCardState::setDeviceName(const QString& name)
{
    if (deviceName_ == name)
        return;
    deviceName_ = name;
    emit controllerChanged();
}

int CloudCardState::phase() const { return controller_ ? int(controller_->phase()) : 0; }

QString CloudCardState::problem() const
{
    const std::optional<QString> code = controller_ ? controller_->code() : std::nullopt;
    return code ? problemText(*textsFor(this), *code) : QString();
}

bool CloudCardState::busy() const { return controller_ && controller_->busy(); }

QString CloudCardState::progressLine() const
{
    // busy() is also the null check for the controller used below. Progress left over from a
    // finished run stays hidden.
    if (!busy())
        return QString();
    const std::optional<SyncProgress> progress = controller_->progress();
    return progress ? textsFor(this)->cloudImportProgress(progress->name, progress->index, progress->total) : QString();
}

QString CloudCardState::itemsLine() const
{
    if (!busy())
        return QString();
    const std::optional<SyncProgress> progress = controller_->progress();
    return progress && progress->items > 0 ? textsFor(this)->cloudImportItems(progress->items) : QString();
}

QStringList CloudCardState::failureLines() const
{
    QStringList lines;
    // Failures of the previous run disappear as soon as a new one starts.
    if (!controller_ || controller_->phase() != CloudController::Phase::Linked || busy())
        return lines;
    const auto texts = textsFor(this);
    for (const PlaylistFailure& failure : controller_->failures())
        lines << failure.name + QStringLiteral(": ") + failureText(*texts, failure.reason);
    return lines;
}

bool CloudCardState::completed() const
{
    // A link that has not yet produced a result is not complete, even with no failures.
    return controller_ && controller_->phase() == CloudController::Phase::Linked && !busy() &&
           controller_->failures().isEmpty() && controller_->lastResult() && !controller_->code();
}

void CloudCardState::link(QQuickItem* context)
{
    if (controller_)
        openPairingScreen(context, controller_, deviceName_);
}

void CloudCardState::cancelPairing()
{
    if (controller_)
        controller_->cancelPairing();
}

void CloudCardState::sync()
{
    // A second press during a running sync is dropped, not queued.
    if (controller_ && !controller_->busy())
        runInBackground(controller_->sync(), "sync from the card");
}

void CloudCardState::unlink()
{
    if (controller_)
        runInBackground(controller_->unlink(), "unlink");
}

}  // namespace nuvaro
