// The shell's cloud link and update reminder: the ShellState members that start, follow and
// release them, and the helpers they share with the pairing screen and the cloud card.

#include "features/cloud/shell_cloud.h"

#include "base/async.h"
#include "cloud/background.h"
#include "cloud/branding.h"
#include "cloud/cloud_client.h"
#include "cloud/device_link.h"
#include "cloud/install_id.h"
#include "data/keychain_store.h"
#include "cloud/update_check.h"
#include "data/library_database.h"
#include "data/library_store.h"
#include "data/sql.h"
#include "features/cloud/shell_remote_open.h"
#include "features/shell/shell_state.h"
#include "features/ui/navigator.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

#include <QQuickItem>

namespace nuvaro {

namespace {

// Preference keys in the library store. The names are persisted, so a renamed key reads as never
// stored, and the first-run offer or a dismissed update would count as new.
constexpr const char* kFirstPairingShown = "firstPairingShown";
constexpr const char* kUpdateDismissed = "updateDismissed";

QCoro::Task<> reloadOf(QPointer<ShellState> shell)
{
    if (shell && shell->shown())
        co_await shell->reload();
}

// A launcher set in shellCloudSetup() replaces the platform's one, its answer included. Without
// it, a missing platform launcher counts as not opened.
bool launch(const QUrl& url)
{
    if (const auto& custom = shellCloudSetup().launchUrl)
        return custom(url);
    auto* launcher = platform::PlatformRegistry::instance().get<platform::UrlLauncher>(platform::service::urlLauncher);
    return launcher && launcher->launch(url);
}

}  // namespace

// Returns the one mutable instance, made on the first call. The shell's tasks read it while they
// run, so a field must be set before the step that reads it.
ShellCloudSetup& shellCloudSetup()
{
    static ShellCloudSetup setup;
    return setup;
}

QString deviceLabelFor(const QString& platformWord)
{
    if (platformWord == QLatin1String("android_tv"))
        return QStringLiteral("Nuvaro Android TV");
    if (platformWord == QLatin1String("ios"))
        return QStringLiteral("Nuvaro iOS");
    return QStringLiteral("Nuvaro Android");
}

// A library with sources answers false without recording anything, so the offer can still come at
// a later start once no source is left. The record is written before true is returned, so a write
// that throws means no offer.
QCoro::Task<bool> firstPairingDue(LibraryStore& store)
{
    if (co_await store.preference(QString::fromLatin1(kFirstPairingShown)))
        co_return false;
    auto count = [](SqlConnection& c) {
        SqlStatement st = c.prepare("SELECT COUNT(*) AS c FROM sources");
        st.step();
        return st.int64(0);
    };
    const qint64 sources = co_await store.database().run(std::move(count));
    if (sources > 0)
        co_return false;
    co_await store.setPreference(QString::fromLatin1(kFirstPairingShown), QStringLiteral("1"));
    co_return true;
}

QCoro::Task<> openPairingScreen(QQuickItem* context, QPointer<CloudController> controller, QString deviceName)
{
    // The context may be the navigator itself, as showFirstPairing() passes it, or an item from
    // which Navigator::of() finds one.
    Navigator* navigator = qobject_cast<Navigator*>(context);
    if (!navigator)
        navigator = Navigator::of(context);
    if (!navigator || !controller)
        co_return;
    // Opening while a pairing runs shows its code: the controller begins only while unlinked.
    runInBackground(controller->beginPairing(deviceName), "pairing begin");
    const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue<QObject*>(controller.data())},
                                 {QStringLiteral("deviceName"), deviceName}};
    co_await navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/PairingScreen.qml")), properties, Route::Page);
}

// ---- ShellState members

QString ShellState::brandLogo() const { return BrandingState::current().logoUrl(); }

QString ShellState::brandBottomLine() const { return BrandingState::current().bottomLine(); }

CloudController* ShellState::cloud() const { return cloud_.data(); }

QObject* ShellState::cloudObject() const { return cloud_.data(); }

bool ShellState::cloudBusy() const { return cloud_ && cloud_->busy(); }

// Not simply the opposite of linked: without a controller the answer is false as well, while every
// phase other than Linked answers true.
bool ShellState::cloudUnlinked() const { return cloud_ && cloud_->phase() != CloudController::Phase::Linked; }

// The three tasks started here are not awaited: each runs up to its first suspension and goes on
// from the event loop, so none may rely on another having finished.
void ShellState::startCloudServices()
{
    // The menu follows the branding; the stored one shows before any network access.
    connect(&BrandingState::current(), &BrandingState::changed, this, [this] {
        if (shown_)
            emit changed();
    });
    // The lambda captures nothing and takes the shell and the store as parameters: its closure is
    // destroyed when this method returns, whereas parameters are copied into the coroutine's frame
    // and survive the awaits.
    auto brandingLoad = [](QPointer<ShellState> self, LibraryStore* store) -> QCoro::Task<> {
        ShellTaskCount counted(self.data());
        co_await BrandingState::current().load(*store);
    };
    brandingLoad(this, store_);
    startCloud();
    remindAboutUpdate();
}

QCoro::Task<> ShellState::startCloud()
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    LibraryStore* store = store_;
    QPointer<CloudController> controller;
    try {
        const QString platform = co_await pairingPlatform();
        // The shell may have been deleted or hidden during the await. self is tested first because
        // shown_ is a member and must not be read after a deletion.
        if (!self || !shown_ || !store)
            co_return;
        const ShellCloudSetup& setup = shellCloudSetup();
        CloudServices services = setup.services ? setup.services() : CloudServices{};
        KeychainStore& keychain = services.keychain ? *services.keychain : KeychainStore::platform();
        auto client = std::make_shared<CloudClient>(cloudServiceBaseAddress(), installIdHashOf(keychain));
        // The shell is the parent and owns the controller, while both callbacks hold only a
        // guarded pointer, so a call that arrives after the shell has gone ends without effect.
        controller = new CloudController(
            client, [self]() { return reloadOf(self); },
            [self](LibraryChannel entry, std::function<bool()> stillWanted) {
                return shellOpenRemote(self, std::move(entry), std::move(stillWanted));
            },
            platform, *store, services, this);
        connect(controller.data(), &CloudController::changed, this, &ShellState::accountChanged);
        // Set and announced before start() below, so listeners can follow the controller during
        // its start. If start() throws, the controller stays in place and only the first-run offer
        // is skipped.
        cloud_ = controller;
        deviceLabel_ = deviceLabelFor(platform);
        emit changed();
    } catch (...) {
        // An address the client refuses: no cloud link for this run.
        co_return;
    }
    try {
        co_await controller->start();
    } catch (...) {
        co_return;
    }
    if (self && self->shown_ && controller)
        co_await self->showFirstPairing(controller);
}

void ShellState::accountChanged()
{
    if (shown_)
        emit changed();
}

QCoro::Task<> ShellState::showFirstPairing(QPointer<CloudController> controller)
{
    ShellTaskCount counted(this);
    QPointer<ShellState> self(this);
    // Evaluated anew after each wait: meanwhile the shell may go, or the controller may leave the
    // Unlinked phase, for instance through openPairing(). Capturing by reference works because the
    // lambda and the variables live in the same coroutine frame.
    auto unlinked = [&] {
        return self && self->shown_ && controller && controller->phase() == CloudController::Phase::Unlinked;
    };
    if (!unlinked() || !store_)
        co_return;
    try {
        // A true answer has already used up the offer, so a return further down means that it is
        // not made at later starts either.
        if (!co_await firstPairingDue(*store_))
            co_return;
        if (!unlinked())
            co_return;
        // The shell learns its navigator once it sits in the window.
        for (int i = 0; i < 40 && self && self->shown_ && !self->navigator_; ++i)
            co_await delay(50);
        // The loop waits at most 40 × 50 ms = 2 s for the navigator. unlinked() also tests self,
        // so navigator_ is read only while the shell exists.
        if (!unlinked() || !self->navigator_)
            co_return;
        co_await openPairingScreen(self->navigator_.data(), controller, self->deviceLabel_);
    } catch (...) {
        // The library stays usable.
    }
}

QCoro::Task<> ShellState::remindAboutUpdate()
{
    // The waits are not counted as running work: the reminder may sit behind its dialog for
    // as long as the user likes.
    QPointer<ShellState> self(this);
    co_await delay(shellCloudSetup().updateDelayMs);
    if (!self || !self->shown_ || !self->store_)
        co_return;
    const QString platform = co_await updatePlatform();
    // A read that throws leaves this empty, and the check goes on as if no version had been
    // dismissed.
    std::optional<QString> dismissed;
    {
        ShellTaskCount counted(self.data());
        try {
            dismissed = co_await self->store_->preference(QString::fromLatin1(kUpdateDismissed));
        } catch (...) {
        }
    }
    if (!self || !self->shown_)
        co_return;
    // A named client: a temporary made inside the awaited call would be released twice.
    std::shared_ptr<HttpClient> client;
    if (shellCloudSetup().updateClient)
        client = shellCloudSetup().updateClient();
    auto checking = checkForUpdate(dismissed, platform, client);
    const std::optional<LatestRelease> release = co_await std::move(checking);
    if (!release || !self || !self->shown_ || !self->navigator_)
        co_return;
    const QVariantMap properties{{QStringLiteral("version"), release->version}};
    const QVariant answer = co_await self->navigator_->pushForResult(
        QUrl(QStringLiteral("qrc:/Nuvaro/UpdateDialog.qml")), properties, Route::Dialog);
    // The type is tested first because the dialog may close without a Bool answer. Anything but
    // true, closing without a choice included, goes on to record this version as dismissed.
    if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
        // Nothing is recorded: the reminder comes again at the next start.
        launch(QUrl(release->url));
        co_return;
    }
    if (!self || !self->store_)
        co_return;
    ShellTaskCount counted(self.data());
    try {
        co_await self->store_->setPreference(QString::fromLatin1(kUpdateDismissed), release->version);
    } catch (...) {
    }
}

// Does nothing until startCloud() has made the controller and the shell knows its navigator. The
// task is not awaited, so the call returns while the screen is still open.
void ShellState::openPairing()
{
    if (!shown_ || !cloud_ || !navigator_)
        return;
    openPairingScreen(navigator_.data(), cloud_, deviceLabel_);
}

void ShellState::cloudForeground()
{
    if (cloud_)
        runInBackground(cloud_->onForeground(), "foreground refresh");
}

// Detaches before tearing down: with cloud_ cleared, cloud() and cloudBusy() answer as without a
// link while dispose() runs, and after the disconnect its changes no longer reach
// accountChanged(). deleteLater() leaves the deletion to the event loop, so controller code still
// on the call stack can return. A second call finds cloud_ empty and does nothing.
void ShellState::releaseCloud()
{
    if (!cloud_)
        return;
    CloudController* controller = cloud_.data();
    cloud_.clear();
    disconnect(controller, &CloudController::changed, this, &ShellState::accountChanged);
    controller->dispose();
    controller->deleteLater();
}

}  // namespace nuvaro
