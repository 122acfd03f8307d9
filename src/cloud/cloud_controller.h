#pragma once
// The link between this device and a web account: whether the device is unlinked, pairing or
// linked, the pairing in progress, the last problem, the refresh of the account's configuration
// (assigned playlists, branding), the periodic favourites-and-positions sync, and the pollers
// for remote commands and device messages. Listeners follow changed().
//
//   CloudController cloud(client, reload, openRemote, platform, store);
//   runInBackground(cloud.start(), "cloud start");       // restores a stored link
//   co_await cloud.beginPairing(QStringLiteral("Living room"));   // shows cloud.pairing()
//   cloud.onForeground();                                 // back in the foreground
//   cloud.dispose();                                      // nothing runs afterwards
//
// Configuration refreshes run one at a time in one chain, remote commands one at a time in a
// second; the pollers and the data sync run beside them. Every sequence remembers the
// generation it started in and stops once an unlink, a revocation, a refusal, a new pairing or
// the disposal moved it on, so a superseded sequence never changes the state.
//
// The controller may be destroyed while its work runs; that work then stops at its next step
// and nothing of the controller is used afterwards.

#include "cloud/cloud_client.h"
#include "cloud/device_config.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

class BrandingState;
class Clock;
class KeychainStore;
class LibraryStore;
class MessageBoard;
struct LibraryChannel;

// What a cloud controller works with beside its client and the store; each defaults to the
// program's own: the platform's protected store, the system clock, a real timer, the program's
// message board and branding.
struct CloudServices {
    KeychainStore* keychain = nullptr;
    std::shared_ptr<Clock> clock = nullptr;
    std::function<QCoro::Task<>(qint64 ms)> delay = nullptr;
    MessageBoard* board = nullptr;
    BrandingState* branding = nullptr;
};

class CloudController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString code READ codeText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY changed)

public:
    enum class Phase { Unlinked, Pairing, Linked };
    Q_ENUM(Phase)

    // The shell's reload; completes when the current page has reloaded.
    using Reload = std::function<QCoro::Task<>()>;
    // The shell's opening of an entry for a remote command: true when the player opened. The
    // test tells whether the command is still wanted.
    using OpenRemote = std::function<QCoro::Task<bool>(LibraryChannel entry, std::function<bool()> stillWanted)>;
    // Waits the given milliseconds.
    using Delay = std::function<QCoro::Task<>(qint64 ms)>;

    static constexpr qint64 kPairingPollMs = 3'000;
    static constexpr qint64 kDataSyncMs = 300'000;
    static constexpr qint64 kCommandBoundMs = 25'000;
    static constexpr qint64 kTargetedRefreshBoundMs = 105'000;

    using Services = CloudServices;

    CloudController(std::shared_ptr<CloudClient> client, Reload reload, OpenRemote openRemote, QString platform,
                    LibraryStore& store, Services services = {}, QObject* parent = nullptr);
    // Disposes of the controller.
    ~CloudController() override;

    Phase phase() const;
    // The pairing in progress (its code and expiry are shown while pairing).
    std::optional<PairingStart> pairing() const;
    // The last problem: a cloud failure code, or "expired" or "revoked".
    std::optional<QString> code() const;
    // A configuration refresh is running.
    bool busy() const;
    std::optional<SyncResult> lastResult() const;
    std::optional<SyncProgress> progress() const;
    QList<PlaylistFailure> failures() const;
    bool isDisposed() const;

    QString codeText() const { return code().value_or(QString()); }
    QString pairingCode() const;

    // Restores a stored link: linked, the pollers and the 300 s sync started, and a refresh when
    // the refresh policy says one is due.
    QCoro::Task<> start();
    // Starts pairing (only while unlinked); the wait for the account's claim runs by itself.
    QCoro::Task<> beginPairing(QString deviceName);
    // Abandons a running pairing.
    void cancelPairing();
    // Refreshes the configuration now, queued behind running refreshes; completes when this
    // refresh has ended. Only a failure of the protected store reaches the caller.
    QCoro::Task<> sync();
    // One favourites-and-positions sync.
    QCoro::Task<> syncData();
    // The application came back to the foreground: refreshes when one is due and none started
    // in the last 300 s.
    QCoro::Task<> onForeground();
    // Forgets the link on this device (the service is not told): link, sync state and branding.
    QCoro::Task<> unlink();
    // Queues a remote command behind the running ones; true when it was carried out.
    QCoro::Task<bool> handleCommand(RemoteCommand command);
    // Stops everything; listeners are not told of anything afterwards.
    void dispose();

    // Whether the payload of a "refresh" or "open_item" command is one the controller acts on.
    static bool validPayload(const RemoteCommand& command);
    // The time a command may take at nowMs: 105 s for a "refresh" that names a playlist, else
    // 25 s, shortened to its expiry less 2 s; none when that leaves no time.
    static std::optional<qint64> commandBoundMs(const RemoteCommand& command, qint64 nowMs);

signals:
    void changed();

private:
    class Core;
    std::shared_ptr<Core> core_;
};

using CloudPhase = CloudController::Phase;

}  // namespace nuvaro
