/*
 * Runs one player page from engine creation to disposal. start() builds the engine, listens to its
 * streams and starts the timers, then loads the preferences, and that step opens the first entry.
 * Openings queue up behind one another and count as successful once the position moves; an error
 * that lasts leads to a failed state and a few timed retries. Coroutines that use the page again
 * after a wait first check that it still exists and is not disposed. dispose() writes the last
 * position, then releases a borrowed engine or disposes of an owned one.
 */
#include "features/player/player_page_controller.h"

#include "cloud/remote_control.h"
#include "features/ui/navigator.h"
#include "platform/wake_lock.h"
#include "playback/media_layer.h"
#include "playback/video_view.h"

#include <QCoroFuture>
#include <QPromise>

#include <atomic>
#include <chrono>

namespace nuvaro {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

// Each page takes the next number, which lets it recognise its own handlers in the shared remote
// control.
std::atomic<quint64> nextToken{1};

// Disposals whose last write or engine shutdown still runs (UI thread only).
int runningDisposals = 0;

qint64 wholeMs(TimeSpan t) { return duration_cast<milliseconds>(t).count(); }

HttpHeaders headersOf(const LibraryChannel& entry)
{
    HttpHeaders headers;
    for (auto it = entry.headers.cbegin(); it != entry.headers.cend(); ++it)
        headers.emplace_back(it.key(), it.value());
    return headers;
}

// Live entries and series folders get neither a start position nor a resume target.
bool resumable(const LibraryChannel& entry)
{
    return entry.kind != QLatin1String("live") && !entry.isSeriesFolder();
}

// Lets a task run without a waiting caller: its exceptions end here, where nobody else would catch
// them. The task is taken by value, so the coroutine owns it while it runs.
QCoro::Task<> settle(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The shared pointer is a parameter by value, so the engine lives until the release has ended even
// when the page is already gone.
QCoro::Task<> releaseEngine(std::shared_ptr<SwitchableEngine> engine)
{
    try {
        co_await engine->release();
    } catch (...) {
    }
}

QCoro::Task<> disposeEngine(std::shared_ptr<SwitchableEngine> engine)
{
    try {
        co_await engine->dispose();
    } catch (...) {
    }
}

// Counts a piece of a disposal until it has ended.
QCoro::Task<> counted(QCoro::Task<> work)
{
    // QCoro starts a coroutine at once, so the count has risen before the caller goes on. The
    // catch below makes sure it falls again after a failure.
    ++runningDisposals;
    try {
        co_await std::move(work);
    } catch (...) {
    }
    --runningDisposals;
}

}  // namespace

// A remote-control handler of one page; the token tells whose it is.
struct PageRemoteAction {
    enum Which { Play, Pause, Stop, Next, Previous };
    quint64 token;
    QPointer<PlayerPageController> page;
    Which which;
    // run is static and takes copies: a coroutine that reached its data through this handler would
    // break if the slot were emptied or refilled during a wait.
    QCoro::Task<> operator()() const { return run(page, which); }
    static QCoro::Task<> run(QPointer<PlayerPageController> page, Which which);
};

struct PageRemoteVolume {
    quint64 token;
    QPointer<PlayerPageController> page;
    QCoro::Task<> operator()(double level) const { return run(page, level); }
    static QCoro::Task<> run(QPointer<PlayerPageController> page, double level);
};

QCoro::Task<> PageRemoteAction::run(QPointer<PlayerPageController> page, Which which)
{
    // The handler can outlive its page or be called before the page has an engine; both end
    // quietly.
    if (!page || page->isDisposed() || !page->switcher())
        co_return;
    switch (which) {
    case Play: {
        auto task = page->switcher()->play();
        co_await task;
        break;
    }
    case Pause: {
        auto task = page->switcher()->pause();
        co_await task;
        break;
    }
    case Stop: {
        auto task = page->switcher()->stop();
        co_await task;
        break;
    }
    case Next: {
        auto task = page->zap(1);
        co_await task;
        break;
    }
    case Previous: {
        auto task = page->zap(-1);
        co_await task;
        break;
    }
    }
}

QCoro::Task<> PageRemoteVolume::run(QPointer<PlayerPageController> page, double level)
{
    if (!page || page->isDisposed() || !page->switcher())
        co_return;
    // The remote level is a fraction, the engine's a percentage: 0.5 is sent as 50.
    auto task = page->switcher()->setVolume(level * 100.0);
    co_await task;
}

// Only stores the set-up and makes idle timers; no engine exists until start().
PlayerPageController::PlayerPageController(Setup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      clock_(setup_.clock ? setup_.clock : Clock::system()),
      token_(nextToken.fetch_add(1))
{
    current_ = setup_.channel;
    channels_ = setup_.channels;
    saveTimer_ = makeTimer();
    livePollTimer_ = makeTimer();
    retryTimer_ = makeTimer();
    errorTimer_ = makeTimer();
    openedAt_ = nowMs();
}

// Harmless after an explicit dispose(), which returns at once the second time.
PlayerPageController::~PlayerPageController()
{
    dispose();
    for (Subscription& s : subscriptions_)
        s.cancel();
}

std::unique_ptr<PageTimer> PlayerPageController::makeTimer()
{
    return setup_.timers ? setup_.timers() : makeQtPageTimer();
}

// Monotonic time, so a change of the device's clock cannot stretch or cut the waits measured from
// openedAt_.
qint64 PlayerPageController::nowMs() const { return clock_->monotonicMs(); }

void PlayerPageController::startDetached(QCoro::Task<> task) { settle(std::move(task)); }

// Picks the engine in this order: the set-up's factory, the shared player if it is still usable,
// else a new player. borrowed_ is set on each path because dispose() decides by it whether the
// engine is released or destroyed.
std::shared_ptr<PlaybackEngine> PlayerPageController::createEngine()
{
    if (setup_.createEngine) {
        borrowed_ = setup_.shared != nullptr;
        return setup_.createEngine(setup_.shared.get());
    }
    if (setup_.shared && setup_.shared->player && !setup_.shared->player->isDisposed() &&
        setup_.shared->videoController) {
        borrowed_ = true;
        return std::make_shared<MpvEngine>(setup_.shared->player, setup_.shared->videoController,
                                           MpvEngine::Ownership::Borrowed);
    }
    borrowed_ = false;
    auto* player = new MpvPlayer(setup_.playerConfiguration);
    platform::VideoOutput* output = nullptr;
    try {
        platform::VideoOutputConfiguration video;
        video.hardwareAcceleration = true;
        output = createVideoOutput(player, video);
    } catch (...) {
        // Without an output the new player has no owner yet, so it is disposed of here before the
        // exception reaches start().
        settle(player->dispose());
        throw;
    }
    return std::make_shared<MpvEngine>(player, output, MpvEngine::Ownership::Owned);
}

// Works once per page and not after dispose(). The order matters: the streams are subscribed
// before loadPreferences() can open anything, so the first events of the opening are heard.
void PlayerPageController::start()
{
    if (startCalled_ || disposed_)
        return;
    startCalled_ = true;
    try {
        switcher_ = std::make_shared<SwitchableEngine>(createEngine());
    } catch (...) {
        // Without a player nothing can play: the error panel stays.
        setFailed(true);
        report(false);
        return;
    }
    fillRemoteControl();
    // Full volume is not sent; a remembered 0.5 goes out as 50.
    if (rememberedVolume < 1.0)
        startDetached(switcher_->setVolume(rememberedVolume * 100.0));
    subscribe();
    // Ticks before the first opening do nothing, since save() returns while started_ is false.
    saveTimer_->start(10'000, true, [this]() { startDetached(save()); });
    livePollTimer_->start(1'000, true, [this]() { startDetached(pollLive()); });
    // A hook from the set-up replaces the platform lock; dispose() makes the same choice when it
    // gives the lock back.
    if (setup_.wakeLock) {
        setup_.wakeLock(true);
    } else {
        wakeLock_ = std::make_unique<platform::WakeLock>(QStringLiteral("Playing video"));
        wakeLock_->setHeld(true);
    }
    startDetached(loadPreferences());
}

// Overwrites whatever the slots held, so the page started last receives the remote commands.
void PlayerPageController::fillRemoteControl()
{
    RemoteControl& remote = RemoteControl::instance();
    QPointer<PlayerPageController> self(this);
    remote.play = PageRemoteAction{token_, self, PageRemoteAction::Play};
    remote.pause = PageRemoteAction{token_, self, PageRemoteAction::Pause};
    remote.stop = PageRemoteAction{token_, self, PageRemoteAction::Stop};
    remote.next = PageRemoteAction{token_, self, PageRemoteAction::Next};
    remote.previous = PageRemoteAction{token_, self, PageRemoteAction::Previous};
    remote.volume = PageRemoteVolume{token_, self};
}

void PlayerPageController::clearRemoteControl()
{
    // A page opened after this one holds the slots now: its handlers stay.
    RemoteControl& remote = RemoteControl::instance();
    auto mine = [this](const RemoteControl::Action& slot) {
        // target() gives null for an empty slot or a handler of another type, so neither is
        // mistaken for this page's.
        const auto* handler = slot.target<PageRemoteAction>();
        return handler && handler->token == token_;
    };
    const auto* volume = remote.volume.target<PageRemoteVolume>();
    const bool volumeMine = volume && volume->token == token_;
    if (mine(remote.play) && mine(remote.pause) && mine(remote.stop) && mine(remote.next) && mine(remote.previous) &&
        volumeMine) {
        remote.clear();
        return;
    }
    // Ownership is mixed here: only the slots with this page's token are emptied.
    for (RemoteControl::Action* slot : {&remote.play, &remote.pause, &remote.stop, &remote.next, &remote.previous})
        if (mine(*slot))
            *slot = nullptr;
    if (volumeMine)
        remote.volume = nullptr;
}

// The duration stream has three listeners: one carries out seeks that waited for a length, one
// updates the skip offer, one feeds the timeline. Each subscription is kept so that dispose() can
// cancel it.
void PlayerPageController::subscribe()
{
    const EngineStreams s = switcher_->stream();
    subscriptions_.push_back(s.error.listen([this](const QString&) { onError(); }));
    subscriptions_.push_back(s.duration.listen([this](const TimeSpan& d) { onDuration(d); }));
    subscriptions_.push_back(s.playing.listen([this](const bool& p) { onPlaying(p); }));
    subscriptions_.push_back(switcher_->castingChanges().listen([this](const bool&) { emit stateChanged(); }));
    subscriptions_.push_back(s.tracks.listen([this](const TrackLists& lists) {
        applyTrackDefaults(lists);
        emit tracksChanged();
    }));
    subscriptions_.push_back(s.position.listen([this](const TimeSpan&) { updateSkip(); }));
    subscriptions_.push_back(s.duration.listen([this](const TimeSpan&) { updateSkip(); }));
    // What the screen shows besides: the buffering mark and the timeline.
    subscriptions_.push_back(s.buffering.listen([this](const bool& b) {
        if (b != buffering_) {
            buffering_ = b;
            emit stateChanged();
        }
    }));
    subscriptions_.push_back(s.position.listen([this](const TimeSpan& p) {
        positionMs_ = wholeMs(p);
        emit positionChanged();
        onPosition(p);
    }));
    subscriptions_.push_back(s.duration.listen([this](const TimeSpan& d) {
        durationMs_ = wholeMs(d);
        emit positionChanged();
    }));
    // Takes over the present state directly, so a borrowed player that is already running shows
    // its position and length without waiting for an event.
    const EngineState state = switcher_->state();
    playing_ = state.playing;
    positionMs_ = wholeMs(state.position);
    durationMs_ = wholeMs(state.duration);
}

// Needs a store in the set-up, which is dereferenced unchecked. Everything that depends on the
// preferences follows the wait: picture fit, track defaults, buffer size and finally the first
// opening.
QCoro::Task<> PlayerPageController::loadPreferences()
{
    QPointer<PlayerPageController> self(this);
    PlayerPreferences loaded;
    try {
        auto task = PlayerPreferences::load(*setup_.store);
        loaded = co_await task;
    } catch (...) {
        // An unreadable preference leaves the defaults; playback still starts.
        loaded = PlayerPreferences{};
    }
    if (!self || disposed_)
        co_return;
    preferences_ = loaded;
    preferencesLoaded_ = true;
    fill_ = loaded.fillScreen;
    // The video may have been attached with the default fit while the preferences were loading.
    if (auto* view = qobject_cast<VideoView*>(video_.data()))
        view->setFit(fill_ ? PictureFit::Cover : PictureFit::Contain);
    emit stateChanged();
    // Tracks may have arrived before the preferences, so the current lists go through the defaults
    // again.
    applyTrackDefaults(switcher_->state().tracks);
    emit tracksChanged();
    if (MpvEngine* mpv = switcher_->mpvInner()) {
        // Any value other than "short" and "long" gives the middle size, 32; tuneCache() uses the
        // same three numbers for its forward part.
        const int buffer = loaded.buffer == u"short" ? 16 : loaded.buffer == u"long" ? 64 : 32;
        startDetached(mpv->tune(buffer, loaded.hardwareDecoding));
    }
    // Opening again would interrupt a stream that is already playing, so the page takes on the
    // state of a finished, successful opening instead.
    if (setup_.shared && borrowed_ && setup_.shared->channelId == current_.id) {
        // The borrowed player already shows the entry.
        started_ = true;
        playbackReported_ = true;
        openedAt_ = nowMs();
        report(true);
        co_return;
    }
    startDetached(open(current_));
}

QCoro::Task<> PlayerPageController::open(LibraryChannel entry)
{
    return openChained(std::move(entry), false);
}

// Runs openings strictly one after another. Each call makes its own promise the end of the chain
// before its first wait; with three quick calls the third waits for the second, which waits for
// the first.
QCoro::Task<> PlayerPageController::openChained(LibraryChannel entry, bool fromBeginning)
{
    QFuture<void> previous = openChain_;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    openChain_ = done->future();
    ++openingsQueued_;
    QPointer<PlayerPageController> self(this);
    // A default-constructed QFuture counts as finished, so the first opening does not wait.
    if (!previous.isFinished())
        co_await previous;
    if (self) {
        auto task = openSerialized(std::move(entry), fromBeginning);
        // A failed opening must not throw past this point, or the promise below would not be
        // finished in the normal way and the count would stay up.
        co_await settle(std::move(task));
    }
    if (self)
        --openingsQueued_;
    // Finished even when the page is gone, so that waiting openings wake up and end.
    done->finish();
}

// The body of one opening, called only through openChained(). It stores the old entry's position,
// resets the per-entry flags, prepares and opens the engine, then records the new entry in the
// store.
QCoro::Task<> PlayerPageController::openSerialized(LibraryChannel entry, bool fromBeginning)
{
    if (disposed_ || !switcher_)
        co_return;
    QPointer<PlayerPageController> self(this);
    // A copy of its own keeps the engine alive across the waits.
    std::shared_ptr<SwitchableEngine> engine = switcher_;
    bool failedNow = false;
    try {
        // Must come first: save() goes by current_ and started_, which still describe the old
        // entry here.
        co_await save();
        if (!self || disposed_)
            co_return;
        // The position saved last by this page counts over the one the entry was handed over with.
        if (fromBeginning)
            savedPositions_.remove(entry.id);
        else if (const auto it = savedPositions_.constFind(entry.id); it != savedPositions_.constEnd())
            entry.positionMs = *it;
        // While started_ is false, a tick of the save timer during the waits below cannot store
        // the old stream's position under the new id.
        started_ = false;
        awaitingPlayback_ = false;
        playbackReported_ = false;
        resumeSeekDone_ = false;
        tracksApplied_ = false;
        current_ = entry;
        emit stateChanged();
        // Not awaited, so a slow lookup of skip marks does not hold up the picture.
        startDetached(loadSegments(entry));

        const bool isLive = entry.kind == QLatin1String("live");
        co_await engine->prepareLive(isLive, entry.url);
        if (!self || disposed_)
            co_return;
        tuneCache(entry);
        // An error still waiting out its delay belongs to the previous stream and must not fail
        // this one.
        errorTimer_->stop();
        setFailed(false);

        std::optional<TimeSpan> start;
        // Any position from 1 ms on is used as the start, but only one from 30 s on becomes a
        // resume target: an entry left at 20 s opens there and is saved normally from the
        // beginning.
        if (resumable(entry) && entry.positionMs >= 1)
            start = milliseconds(entry.positionMs);
        co_await engine->open(entry.url, headersOf(entry), start);
        if (!self || disposed_)
            co_return;
        started_ = true;
        // The load has only been issued: a stream that cannot be had fails later, through the
        // error stream. The opening has succeeded once the stream plays (onPosition).
        awaitingPlayback_ = true;
        resumeTarget_.reset();
        if (resumable(entry) && entry.positionMs >= 30'000)
            resumeTarget_ = milliseconds(entry.positionMs);
        // Restarts the clock for the 3 s and 45 s limits in save() and stillGettingThere().
        openedAt_ = nowMs();

        co_await setup_.store->progress(entry.id, entry.positionMs, entry.seriesId, entry.sourceId);
    } catch (...) {
        failedNow = true;
    }
    // A page that was disposed of during the opening reports nothing and plans no retry.
    if (failedNow && self && !disposed_) {
        awaitingPlayback_ = false;
        report(false);
        setFailed(true);
        retryBounded();
    }
}

// Sets how much stream is kept ahead and behind. Live entries keep more behind as the buffer
// setting grows, so "long" gives 64 ahead and 384 behind; other entries keep 150 behind whatever
// the setting. Engines without timeshift are left alone.
void PlayerPageController::tuneCache(const LibraryChannel& entry)
{
    if (!switcher_->supportsTimeshift())
        return;
    const QString& buffer = preferences_.buffer;
    const int forward = buffer == u"short" ? 16 : buffer == u"long" ? 64 : 32;
    int back = 150;
    if (entry.kind == QLatin1String("live"))
        back = buffer == u"short" ? 96 : buffer == u"long" ? 384 : 192;
    startDetached(switcher_->setCacheSize(forward, back));
}

// Plans up to three reopenings, after 1, 2 and 4 seconds (1000 shifted by 0, 1 and 2). After that
// the page stays failed until playback, retry() or a change of entry resets the count.
void PlayerPageController::retryBounded()
{
    // Several failures during one wait use up a single try.
    if (retryTimer_->isActive())
        return;
    if (retries_ >= 3)
        return;
    const int n = retries_++;
    retryTimer_->start(1000LL << n, false, [this]() {
        if (alive())
            startDetached(open(current_));
    });
}

// A retry asked for by hand gets a fresh set of automatic tries. The pending one is stopped, or
// the entry would be opened twice.
void PlayerPageController::retry()
{
    if (!alive() || !switcher_)
        return;
    retries_ = 0;
    retryTimer_->stop();
    startDetached(open(current_));
}

void PlayerPageController::onPlaying(bool playing)
{
    if (!alive())
        return;
    if (playing != playing_) {
        playing_ = playing;
        emit stateChanged();
    }
    // The engine says "playing" as soon as a load is issued; that is no playback yet.
    if (!playing || !playbackReported_)
        return;
    // Playback that recovers within the error delay cancels the failure before it shows.
    errorTimer_->stop();
    retries_ = 0;
    setFailed(false);
}

void PlayerPageController::onPosition(TimeSpan position)
{
    // A position on the way is the first picture or sound of the stream: the opening has
    // succeeded. (Zero is also what the engine says when it has no position.)
    if (!alive() || !awaitingPlayback_ || position <= TimeSpan::zero())
        return;
    // Cleared before reporting, so one opening reports success once however many positions follow.
    awaitingPlayback_ = false;
    playbackReported_ = true;
    errorTimer_->stop();
    retries_ = 0;
    setFailed(false);
    report(true);
}

void PlayerPageController::onError()
{
    if (!alive())
        return;
    // Errors get three seconds to pass. Another error in that time restarts the wait, because
    // starting a timer replaces its earlier start.
    errorTimer_->start(3'000, false, [this]() {
        // An opening whose stream has not played by now has failed, whatever the engine says.
        if (alive() && (!playbackReported_ || !switcher_->state().playing)) {
            // False is reported only for an opening that had no result yet; a stream that breaks
            // off after playing has already reported true.
            if (std::exchange(awaitingPlayback_, false))
                report(false);
            // Nothing plays now: an engine that says "playing" again (a play toggle) is not
            // playback; the reopen is.
            playbackReported_ = false;
            setFailed(true);
            retryBounded();
        }
    });
}

void PlayerPageController::setFailed(bool failed)
{
    if (failed_ == failed)
        return;
    failed_ = failed;
    emit stateChanged();
}

void PlayerPageController::report(bool ok)
{
    if (setup_.opened)
        setup_.opened(ok);
    emit openedResult(ok);
}

// Tells whether the stream is still on its way to the resume position. With a target of 600 s,
// positions below 585 s count as on the way, but for no longer than 45 s after opening. Reaching
// 585 s drops the target for good, so a later seek backwards is saved like any other position.
bool PlayerPageController::stillGettingThere()
{
    if (!resumeTarget_ || !switcher_)
        return false;
    const TimeSpan position = switcher_->state().position;
    if (position < *resumeTarget_ - 15s)
        return nowMs() - openedAt_ < 45'000;
    resumeTarget_.reset();
    return false;
}

// Writes the current position to the store, or helps along a resume that has not arrived. Called
// by the timer, before each opening and by dispose().
QCoro::Task<> PlayerPageController::save()
{
    if (!started_ || !switcher_)
        co_return;
    QPointer<PlayerPageController> self(this);
    // Nothing is written on the way to the target: an early position would replace the stored one
    // that playback is meant to resume from.
    if (stillGettingThere()) {
        const EngineState state = switcher_->state();
        // One seek per opening, after three seconds, if the start position did not take effect. An
        // unknown length is zero and fails the comparison, so the seek waits for a real one.
        // dispose() also comes through here and must not start a seek.
        if (!resumeSeekDone_ && !disposed_ && *resumeTarget_ < state.duration && nowMs() - openedAt_ > 3'000) {
            resumeSeekDone_ = true;
            std::shared_ptr<SwitchableEngine> engine = switcher_;
            try {
                co_await engine->seek(*resumeTarget_);
            } catch (...) {
            }
        }
        co_return;
    }
    // Position and entry are copied before the wait, since another opening may change current_ and
    // dispose() lets the engine go right after this call.
    const qint64 position = wholeMs(switcher_->state().position);
    const LibraryChannel entry = current_;
    PlayerStore* store = setup_.store;
    try {
        co_await store->progress(entry.id, position, entry.seriesId, entry.sourceId);
    } catch (...) {
        co_return;
    }
    // Remembered only once the store has taken it; openSerialized() prefers this value to the
    // position in the channel list.
    if (self)
        self->savedPositions_.insert(entry.id, position);
}

bool PlayerPageController::timeshift() const
{
    return live() && switcher_ && switcher_->supportsTimeshift();
}

// Asks the engine once a second for the range that can be rewound, and clears the range when the
// entry or the engine has no timeshift.
QCoro::Task<> PlayerPageController::pollLive()
{
    if (disposed_ || !switcher_)
        co_return;
    if (!timeshift()) {
        if (window_)
            setWindow(std::nullopt);
        co_return;
    }
    QPointer<PlayerPageController> self(this);
    std::shared_ptr<SwitchableEngine> engine = switcher_;
    const std::optional<LiveWindow> window = co_await engine->liveWindow();
    if (!self || disposed_)
        co_return;
    // Changes of up to 400 ms are not published. The comparison is with the last published window,
    // so small steps add up: a drift of 300 ms is held back, but at 600 ms the window is sent.
    if (window && window_ && std::abs(window->endMs - window_->endMs) <= 400 &&
        std::abs(window->positionMs - window_->positionMs) <= 400 && window->startMs == window_->startMs)
        co_return;
    setWindow(window);
}

void PlayerPageController::setWindow(std::optional<LiveWindow> window)
{
    if (window == window_)
        return;
    window_ = window;
    emit liveWindowChanged();
}

void PlayerPageController::goLive()
{
    if (!alive() || !window_)
        return;
    // Aims three seconds before the end of the window: with an end at 120000 ms the seek goes to
    // 117000.
    startDetached(switcher_->seek(milliseconds(window_->endMs) - 3s));
    startDetached(switcher_->play());
}

// The offset counts from the start of the window, not from the start of the stream.
void PlayerPageController::seekLive(qint64 offsetMs)
{
    if (!alive() || !window_)
        return;
    qint64 target = window_->startMs + offsetMs;
    target = std::min(target, window_->endMs - 800);
    // The start is applied last so that it wins in a very short window: from 10000 to 10500 the
    // upper limit is 9700, and the seek goes to 10000.
    target = std::max(target, window_->startMs);
    startDetached(switcher_->seek(milliseconds(target)));
}

void PlayerPageController::seekLiveBy(qint64 deltaMs)
{
    if (!alive() || !window_)
        return;
    // Turns the absolute position into an offset from the window start, as seekLive() expects.
    seekLive(window_->positionMs - window_->startMs + deltaMs);
}

// With a known length the target is held between 0 and the end. Before that, the steps are added
// up: two presses of 10 s become one seek of 20 s once onDuration() hears a length.
void PlayerPageController::seekBy(qint64 deltaMs)
{
    if (!alive() || !switcher_)
        return;
    const EngineState state = switcher_->state();
    if (state.duration > TimeSpan::zero()) {
        const qint64 target = std::clamp(wholeMs(state.position + milliseconds(deltaMs)), qint64(0),
                                         wholeMs(state.duration));
        startDetached(switcher_->seek(milliseconds(target)));
        return;
    }
    pendingSeek_ += milliseconds(deltaMs);
}

void PlayerPageController::onDuration(TimeSpan duration)
{
    if (!alive() || duration <= TimeSpan::zero() || pendingSeek_ == TimeSpan::zero())
        return;
    const TimeSpan pending = pendingSeek_;
    // Emptied before the call, because seekBy() adds to it again if the engine's state does not
    // show the length yet; otherwise the amount would double.
    pendingSeek_ = TimeSpan::zero();
    seekBy(wholeMs(pending));
}

void PlayerPageController::seekTo(qint64 positionMs)
{
    if (!alive() || !switcher_)
        return;
    startDetached(switcher_->seek(milliseconds(positionMs)));
}

void PlayerPageController::playOrPause()
{
    if (!alive() || !switcher_)
        return;
    startDetached(switcher_->playOrPause());
}

// Looks the entry up by id, since current_ is a copy; -1 means that it is not in the list.
int PlayerPageController::indexOfCurrent() const
{
    for (int i = 0; i < channels_.size(); ++i)
        if (channels_[i].id == current_.id)
            return i;
    return -1;
}

QCoro::Task<> PlayerPageController::zap(int step)
{
    if (disposed_ || channels_.isEmpty())
        co_return;
    const int n = int(channels_.size());
    const int i = indexOfCurrent();
    // The pending retry would reopen whatever is current by then, so it is stopped, and the new
    // entry starts with all its tries.
    retries_ = 0;
    retryTimer_->stop();
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with five channels, a step of -1 from index 0 gives -1, then 4. From an entry outside the
    // list (-1), a step of 1 opens the first channel.
    const int target = ((i + step) % n + n) % n;
    co_await open(channels_[target]);
}

// Offered only with a skip source, and not on the last entry: unlike zap(), episodes do not wrap
// around.
bool PlayerPageController::hasNextEpisode() const
{
    if (!setup_.skipSource)
        return false;
    const int i = indexOfCurrent();
    return i >= 0 && i < channels_.size() - 1;
}

QCoro::Task<> PlayerPageController::openNextEpisode()
{
    if (disposed_)
        co_return;
    const int i = indexOfCurrent();
    if (i < 0 || i >= channels_.size() - 1)
        co_return;
    retries_ = 0;
    retryTimer_->stop();
    // The flag makes openSerialized() forget the position saved for that episode on this page, so
    // it does not resume there.
    co_await openChained(channels_[i + 1].withPosition(), true);
}

// Withdraws the old entry's marks and offer at once, then looks up the new ones. Without an
// episode reference no lookup is made and segmentsLoaded_ stays false.
QCoro::Task<> PlayerPageController::loadSegments(LibraryChannel entry)
{
    std::optional<EpisodeRef> ref;
    if (setup_.skipSource) {
        const auto it = setup_.skipSource->episodes.constFind(entry.id);
        if (it != setup_.skipSource->episodes.constEnd())
            ref = *it;
    }
    segments_.reset();
    segmentsLoaded_ = false;
    const bool hadOffer = skipAction_.has_value();
    skipAction_.reset();
    // Notes whose lookup is running; an answer that arrives after another entry was opened fails
    // the comparison below and is dropped.
    segmentsEntryId_ = entry.id;
    if (hadOffer)
        emit skipChanged();
    if (!ref)
        co_return;
    QPointer<PlayerPageController> self(this);
    SkipLookup lookup = SkipLookup::withNewClient();
    const SkipSegments found = co_await lookup.find(ref->episode, ref->season, setup_.skipSource->tmdbId);
    if (!self || disposed_ || segmentsEntryId_ != entry.id)
        co_return;
    segments_ = found;
    segmentsLoaded_ = true;
    updateSkip();
}

// Runs on each position and duration event, so it signals only when the offer differs from the one
// shown.
void PlayerPageController::updateSkip()
{
    if (!alive() || !setup_.skipSource || live() || !switcher_)
        return;
    const EngineState state = switcher_->state();
    const std::optional<SkipAction> action =
        skipActionFor(state.duration, hasNextEpisode(), segmentsLoaded_, state.position, segments_);
    if (action == skipAction_)
        return;
    skipAction_ = action;
    emit skipChanged();
}

void PlayerPageController::skip()
{
    if (alive() && skipAction_)
        runSkip(*skipAction_);
}

void PlayerPageController::runSkip(const SkipAction& action)
{
    if (action.kind == SkipKind::Next) {
        startDetached(openNextEpisode());
        return;
    }
    if (!action.target)
        return;
    TimeSpan target = *action.target;
    const TimeSpan duration = switcher_->state().duration;
    // A mark beyond the end lands one second before it: with a length of 1500 s, a target of 1520
    // s becomes 1499 s. An unknown length leaves the target as it is.
    if (duration > TimeSpan::zero() && duration < target)
        target = duration - 1s;
    startDetached(switcher_->seek(target));
}

QString PlayerPageController::skipLabelKey(SkipKind kind)
{
    switch (kind) {
    case SkipKind::Recap:
        return QStringLiteral("skipRecap");
    case SkipKind::Intro:
        return QStringLiteral("skipIntro");
    case SkipKind::Next:
        return QStringLiteral("playNextEpisode");
    case SkipKind::Forward:
        return QStringLiteral("skipForward60");
    }
    return {};
}

QString PlayerPageController::skipLabelKey() const
{
    return skipAction_ ? skipLabelKey(skipAction_->kind) : QString();
}

QString PlayerPageController::skipKindName() const
{
    // "intro" when nothing is on offer.
    return skipKindText(skipAction_ ? skipAction_->kind : SkipKind::Intro).mid(9);
}

void PlayerPageController::toggleFit()
{
    if (!alive())
        return;
    fill_ = !fill_;
    // No view may be attached yet; attachVideo() then builds it with the new value of fill_.
    if (auto* view = qobject_cast<VideoView*>(video_.data()))
        view->setFit(fill_ ? PictureFit::Cover : PictureFit::Contain);
    emit stateChanged();
}

void PlayerPageController::setVolume(double level)
{
    if (!alive() || !switcher_)
        return;
    // The limited value is both kept and sent: 1.4 is kept as 1.0 and goes out as 100.
    rememberedVolume = std::clamp(level, 0.0, 1.0);
    emit stateChanged();
    startDetached(switcher_->setVolume(rememberedVolume * 100.0));
}

// Lifts the subtitles above the controls while those are visible: 216 from a width of 700 on, 240
// below it, and 24 when they are hidden.
QMarginsF PlayerPageController::subtitlePadding(bool controlsVisible, qreal screenWidth)
{
    const qreal bottom = !controlsVisible ? 24 : screenWidth >= 700 ? 216 : 240;
    return QMarginsF(24, 0, 24, bottom);
}

void PlayerPageController::setControlsVisible(bool visible, qreal screenWidth)
{
    // Stored even when the visibility stays the same, because attachVideo() may need the width
    // later.
    screenWidth_ = screenWidth;
    if (!alive() || visible == controlsVisible_)
        return;
    controlsVisible_ = visible;
    if (switcher_)
        switcher_->setSubtitlePadding(subtitlePadding(visible, screenWidth));
    emit stateChanged();
}

SubtitleStyle PlayerPageController::subtitleStyle(const QString& size)
{
    SubtitleStyle style;
    style.color = QColor(Qt::white);
    // The top byte is the alpha: black at 170 of 255, about two thirds opaque.
    style.backgroundColor = QColor::fromRgba(0xAA000000);
    style.outlineWidth = 0;
    style.fontWeight = 500;
    style.lineHeight = 1.3;
    style.fontPixelSize = size == u"small" ? 30 : size == u"large" ? 52 : 40;
    return style;
}

// Builds the video item and ties it to the container. Gives null before start(), after dispose()
// or when the engine supplies no view.
QQuickItem* PlayerPageController::attachVideo(QQuickItem* container)
{
    if (!alive() || !switcher_ || !container)
        return nullptr;
    const SubtitleStyle style = subtitleStyle(preferences_.subtitleSize);
    // A container that is not laid out yet has width 0; the last known width then decides the
    // subtitle padding.
    if (container->width() > 0)
        screenWidth_ = container->width();
    QQuickItem* view = switcher_->buildVideo(fill_ ? PictureFit::Cover : PictureFit::Contain,
                                             subtitlePadding(controlsVisible_, screenWidth_), style);
    if (!view)
        return nullptr;
    // Both parents are needed: the QObject parent owns the view, the item parent places it in the
    // scene.
    view->setParent(container);
    view->setParentItem(container);
    view->setSize(container->size());
    // With the view as context object, the connections end when it is destroyed, and the lambdas
    // cannot reach a deleted item.
    QObject::connect(container, &QQuickItem::widthChanged, view, [view, container]() { view->setWidth(container->width()); });
    QObject::connect(container, &QQuickItem::heightChanged, view, [view, container]() { view->setHeight(container->height()); });
    video_ = view;
    return view;
}

// A disposed page that had an engine counts twice at first, for the last save and for the engine's
// shutdown, until each has ended.
int PlayerPageController::disposalsRunning() { return runningDisposals; }

Route* PlayerPageController::push(Navigator* navigator, Setup setup)
{
    if (!navigator)
        return nullptr;
    auto* controller = new PlayerPageController(std::move(setup));
    Route* route = navigator->push(QUrl(QStringLiteral("qrc:/Nuvaro/PlayerPage.qml")),
                                   {{QStringLiteral("controller"), QVariant::fromValue(controller)}}, Route::Page);
    // No route took the controller over, so it has to be deleted here.
    if (!route) {
        delete controller;
        return nullptr;
    }
    // From here on the route owns the controller, and destroying the route disposes of the page.
    controller->setParent(route);
    return route;
}

void PlayerPageController::closePage(QQuickItem* item)
{
    if (Route* route = Route::of(item))
        route->close();
}

void PlayerPageController::dispose()
{
    if (disposed_)
        return;
    // Set first, so that callbacks and coroutines that wake up during or after the shutdown stop
    // at their checks. save() below still works, as it does not need a live page.
    disposed_ = true;
    clearRemoteControl();
    saveTimer_->stop();
    livePollTimer_->stop();
    window_.reset();
    retryTimer_->stop();
    errorTimer_->stop();
    for (Subscription& s : subscriptions_)
        s.cancel();
    if (switcher_) {
        // Reads the position at once, before the engine goes.
        counted(save());
        // Leaves a note of what the shared player shows; a later page for the same entry finds it
        // in loadPreferences() and skips the reopening.
        if (setup_.shared)
            setup_.shared->channelId = current_.id;
        if (borrowed_)
            counted(releaseEngine(switcher_));
        else
            counted(disposeEngine(switcher_));
    }
    // A page that was not started took no wake lock and gives none back.
    if (startCalled_) {
        if (setup_.wakeLock)
            setup_.wakeLock(false);
        else if (wakeLock_)
            wakeLock_->setHeld(false);
    }
}

}  // namespace nuvaro
