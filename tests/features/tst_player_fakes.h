#pragma once
// Stand-ins for the player page's tests: an engine that records what it is asked and plays
// what the test tells it, timers that run on a hand-moved clock, and a store that records the
// progress writes it passes on to the real library.

#include "base/clock.h"
#include "base/errors.h"
#include "features/player/page_timer.h"
#include "features/player/player_store.h"
#include "playback/playback_engine.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QMap>
#include <QPromise>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace nuvaro::test {

// Timers that fire only when advance() moves the clock past their time.
class ManualTimers {
public:
    explicit ManualTimers(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    struct Slot {
        bool active = false;
        bool repeating = false;
        qint64 interval = 0;
        qint64 due = 0;
        quint64 order = 0;
        std::function<void()> fire;
    };

    class Timer final : public PageTimer {
    public:
        Timer(ManualTimers& owner, std::shared_ptr<Slot> slot) : owner_(owner), slot_(std::move(slot)) {}
        ~Timer() override { slot_->active = false; }
        void start(qint64 intervalMs, bool repeating, std::function<void()> fire) override
        {
            *slot_ = Slot{true, repeating, intervalMs, owner_.clock_->monotonicMs() + intervalMs, ++owner_.order_,
                          std::move(fire)};
        }
        void stop() override
        {
            slot_->active = false;
            slot_->fire = nullptr;
        }
        bool isActive() const override { return slot_->active; }

    private:
        ManualTimers& owner_;
        std::shared_ptr<Slot> slot_;
    };

    PageTimerFactory factory()
    {
        return [this]() {
            auto slot = std::make_shared<Slot>();
            slots_.push_back(slot);
            return std::make_unique<Timer>(*this, slot);
        };
    }

    // Moves the clock by ms, firing every timer that falls due on the way, in time order, and
    // letting the event loop run after each.
    void advance(qint64 ms)
    {
        const qint64 end = clock_->monotonicMs() + ms;
        for (;;) {
            std::shared_ptr<Slot> next;
            for (const auto& s : slots_)
                if (s->active && s->due <= end &&
                    (!next || s->due < next->due || (s->due == next->due && s->order < next->order)))
                    next = s;
            if (!next)
                break;
            clock_->advance(next->due - clock_->monotonicMs());
            std::function<void()> fire = next->fire;
            if (next->repeating)
                next->due += next->interval;
            else
                next->active = false;
            if (fire)
                fire();
            settle();
        }
        clock_->advance(end - clock_->monotonicMs());
        settle();
    }

    // The pending one-shot delays, in ms from now (for the retry schedule).
    std::vector<qint64> pendingOnce() const
    {
        std::vector<qint64> out;
        for (const auto& s : slots_)
            if (s->active && !s->repeating)
                out.push_back(s->due - clock_->monotonicMs());
        std::sort(out.begin(), out.end());
        return out;
    }
    int activeCount() const
    {
        return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->active; }));
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::vector<std::shared_ptr<Slot>> slots_;
    quint64 order_ = 0;
};

// An engine that plays what the test says. Like libmpv, open only issues the load and reports
// playing at once; the stream's playback (play(), moveTo()) or its failure (fail()) comes later.
class FakeEngine final : public PlaybackEngine {
public:
    EngineState current;
    bool timeshift = true;
    std::optional<LiveWindow> window;
    int failOpens = 0;             // the next this many opens throw (an address refused at once)
    bool deadStreams = false;      // every stream opened fails a moment after its open
    bool holdOpens = false;        // opens wait until release()
    QStringList calls;             // every call, in order
    int callsAfterDispose = 0;
    bool disposed = false;

    BroadcastController<bool> playing;
    BroadcastController<bool> buffering;
    BroadcastController<TimeSpan> position;
    BroadcastController<TimeSpan> duration;
    BroadcastController<TrackLists> tracks;
    BroadcastController<QString> error;

    struct Opened {
        QString url;
        HttpHeaders headers;
        std::optional<TimeSpan> start;
    };
    std::vector<Opened> opens;
    std::vector<TimeSpan> seeks;

    // Lets the held opens complete.
    void releaseOpens()
    {
        holdOpens = false;
        auto gates = std::move(gates_);
        gates_.clear();
        for (auto& g : gates)
            g->finish();
    }
    int heldOpens() const { return int(gates_.size()); }

    // The engine reports playing from a position of a stream of a length.
    void play(TimeSpan at, TimeSpan length)
    {
        current.position = at;
        current.duration = length;
        current.playing = true;
        duration.add(length);
        position.add(at);
        playing.add(true);
    }
    void moveTo(TimeSpan at)
    {
        current.position = at;
        position.add(at);
    }
    void fail(const QString& text)
    {
        current.playing = false;
        playing.add(false);
        error.add(text);
    }

    QCoro::Task<> play() override
    {
        note(QStringLiteral("play"));
        co_return;
    }
    QCoro::Task<> pause() override
    {
        note(QStringLiteral("pause"));
        co_return;
    }
    QCoro::Task<> playOrPause() override
    {
        note(QStringLiteral("playOrPause"));
        co_return;
    }
    QCoro::Task<> stop() override
    {
        note(QStringLiteral("stop"));
        co_return;
    }
    EngineState state() const override { return current; }
    EngineStreams stream() const override
    {
        return EngineStreams{playing.stream(),  buffering.stream(), position.stream(),
                             duration.stream(), tracks.stream(),    error.stream()};
    }
    QCoro::Task<> seek(TimeSpan at) override
    {
        note(QStringLiteral("seek %1").arg(at.count() / 1000));
        seeks.push_back(at);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        note(QStringLiteral("volume %1").arg(volume));
        co_return;
    }
    // Notes "audio <id>" and makes the track the one in use.
    QCoro::Task<> setAudioTrack(TrackInfo track) override
    {
        note(QStringLiteral("audio ") + track.id);
        current.track.audio = track;
        co_return;
    }
    // Notes "subtitle <id>" and makes the track the one in use.
    QCoro::Task<> setSubtitleTrack(TrackInfo track) override
    {
        note(QStringLiteral("subtitle ") + track.id);
        current.track.subtitle = track;
        co_return;
    }
    QQuickItem* buildVideo(PictureFit, QMarginsF, SubtitleStyle) override { return nullptr; }
    void setSubtitlePadding(QMarginsF padding) override
    {
        note(QStringLiteral("padding %1").arg(padding.bottom()));
    }
    bool supportsTimeshift() const override { return timeshift; }
    QCoro::Task<> prepareLive(bool isLive, QString) override
    {
        note(QStringLiteral("prepareLive %1").arg(isLive));
        co_return;
    }
    QCoro::Task<std::optional<LiveWindow>> liveWindow() override
    {
        note(QStringLiteral("liveWindow"));
        co_return window;
    }
    QCoro::Task<> setCacheSize(int forwardMiB, int backMiB) override
    {
        note(QStringLiteral("cache %1 %2").arg(forwardMiB).arg(backMiB));
        co_return;
    }
    QCoro::Task<> dispose() override
    {
        note(QStringLiteral("dispose"));
        disposed = true;
        co_return;
    }
    // Notes "video <id>" and makes the track the one in use.
    QCoro::Task<> setVideoTrack(TrackInfo track) override
    {
        note(QStringLiteral("video ") + track.id);
        current.track.video = track;
        co_return;
    }
    QCoro::Task<> open(QString address, HttpHeaders headers, std::optional<TimeSpan> start) override
    {
        note(QStringLiteral("open %1").arg(address));
        opens.push_back({address, headers, start});
        if (holdOpens) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            gates_.push_back(gate);
            QFuture<void> done = gate->future();
            co_await done;
        }
        if (failOpens > 0) {
            --failOpens;
            throw CodedError(QStringLiteral("open_failed"));
        }
        if (!current.playing) {
            current.playing = true;
            playing.add(true);
        }
        if (deadStreams) {
            // As libmpv reports a stream that cannot be had: the end of the file, then its error.
            QMetaObject::invokeMethod(
                &life_, [this]() { fail(QStringLiteral("Failed to open")); }, Qt::QueuedConnection);
        }
    }

private:
    void note(const QString& call)
    {
        if (disposed)
            ++callsAfterDispose;
        calls << call;
    }
    std::vector<std::shared_ptr<QPromise<void>>> gates_;
    QObject life_;  // calls queued by the engine are dropped with it
};

// Passes everything on to the inner store (the real library) and records the progress writes.
class RecordingStore final : public PlayerStore {
public:
    explicit RecordingStore(PlayerStore& inner) : inner_(inner) {}

    struct Write {
        QString id;
        qint64 positionMs;
    };
    std::vector<Write> writes;
    bool failProgress = false;

    QCoro::Task<std::optional<QString>> preference(QString key) override { return inner_.preference(std::move(key)); }
    QCoro::Task<> setPreference(QString key, QString value) override
    {
        return inner_.setPreference(std::move(key), std::move(value));
    }
    QCoro::Task<> progress(QString id, qint64 positionMs, std::optional<QString> seriesId, QString sourceId) override
    {
        writes.push_back({id, positionMs});
        if (failProgress)
            throw CodedError(QStringLiteral("progress_failed"));
        auto task = inner_.progress(std::move(id), positionMs, std::move(seriesId), std::move(sourceId));
        co_await task;
    }

private:
    PlayerStore& inner_;
};

}  // namespace nuvaro::test
