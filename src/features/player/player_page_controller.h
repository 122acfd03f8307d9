#pragma once
// The state of the full-screen player page: one switchable engine for the page's whole life,
// openings one after another, bounded retries, resume and saving of the playing position, the
// live window, relative seeks, zapping through the page's list and the skip on offer. The QML
// page shows what it holds and calls its actions; every key is the on-screen controls'.
//
// Everything runs on the UI thread. Each step after an await first checks that the page has not
// been disposed; a disposed page makes no further engine call, rebuild, report or retry.

#include "appearance/player_preferences.h"
#include "base/clock.h"
#include "data/library_records.h"
#include "data/skip_segments.h"
#include "features/player/page_timer.h"
#include "features/player/player_store.h"
#include "features/player/track_panel.h"
#include "playback/preview_handover.h"
#include "playback/switchable_engine.h"

#include <QCoroQmlTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nuvaro {

namespace platform {
class WakeLock;
}
class AppLocalizations;
class Navigator;
class Route;

class PlayerPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by whoever opens the player")

    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(bool fill READ fill NOTIFY stateChanged)
    Q_PROPERTY(bool live READ live NOTIFY stateChanged)
    Q_PROPERTY(bool timeshift READ timeshift NOTIFY stateChanged)
    Q_PROPERTY(bool showClock READ showClock NOTIFY stateChanged)
    Q_PROPERTY(int hideSeconds READ hideSeconds NOTIFY stateChanged)
    Q_PROPERTY(double volume READ volume NOTIFY stateChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY positionChanged)
    Q_PROPERTY(bool hasLiveWindow READ hasLiveWindow NOTIFY liveWindowChanged)
    Q_PROPERTY(qint64 windowPositionMs READ windowPositionMs NOTIFY liveWindowChanged)
    Q_PROPERTY(qint64 windowLengthMs READ windowLengthMs NOTIFY liveWindowChanged)
    Q_PROPERTY(bool skipOffered READ skipOffered NOTIFY skipChanged)
    Q_PROPERTY(QString skipKind READ skipKindName NOTIFY skipChanged)
    Q_PROPERTY(QString skipLabelKey READ skipLabelKey NOTIFY skipChanged)

public:
    using EngineFactory = std::function<std::shared_ptr<PlaybackEngine>(const SharedPlayback* shared)>;

    struct Setup {
        PlayerStore* store = nullptr;  // outlives the page
        LibraryChannel channel;
        QList<LibraryChannel> channels;
        std::optional<SkipSource> skipSource;
        // The preview player to take over; its channel id is written at disposal.
        std::shared_ptr<SharedPlayback> shared;
        // Told true after every successful opening, false after every failed one.
        std::function<void(bool)> opened;

        // Left empty: a libmpv engine over the borrowed or a new player, Qt timers, the system
        // clock and the desktop's wake lock.
        EngineFactory createEngine;
        PlayerConfiguration playerConfiguration;
        PageTimerFactory timers;
        std::shared_ptr<Clock> clock;
        std::function<void(bool)> wakeLock;
        // Left empty: the real track panel over the page's navigator.
        TrackPanelShower trackPanel;
    };

    explicit PlayerPageController(Setup setup, QObject* parent = nullptr);
    // Pushes the player page with a new controller as a page route of its own; the controller
    // lives as long as the route. Null when the page could not be made.
    static Route* push(Navigator* navigator, Setup setup);
    ~PlayerPageController() override;

    // Start-up: remote-control slots, volume, subscriptions, timers, wake lock, preferences,
    // then the first opening (or the borrowed player accepted).
    Q_INVOKABLE void start();
    // Disposal; later calls do nothing. The last position write and the engine's shutdown go
    // on after it returns (they need turns of the event loop).
    Q_INVOKABLE void dispose();
    bool isDisposed() const { return disposed_; }
    // Disposals of any page whose last position write or engine shutdown still runs.
    static int disposalsRunning();

    // Appends one opening of the entry to the chain of openings; the task completes when it ran.
    QCoro::Task<> open(LibraryChannel entry);
    QCoro::Task<> zap(int step);
    QCoro::Task<> openNextEpisode();
    QCoro::Task<> pollLive();
    QCoro::Task<> save();

    // Actions of the controls.
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void previous() { startDetached(zap(-1)); }
    Q_INVOKABLE void next() { startDetached(zap(1)); }
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFit();
    Q_INVOKABLE void setVolume(double level);
    Q_INVOKABLE void seekBy(qint64 deltaMs);
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void seekLive(qint64 offsetMs);
    Q_INVOKABLE void seekLiveBy(qint64 deltaMs);
    Q_INVOKABLE void goLive();
    Q_INVOKABLE void skip();
    // The controls' visibility report: moves the subtitles above the panel and back.
    Q_INVOKABLE void setControlsVisible(bool visible, qreal screenWidth);
    // Closes the page route that holds the item (the back button).
    Q_INVOKABLE void closePage(QQuickItem* item);
    // Builds the video view into the container, filling it.
    Q_INVOKABLE QQuickItem* attachVideo(QQuickItem* container);

    // Tracks, playback information and the external hand-off (player_page_tracks.cpp). The
    // QML actions complete when the panel or dialog is done; they never fail (a failure ends
    // the panel's work and is logged). The context is an item of the page.
    Q_INVOKABLE QCoro::QmlTask showTracks(bool subtitles, QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask showVideoTracks(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask showPlaybackInformation(QQuickItem* context);
    Q_INVOKABLE QCoro::QmlTask offerExternalPlayer(QQuickItem* context);
    QCoro::Task<> tracks(bool subtitles, QQuickItem* context);
    QCoro::Task<> videoTracks(QQuickItem* context);
    QCoro::Task<> playbackInformation(QQuickItem* context);
    QCoro::Task<> externalPlayer(QQuickItem* context);
    // Chooses the preferred audio and subtitle tracks once per opening.
    void applyTrackDefaults(const TrackLists& lists);
    // Whether the track in use matches the saved default language of its kind.
    bool isDefaultTrack(bool subtitles) const;
    // The label of the make-default switch.
    QString defaultLabel(bool subtitles, const AppLocalizations& texts) const;
    // Saves the language of a track as the default of its kind and confirms it.
    QCoro::Task<> rememberDefault(std::optional<QString> language, bool subtitles, std::optional<QString> title,
                                  bool none, QQuickItem* context);
    bool tracksApplied() const { return tracksApplied_; }
    // Neither "auto" nor "no".
    static bool realTrack(const QString& id);

    // The playback-information dialog's content for an engine snapshot: the entry's name, then
    // one line per known value.
    struct PlaybackInformation {
        QString name;
        QStringList lines;
    };
    static PlaybackInformation playbackInformationOf(const EngineState& state, const QString& name,
                                                     const AppLocalizations& texts);

    // State.
    QString title() const { return current_.name; }
    bool playing() const { return playing_; }
    bool buffering() const { return buffering_; }
    bool failed() const { return failed_; }
    bool fill() const { return fill_; }
    bool live() const { return current_.kind == QLatin1String("live"); }
    bool timeshift() const;
    bool showClock() const { return preferences_.clock; }
    int hideSeconds() const { return preferences_.hideSeconds; }
    double volume() const { return rememberedVolume; }
    bool controlsVisible() const { return controlsVisible_; }
    qint64 positionMs() const { return positionMs_; }
    qint64 durationMs() const { return durationMs_; }
    bool hasLiveWindow() const { return window_.has_value(); }
    qint64 windowPositionMs() const { return window_ ? window_->positionMs - window_->startMs : 0; }
    qint64 windowLengthMs() const { return window_ ? window_->lengthMs() : 0; }
    const std::optional<LiveWindow>& liveWindowHeld() const { return window_; }
    bool skipOffered() const { return skipAction_.has_value(); }
    const std::optional<SkipAction>& skipAction() const { return skipAction_; }
    QString skipKindName() const;
    QString skipLabelKey() const;
    static QString skipLabelKey(SkipKind kind);

    const LibraryChannel& current() const { return current_; }
    bool started() const { return started_; }
    // The engine has reported playback of the entry opened last (a position on the way).
    bool playbackReported() const { return playbackReported_; }
    int retries() const { return retries_; }
    bool retryPending() const { return retryTimer_ && retryTimer_->isActive(); }
    const std::optional<TimeSpan>& resumeTarget() const { return resumeTarget_; }
    bool preferencesLoaded() const { return preferencesLoaded_; }
    const PlayerPreferences& preferences() const { return preferences_; }
    bool segmentsLoaded() const { return segmentsLoaded_; }
    const std::optional<SkipSegments>& segments() const { return segments_; }
    TimeSpan pendingSeek() const { return pendingSeek_; }
    bool hasNextEpisode() const;
    bool stillGettingThere();
    SwitchableEngine* switcher() const { return switcher_.get(); }
    // True while no opening is running or waiting.
    bool openingsIdle() const { return openingsQueued_ == 0; }

    // How subtitles look for the subtitle size preference ("small", "normal", "large").
    static SubtitleStyle subtitleStyle(const QString& size);
    // Where subtitles sit for a visibility of the controls.
    static QMarginsF subtitlePadding(bool controlsVisible, qreal screenWidth);

    // Shared by every player page of one run; not stored.
    static inline double rememberedVolume = 1.0;

signals:
    void stateChanged();
    void positionChanged();
    void liveWindowChanged();
    void skipChanged();
    void openedResult(bool ok);
    // The engine's track lists changed, or the preferences that choose tracks were read.
    void tracksChanged();
    // A short message was shown over the page (a confirmation, "unavailable").
    void messageShown(const QString& text);

private:
    bool alive() const { return !disposed_; }
    std::shared_ptr<PlaybackEngine> createEngine();
    QCoro::Task<> openChained(LibraryChannel entry, bool fromBeginning);
    QCoro::Task<> openSerialized(LibraryChannel entry, bool fromBeginning);
    QCoro::Task<> loadPreferences();
    QCoro::Task<> loadSegments(LibraryChannel entry);
    void fillRemoteControl();
    void clearRemoteControl();
    void subscribe();
    void retryBounded();
    void tuneCache(const LibraryChannel& entry);
    void updateSkip();
    void runSkip(const SkipAction& action);
    void onError();
    void onPlaying(bool playing);
    void onPosition(TimeSpan position);
    void onDuration(TimeSpan duration);
    void report(bool ok);
    void setFailed(bool failed);
    void setWindow(std::optional<LiveWindow> window);
    void rememberSaved(const QString& id, qint64 positionMs);
    int indexOfCurrent() const;
    std::unique_ptr<PageTimer> makeTimer();
    qint64 nowMs() const;
    static void startDetached(QCoro::Task<> task);
    void showMessage(QQuickItem* context, const QString& text);
    static std::shared_ptr<const AppLocalizations> textsFor(const QQuickItem* context);

    Setup setup_;
    std::shared_ptr<Clock> clock_;
    quint64 token_;  // tells this page's remote-control handlers apart from another page's

    std::shared_ptr<SwitchableEngine> switcher_;
    LibraryChannel current_;
    QList<LibraryChannel> channels_;
    std::optional<SkipSegments> segments_;
    std::optional<LiveWindow> window_;
    std::unique_ptr<PageTimer> livePollTimer_;
    std::optional<SkipAction> skipAction_;
    bool segmentsLoaded_ = false;
    std::optional<QString> segmentsEntryId_;
    std::vector<Subscription> subscriptions_;
    std::unique_ptr<PageTimer> saveTimer_;
    std::unique_ptr<PageTimer> retryTimer_;
    bool failed_ = false;
    bool controlsVisible_ = true;
    bool started_ = false;
    // The stream of the opening is loading: open has been issued, no playback reported yet.
    bool awaitingPlayback_ = false;
    bool playbackReported_ = false;
    bool fill_ = false;
    PlayerPreferences preferences_;
    bool preferencesLoaded_ = false;
    bool tracksApplied_ = false;
    QFuture<void> openChain_;
    int openingsQueued_ = 0;
    int retries_ = 0;
    std::unique_ptr<PageTimer> errorTimer_;
    std::optional<TimeSpan> resumeTarget_;
    qint64 openedAt_ = 0;
    bool resumeSeekDone_ = false;
    TimeSpan pendingSeek_{0};

    bool playing_ = false;
    bool buffering_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    qreal screenWidth_ = 1280;
    QPointer<QQuickItem> video_;
    std::unique_ptr<platform::WakeLock> wakeLock_;
    QHash<QString, qint64> savedPositions_;  // by entry id: what this page wrote last
    bool borrowed_ = false;                  // the engine plays the preview's player
    bool startCalled_ = false;
    bool disposed_ = false;
};

}  // namespace nuvaro
