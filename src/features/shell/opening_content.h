#pragma once
// Opening content from the library shell: the parental check of adult entries, the wrapping of
// their pages in the parental route guard, the player route (an ordinary page, or one growing
// out of the selected tile) with the zap list of the shell's page, the follow-up when the user
// comes back (player preferences read again, then the library view reloaded), and the remote
// open of the cloud link by way of the remote playback navigation.
//
// An entry counts as adult when its group names an adult category. Episode entries carry no
// group of their own: they count by the group of their series folder, looked up in the store
// (and remembered once a folder was seen), so that an episode of an adult series is never
// played without the PIN nor shown while the lock is closed.
//
// A series folder opens its series page (an ordinary page route, wrapped like any other page);
// the players it opens are built here too, so that they are wrapped by the folder's group.
//
// Everything runs on the UI thread; every step after a wait checks that the shell is still shown.

#include "data/library_records.h"
#include "features/player/player_page_controller.h"
#include "features/player/player_store.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

class LibraryStore;
class ParentalControl;
class RemotePlaybackNavigation;
class ShellState;
struct SharedPlayback;

// The player pages' view of the library store. A page's work may still be running after the
// page (and whatever opened it) has gone, so this object is never freed; once its store is gone
// every call fails with "store_closed".
class GuardedPlayerStore final : public PlayerStore {
public:
    // The one object for the store.
    static GuardedPlayerStore* of(LibraryStore* store);

    QCoro::Task<std::optional<QString>> preference(QString key) override;
    QCoro::Task<> setPreference(QString key, QString value) override;
    QCoro::Task<> progress(QString id, qint64 positionMs, std::optional<QString> seriesId, QString sourceId) override;

private:
    explicit GuardedPlayerStore(LibraryStore* store);
    QPointer<LibraryStore> store_;
};

// Makes the player page's controller for one opened entry. The page is built again each time
// the parental guard opens; only the first controller takes the lent preview player and reports
// its opening. The controllers belong to this object.
class PlayerLaunch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made when content is opened")
public:
    PlayerLaunch(LibraryStore* store, PlayerPageController::Setup setup, QObject* parent = nullptr);
    ~PlayerLaunch() override;

    Q_INVOKABLE nuvaro::PlayerPageController* make();
    // The latest controller made, or none.
    PlayerPageController* current() const { return current_; }
    int made() const { return made_; }
    const PlayerPageController::Setup& setup() const { return setup_; }

private:
    PlayerPageController::Setup setup_;
    QPointer<PlayerPageController> current_;
    int made_ = 0;
};

class OpeningContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the shell state")
public:
    explicit OpeningContent(ShellState* state);
    ~OpeningContent() override;

    // Opens the entry: the PIN first for an adult entry, then (unless it is a series folder) the
    // player with the zap list of the shell's page, growing out of `from` (window coordinates)
    // when given and taking over `shared` when given. Completes once the page has closed again
    // and the follow-up has run.
    QCoro::Task<> play(LibraryChannel entry, std::optional<QRectF> from = std::nullopt,
                       std::shared_ptr<SharedPlayback> shared = nullptr);
    // A row of the shell's library view.
    Q_INVOKABLE void playRow(int index);
    // The detail page of a film or series entry (the PIN first for an adult one); completes
    // once the page has closed and the library view reloaded. A series folder opens its series
    // page, whose favourite toggle is stored. Ignored while another detail page is being opened.
    QCoro::Task<> openDetail(LibraryChannel entry);
    Q_INVOKABLE void openDetailRow(int index);
    bool openingDetail() const { return openingDetail_; }
    // Whether the parental lock is open afterwards (asking for the PIN when it is not).
    QCoro::Task<bool> authorizeAdult(QString group);
    // The item to show for the entry's content: the content itself, or, for an adult entry, a
    // parental route guard that makes the content only while the lock is open. Null when the
    // content could not be made.
    QQuickItem* protect(const LibraryChannel& entry, QQmlComponent* content, const QVariantMap& properties = {});
    // A remote open: never asks for the PIN; true once the player reported a successful opening.
    QCoro::Task<bool> openRemote(LibraryChannel entry, std::function<bool()> stillCurrent);

    // Whether the entry counts as adult, looking up the series folder of an episode.
    QCoro::Task<bool> isAdult(LibraryChannel entry);
    // The same from what is known now (the entry's group, or the remembered folder's).
    bool knownAdult(const LibraryChannel& entry) const;

    RemotePlaybackNavigation* remoteNavigation();
    // The shell is being disposed: a pending remote open gives up.
    void dispose();

    // For tests: applied to every player page's setup (audio output, wake lock, timers), and
    // the time limit of the remote navigation (set before its first use).
    void setPlayerSetupHook(std::function<void(PlayerPageController::Setup&)> hook) { setupHook_ = std::move(hook); }
    void setRemoteTimeLimit(std::chrono::milliseconds limit) { remoteTimeLimit_ = limit; }

signals:
    // A player route was pushed (for tests).
    void playerOpened(PlayerLaunch* launch);
    // A detail page was pushed (for tests).
    void detailOpened(QObject* detail);

private:
    bool shown() const;
    QQuickItem* context() const;
    // The shell's parental control once it has read its state; null when there is none, or
    // when this content was closed or hidden meanwhile.
    QCoro::Task<ParentalControl*> readyParental();
    QCoro::Task<> refreshPlayerPreferences();
    PlayerLaunch* launchFor(const LibraryChannel& entry, QList<LibraryChannel> zap, std::shared_ptr<SharedPlayback> shared,
                            std::function<void(bool)> opened);
    QQuickItem* buildPlayer(const LibraryChannel& entry, PlayerLaunch* launch);
    QQuickItem* buildRemotePage(const LibraryChannel& entry, std::function<void(bool)> opened);
    // The series page of a folder; onFavorite stores the flag the page toggles (none: the page
    // only shows it).
    QQuickItem* buildSeriesPage(const LibraryChannel& folder, std::function<void(bool)> onFavorite);

    QPointer<ShellState> state_;
    RemotePlaybackNavigation* remote_ = nullptr;
    std::chrono::milliseconds remoteTimeLimit_;
    std::function<void(PlayerPageController::Setup&)> setupHook_;
    bool openingDetail_ = false;
    // Series folder id → its group, for the episodes of that series.
    QHash<QString, QString> folderGroups_;
};

}  // namespace nuvaro
