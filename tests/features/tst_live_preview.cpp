// The live page's two-step selection over a scripted preview holder, with its pauses on a fake
// clock: preview first, hand-over second, the slow path after a failed preview, and quick
// selections whose earlier start fails late.
#include "features/live/live_preview.h"

#include "base/clock.h"
#include "base/errors.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::live;

namespace {

// A coroutine waiting on a signal resumes from the event loop: let every step that is due run.
void settle()
{
    // One pass may not be enough, since a resumed coroutine can queue further events. The count is
    // a fixed bound, not a wait for a condition, so a longer chain of steps would need more
    // passes.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

LibraryChannel channel(const QString& id)
{
    LibraryChannel c;
    c.id = id;
    c.name = QStringLiteral("Channel ") + id;
    c.url = QStringLiteral("http://127.0.0.1:1/") + id;
    return c;
}

// Lets an open finish when the test says so, with success or failure.
class Gate : public QObject {
    Q_OBJECT
public:
    bool fail = false;
    bool done = false;
    void release(bool failing)
    {
        // Both flags are set before the signal: a waiting open reads fail once it resumes, and an
        // open that starts later sees done and does not wait for a signal that has already gone
        // by.
        fail = failing;
        done = true;
        emit released();
        settle();
    }
signals:
    void released();
};

// Without a gate an open runs to its end without suspending, so a test can check the result right
// after select().
class FakePort final : public PreviewPort {
public:
    std::optional<QString> id;
    bool playback = false;
    QStringList opened;
    int closes = 0;
    bool failOpens = false;
    // The gates are not owned, so each must outlive the opens waiting on it. For a gated id the
    // gate alone decides the outcome and failOpens is not looked at.
    QHash<QString, Gate*> gates;  // an open of this id waits for its gate

    void setChannelId(const QString& v) override { id = v; }
    std::optional<QString> channelId() const override { return id; }
    bool hasPlayback() const override { return playback; }
    std::shared_ptr<SharedPlayback> share(const QString& channelId) override
    {
        auto s = std::make_shared<SharedPlayback>();
        s->channelId = channelId;
        return s;
    }
    QCoro::Task<> open(LibraryChannel c) override
    {
        // Recorded before any wait or failure, so the list counts attempts, not successes.
        opened << c.id;
        if (Gate* gate = gates.value(c.id)) {
            if (!gate->done)
                co_await qCoro(gate, &Gate::released);
            if (gate->fail)
                throw CodedError(QStringLiteral("mpv_loading_failed"));
        } else if (failOpens) {
            throw CodedError(QStringLiteral("player_unavailable"));
        }
        // A failed open never gets here and leaves the flag as it was: when "a" fails after "b"
        // has opened, playback stays true.
        playback = true;
    }
    QCoro::Task<> close() override
    {
        ++closes;
        playback = false;
        // With the id cleared here, an id seen after a close must have been set again by a later
        // setChannelId().
        id.reset();
        co_return;
    }
};

// Pauses that end when the test moves the fake clock past them.
class FakeTimers : public QObject {
    Q_OBJECT
public:
    ManualClock clock{0};
    QList<int> requested;
    void advance(qint64 ms)
    {
        // The clock moves before the signal, because woken waits compare the new time with their
        // deadline.
        clock.advance(ms);
        emit advanced();
        settle();
    }
    QCoro::Task<> wait(int ms)
    {
        requested << ms;
        const qint64 until = clock.nowMs() + ms;
        // Every advance wakes every wait, including those not yet due, hence the loop. A 700 ms
        // wait begun at 0 wakes at 699, waits again, and ends at 700.
        while (clock.nowMs() < until)
            co_await qCoro(this, &FakeTimers::advanced);
    }
signals:
    void advanced();
};

// The arguments of one call to the play callback. A null shared means no running playback was
// handed over.
struct PlayCall {
    QString channelId;
    std::optional<QRectF> from;
    std::shared_ptr<SharedPlayback> shared;
};

}  // namespace

class TestLivePreview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstSelectPreviewsSecondHandsOver();
    void returnFromThePlayerMovesThePreviewChannel_data();
    void returnFromThePlayerMovesThePreviewChannel();
    void failedPreviewTakesTheSlowPath();
    void lateFailureOfAnEarlierStartIsIgnored();
    void failureOfTheLatestStartCounts();
    void nothingAfterDisposal();

private:
    std::unique_ptr<FakePort> port_;
    std::unique_ptr<FakeTimers> timers_;
    std::unique_ptr<LivePreviewController> preview_;
    QList<PlayCall> plays_;
    std::unique_ptr<Gate> playerClosed_;  // the player page closes when released
};

void TestLivePreview::init()
{
    port_ = std::make_unique<FakePort>();
    timers_ = std::make_unique<FakeTimers>();
    plays_.clear();
    playerClosed_ = std::make_unique<Gate>();
    // The callback records its call first and then stays suspended until playerClosed_ is
    // released, so a test can act while the player page is still open. After the release, further
    // calls return at once.
    preview_ = std::make_unique<LivePreviewController>(
        *port_, [this](LibraryChannel c, std::optional<QRectF> from, std::shared_ptr<SharedPlayback> shared) -> QCoro::Task<> {
            plays_.append({c.id, from, shared});
            Gate* closed = playerClosed_.get();
            if (!closed->done)
                co_await qCoro(closed, &Gate::released);
        });
    FakeTimers* timers = timers_.get();
    preview_->setDelay([timers](int ms) { return timers->wait(ms); });
    // Only these ids count as listed when the player comes back with a different channel.
    preview_->setChannels({channel("a"), channel("b"), channel("c")});
    preview_->setPreviewRect(QRectF(16, 12, 280, 157.5));
}

void TestLivePreview::cleanup()
{
    // The controller goes first because it was given a reference to the port.
    preview_.reset();
    port_.reset();
}

void TestLivePreview::firstSelectPreviewsSecondHandsOver()
{
    preview_->select(channel("a"));
    QCOMPARE(port_->opened, QStringList{"a"});
    QCOMPARE(port_->id, std::optional<QString>("a"));
    QCOMPARE(preview_->previewChannel()->id, QStringLiteral("a"));
    QVERIFY(!preview_->previewFailed());
    QVERIFY(plays_.isEmpty());

    preview_->select(channel("a"));
    QCOMPARE(plays_.size(), 1);
    QVERIFY(plays_[0].shared);
    QCOMPARE(plays_[0].shared->channelId, QStringLiteral("a"));
    QCOMPARE(plays_[0].from, std::optional<QRectF>(QRectF(16, 12, 280, 157.5)));
    QCOMPARE(port_->opened, QStringList{"a"});  // no second open
    // The port must stay open here, since the player page takes over its running playback.
    QCOMPARE(port_->closes, 0);

    // Another channel opens on the same player without waiting.
    preview_->select(channel("b"));
    // playerClosed_ has not been released, so this select arrives while the earlier play call is
    // still pending.
    QCOMPARE(port_->opened, (QStringList{"a", "b"}));
    QCOMPARE(preview_->previewChannel()->id, QStringLiteral("b"));
}

void TestLivePreview::returnFromThePlayerMovesThePreviewChannel_data()
{
    QTest::addColumn<QString>("endedOn");
    QTest::addColumn<QString>("preview");
    QTest::newRow("zapped to a listed channel") << "c" << "c";
    QTest::newRow("zapped to one not in the list") << "zz" << "a";
    QTest::newRow("same channel") << "a" << "a";
}

void TestLivePreview::returnFromThePlayerMovesThePreviewChannel()
{
    QFETCH(QString, endedOn);
    preview_->select(channel("a"));
    preview_->select(channel("a"));
    QCOMPARE(plays_.size(), 1);
    // plays_ holds a shared pointer to the object the callback received, so the write reaches
    // every other holder of it.
    plays_[0].shared->channelId = endedOn;  // what the player page writes back
    playerClosed_->release(false);
    QTEST(preview_->previewChannel()->id, "preview");
    // The preview channel changes without a second open, even when it moves from "a" to "c".
    QCOMPARE(port_->opened, QStringList{"a"});
}

void TestLivePreview::failedPreviewTakesTheSlowPath()
{
    port_->failOpens = true;
    preview_->select(channel("a"));
    QVERIFY(preview_->previewFailed());
    QCOMPARE(preview_->previewChannel()->id, QStringLiteral("a"));

    // Cleared so that the reopening after the player closes can succeed.
    port_->failOpens = false;
    preview_->select(channel("a"));
    // The close is counted before the clock has moved, so it comes ahead of the 700 ms pause.
    QCOMPARE(port_->closes, 1);
    QCOMPARE(timers_->requested, QList<int>{700});
    timers_->advance(699);
    QVERIFY(plays_.isEmpty());
    timers_->advance(1);
    QCOMPARE(plays_.size(), 1);
    QVERIFY(!plays_[0].shared);  // the player page opens its own player
    QCOMPARE(plays_[0].channelId, QStringLiteral("a"));

    playerClosed_->release(false);
    QCOMPARE(timers_->requested, (QList<int>{700, 500}));
    // The second pause starts at 700 and is due at 1200: this step reaches 1199, the next one
    // 1200.
    timers_->advance(499);
    QCOMPARE(port_->opened, QStringList{"a"});
    timers_->advance(1);
    QCOMPARE(port_->opened, (QStringList{"a", "a"}));
    QVERIFY(!preview_->previewFailed());
    QCOMPARE(port_->id, std::optional<QString>("a"));
}

void TestLivePreview::lateFailureOfAnEarlierStartIsIgnored()
{
    Gate slowA;
    port_->gates.insert(QStringLiteral("a"), &slowA);
    preview_->select(channel("a"));
    preview_->select(channel("b"));  // opens at once
    QCOMPARE(preview_->previewChannel()->id, QStringLiteral("b"));
    QVERIFY(!preview_->previewFailed());

    slowA.release(true);  // the first open fails after the second succeeded
    QVERIFY(!preview_->previewFailed());
    // So the second Select on the playing channel still hands the player over.
    preview_->select(channel("b"));
    QCOMPARE(plays_.size(), 1);
    QVERIFY(plays_[0].shared);
}

void TestLivePreview::failureOfTheLatestStartCounts()
{
    Gate slowB;
    port_->gates.insert(QStringLiteral("b"), &slowB);
    preview_->select(channel("a"));
    preview_->select(channel("b"));
    // "a" opened at once and left the port playing, yet the failure of "b" counts because it was
    // selected last.
    slowB.release(true);
    QVERIFY(preview_->previewFailed());
}

void TestLivePreview::nothingAfterDisposal()
{
    port_->failOpens = true;
    preview_->select(channel("a"));
    // Cleared so that the empty play list below comes from the disposal and not from another
    // failing open.
    port_->failOpens = false;
    preview_->select(channel("a"));  // waits 700 ms
    preview_->dispose();
    // The pause itself still runs out here, so the waiting select gets its chance to resume after
    // the disposal.
    timers_->advance(700);
    QVERIFY(plays_.isEmpty());
}

// Provides the QCoreApplication whose events settle() processes, without needing a display.
QTEST_GUILESS_MAIN(TestLivePreview)
#include "tst_live_preview.moc"
