/*
 * Runs the device's link to the cloud account: restoring or pairing it, refreshing the assigned
 * playlists, syncing favourites and progress, and carrying out remote commands. The QObject facade
 * forwards to a shared Core, whose coroutines can outlive the facade. Work started under a link
 * remembers the generation number and tests it again after suspending, so cancelling, unlinking,
 * revocation or disposal turns late results away. A refresh passes from its turn in a chain
 * through failure handling to the import steps, then starts a data sync. Link state, pollers and
 * the periodic timer change together, and listeners hear of it through one notification.
 */
#include "cloud/cloud_controller.h"

#include "base/async.h"
#include "base/clock.h"
#include "cloud/background.h"
#include "cloud/branding.h"
#include "cloud/command_poller.h"
#include "cloud/device_link.h"
#include "cloud/message_board.h"
#include "cloud/message_poller.h"
#include "cloud/remote_control.h"
#include "cloud/serial_chain.h"
#include "cloud/sync_engine.h"
#include "data/keychain_store.h"
#include "data/library_store.h"
#include "data/refresh_policy.h"

#include <QRegularExpression>

#include <atomic>

namespace nuvaro {

namespace {

const QString kRefresh = QStringLiteral("refresh");
const QString kOpenItem = QStringLiteral("open_item");

// hasMatch() is also true for a match inside a longer text, so the whole-text guarantee comes from
// the \A and \z anchors in the form passed in, not from this function.
bool matchesWhole(const QRegularExpression& form, const QString& text) { return form.match(text).hasMatch(); }

bool isUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return matchesWhole(form, text);
}

bool isItemRef(const QString& text)
{
    // One to 200 characters from a fixed ASCII set. \z rather than $ matters: $ would also match
    // before a final newline, so "abc\n" would pass.
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9_.~-]{1,200}\\z"));
    return matchesWhole(form, text);
}

// True when the payload has no key outside the allowed list; missing keys are not noticed, so
// callers test for required ones themselves. A null payload counts as having no keys, while an
// array, string or number is refused.
bool keysAmong(const Json& payload, std::initializer_list<std::string_view> allowed)
{
    if (!payload.is_object())
        return payload.is_null();
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), std::string_view(it.key())) == allowed.end())
            return false;
    }
    return true;
}

// Rethrows a stored failure to sort it by type. The pointer must hold an exception and isCloud
// must not be null. A failure of another type gives an empty code, which matches none of the codes
// the callers compare with.
QString failureCode(const std::exception_ptr& failure, bool* isCloud)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudException& e) {
        *isCloud = true;
        return e.code();
    } catch (...) {
        *isCloud = false;
        return QString();
    }
}

}  // namespace

// Holds the state and the coroutines behind the facade. It must be owned by a shared_ptr: running
// operations keep it alive through shared_from_this(), while long waits hold weak pointers so that
// they do not.
class CloudController::Core : public std::enable_shared_from_this<Core> {
public:
    // What a still-current test reads. The importer asks such tests from its own threads too.
    struct Flags {
        // These live in their own shared block so that a test can hold them without holding Core:
        // it stays valid after Core is gone and does not prolong its life. They are atomic because
        // tests are asked from several threads.
        std::atomic<bool> disposed{false};
        std::atomic<quint64> generation{0};
        std::atomic<int> phase{int(Phase::Unlinked)};
    };
    using Test = std::function<bool()>;

    // What a finished refresh hands back. The configuration goes along with the result because a
    // command must look up the service's own spelling of a playlist id. No Outcome means the
    // refresh failed, was overtaken or met another device's configuration.
    struct Outcome {
        DeviceConfig config;
        SyncResult result;
    };

    Core(std::shared_ptr<CloudClient> client, Reload reload, OpenRemote open, QString platform, LibraryStore& store,
         Services services)
        : client_(std::move(client)), reload_(std::move(reload)), open_(std::move(open)),
          platform_(std::move(platform)), store_(store), flags_(std::make_shared<Flags>())
    {
        // Services left empty fall back to the platform's or the process-wide ones. The keychain,
        // board and branding are kept as plain pointers, and the store as a reference, so they
        // must outlive Core and its running coroutines.
        keychain_ = services.keychain ? services.keychain : &KeychainStore::platform();
        clock_ = services.clock ? std::move(services.clock) : Clock::system();
        delay_ = services.delay ? std::move(services.delay) : Delay([](qint64 ms) { return nuvaro::delay(ms); });
        board_ = services.board ? services.board : &deviceMessageBoard();
        branding_ = services.branding ? services.branding : &BrandingState::current();
    }

    // Set by the facade with a plain pointer to itself. dispose() clears it, since a coroutine
    // that still holds Core may finish after the facade is destroyed.
    std::function<void()> notify_;

    // --- state read by the facade
    Phase phase() const { return Phase(flags_->phase.load()); }
    std::optional<PairingStart> pairing_;
    std::optional<QString> code_;
    // Counts the asks for a pairing code; a cancel counts too, so that a code that arrives after
    // the user gave up (or after a newer ask) is not shown.
    quint64 pairingAsks_ = 0;
    bool busy_ = false;
    std::optional<SyncResult> lastResult_;
    std::optional<SyncProgress> progress_;
    QList<PlaylistFailure> failures_;
    bool disposed() const { return flags_->disposed.load(); }

    // --- operations
    QCoro::Task<> start();
    QCoro::Task<> beginPairing(QString deviceName);
    void cancelPairing();
    QCoro::Task<> sync();
    QCoro::Task<> syncData();
    QCoro::Task<> onForeground();
    QCoro::Task<> unlink();
    QCoro::Task<bool> handleCommand(RemoteCommand command);
    void dispose();

private:
    void changed()
    {
        if (!disposed() && notify_)
            notify_();
    }
    qint64 now() const { return clock_->nowMs(); }
    quint64 generation() const { return flags_->generation.load(); }
    // Invalidates the still-current tests that were handed out with an earlier number, and returns
    // the new number for work that starts now.
    quint64 advanceGeneration() { return ++flags_->generation; }
    void setPhase(Phase phase) { flags_->phase.store(int(phase)); }
    // Leaves the phase out, unlike currentTest(), so that it also serves the pairing wait, which
    // runs while the phase is Pairing, and start(), which runs before there is a link.
    bool still(quint64 generation) const { return !disposed() && flags_->generation.load() == generation; }
    DeviceLink links() const { return DeviceLink(*keychain_); }

    // Not disposed, the generation unchanged, linked, and the command's test when there is one.
    Test currentTest(quint64 generation, Test commandTest = nullptr) const
    {
        // The lambda copies the flags pointer instead of capturing this, so it can be asked from
        // another thread or after Core is gone.
        std::shared_ptr<Flags> flags = flags_;
        return [flags, generation, commandTest]() {
            return !flags->disposed.load() && flags->generation.load() == generation &&
                   flags->phase.load() == int(Phase::Linked) && (!commandTest || commandTest());
        };
    }

    void giveUp(const QString& code);
    void startPollers(const QString& token);
    void stopPollers();
    void startTimer();
    // Does not wake the sleeping loop: the loop finds its ticket outdated when its present wait
    // ends, and then leaves without syncing.
    void cancelTimer() { ++timerTicket_; }
    QCoro::Task<> revoked();
    void forbidden();

    // A refresh has three layers: refresh() waits for its turn, refreshNow() sets the busy state
    // and turns failures into codes, and refreshSteps() does the work and may throw.
    QCoro::Task<std::optional<Outcome>> refresh(quint64 generation, Test commandTest, std::optional<QString> target);
    QCoro::Task<std::optional<Outcome>> refreshNow(Test current, std::optional<QString> target);
    QCoro::Task<std::optional<Outcome>> refreshSteps(Test current, StoredLink link, std::optional<QString> target);
    QCoro::Task<bool> boundedCommand(RemoteCommand command, quint64 generation);
    QCoro::Task<bool> handleNow(RemoteCommand command, quint64 generation, Test test);
    QCoro::Task<std::optional<LibraryChannel>> firstEntry(ChannelQuery query);

    // The functions taking a weak pointer are static so that their coroutine frames hold no
    // reference to Core of their own; they lock it for the steps that need it.
    static QCoro::Task<> waitForClaim(std::weak_ptr<Core> weak, PairingStart pairing, quint64 generation);
    static QCoro::Task<> timerLoop(std::weak_ptr<Core> weak, quint64 ticket, Delay delay);
    static QCoro::Task<bool> handleVia(std::weak_ptr<Core> weak, RemoteCommand command);

    std::shared_ptr<CloudClient> client_;
    Reload reload_;
    OpenRemote open_;
    QString platform_;
    LibraryStore& store_;
    KeychainStore* keychain_ = nullptr;
    std::shared_ptr<Clock> clock_;
    Delay delay_;
    MessageBoard* board_ = nullptr;
    BrandingState* branding_ = nullptr;

    std::shared_ptr<Flags> flags_;
    quint64 timerTicket_ = 0;  // the periodic sync runs while its ticket is the latest
    // Written when a refresh really begins, whether or not it later succeeds; none until the first
    // one. onForeground() reads it to avoid refreshing again too soon.
    std::optional<qint64> lastRefreshStartMs_;
    bool foregroundCheck_ = false;
    std::unique_ptr<CommandPoller> commandPoller_;
    std::unique_ptr<MessagePoller> messagePoller_;
    // Two separate chains are needed: a command holds its turn in commandChain_ while it waits for
    // one in refreshChain_. With a single chain it would wait for itself.
    SerialChain refreshChain_;
    SerialChain commandChain_;
};

// --- link state -----------------------------------------------------------------------------

QCoro::Task<> CloudController::Core::start()
{
    // Keeps Core alive across the suspensions below, even if the facade drops its own reference
    // meanwhile. The other member coroutines do the same.
    auto self = shared_from_this();
    const quint64 generation = this->generation();
    auto loading = links().load();
    const std::optional<StoredLink> link = co_await std::move(loading);
    // If a pairing was opened or Core disposed of while the link was loading, the generation has
    // moved on and the stored link is not taken up.
    if (!link || !still(generation))
        co_return;
    // The phase must be Linked before sync() is called, because currentTest() fails in the other
    // phases and the refresh would end without doing anything.
    setPhase(Phase::Linked);
    changed();
    startPollers(link->deviceToken);
    auto asking = RefreshPolicy::due(store_, now());
    const bool due = co_await std::move(asking);
    if (due)
        co_await sync();
}

QCoro::Task<> CloudController::Core::beginPairing(QString deviceName)
{
    auto self = shared_from_this();
    if (phase() != Phase::Unlinked || disposed())
        co_return;
    code_.reset();
    // Example: this ask gets number 1 and the user cancels, which makes the counter 2. When the
    // reply arrives, 1 no longer equals 2 and it is dropped, whether it brought a code or an
    // error.
    const quint64 ask = ++pairingAsks_;
    PairingStart started;
    try {
        auto beginning = client_->beginPairing(deviceName, platform_);
        started = co_await std::move(beginning);
    } catch (const CloudException& e) {
        if (disposed() || ask != pairingAsks_)
            co_return;
        code_ = e.code();
        changed();
        co_return;
    }
    // Another pairing, a cancel, a restored link or the disposal came first: this one is not shown.
    if (disposed() || phase() != Phase::Unlinked || ask != pairingAsks_)
        co_return;
    pairing_ = started;
    setPhase(Phase::Pairing);
    changed();
    // The wait gets a generation of its own. Advancing it later, as cancelPairing() does, is what
    // ends the loop; it also keeps a start() that is still loading from restoring a link over this
    // pairing.
    const quint64 generation = advanceGeneration();
    runInBackground(waitForClaim(weak_from_this(), started, generation), "pairing");
}

// Asks at a fixed pause whether the code has been claimed, until it is paired, expires, is refused
// or is overtaken. Expiry is checked before each pause, so a poll may still go out shortly after
// it.
QCoro::Task<> CloudController::Core::waitForClaim(std::weak_ptr<Core> weak, PairingStart pairing, quint64 generation)
{
    try {
        for (;;) {
            // The delay function is copied out and the strong reference released at the end of
            // this block, so that Core can be destroyed while the loop sleeps.
            Delay delay;
            {
                const std::shared_ptr<Core> core = weak.lock();
                if (!core || !core->still(generation))
                    co_return;
                if (core->now() >= pairing.expiry.toMSecsSinceEpoch()) {
                    core->giveUp(QStringLiteral("expired"));
                    co_return;
                }
                delay = core->delay_;
            }
            auto waiting = delay(kPairingPollMs);
            co_await std::move(waiting);

            const std::shared_ptr<Core> core = weak.lock();
            if (!core || !core->still(generation))
                co_return;
            std::optional<PairingResult> result;
            // Stays empty unless the poll fails with a CloudException; other exceptions go to the
            // outer handler, which gives the pairing up.
            QString code;
            try {
                auto polling = core->client_->pollPairing(pairing);
                result = co_await std::move(polling);
            } catch (const CloudException& e) {
                code = e.code();
            }
            if (!core->still(generation))
                co_return;
            if (!result) {
                // The service no longer knowing the pairing is shown to the user in the same way
                // as the local expiry.
                if (code == QLatin1String("invalid_pairing")) {
                    core->giveUp(QStringLiteral("expired"));
                    co_return;
                }
                // Passing troubles do not end the pairing: the loop goes round again, and the
                // expiry check at its top bounds the retries. Any other code ends it and is shown
                // as it came.
                if (code == QLatin1String("network") || code == QLatin1String("unavailable") ||
                    code == QLatin1String("rate_limited"))
                    continue;
                core->giveUp(code);
                co_return;
            }
            if (result->status == PairingStatus::Pending)
                continue;

            // The link is stored before the phase changes, because refreshes and data syncs read
            // it back from the store instead of using this result.
            auto saving = core->links().save(result->deviceId, result->deviceToken);
            co_await std::move(saving);
            if (!core->still(generation))
                co_return;
            core->pairing_.reset();
            core->setPhase(Phase::Linked);
            core->code_.reset();
            core->changed();
            core->startPollers(result->deviceToken);
            co_await core->sync();
            co_return;
        }
    } catch (...) {
        // Whatever failed inside the wait (the protected store refusing the new link, say), the
        // pairing must not stay open for ever: it is given up as unavailable.
        const std::exception_ptr failure = std::current_exception();
        logUnobservedFailure("pairing", failure);
        // The phase test matters because sync() above runs inside the same try: if it throws, the
        // device is already Linked and must not be sent back to Unlinked.
        if (const std::shared_ptr<Core> core = weak.lock();
            core && core->still(generation) && core->phase() == Phase::Pairing)
            core->giveUp(QStringLiteral("unavailable"));
    }
}

// Ends a pairing with a reason for the user. The generation is left alone because the wait loop,
// the one caller, returns or ends right after the call.
void CloudController::Core::giveUp(const QString& code)
{
    pairing_.reset();
    lastResult_.reset();
    progress_.reset();
    failures_.clear();
    setPhase(Phase::Unlinked);
    code_ = code;
    changed();
}

void CloudController::Core::cancelPairing()
{
    ++pairingAsks_;  // a code still being asked for is dropped when it comes
    // In the other phases the counter above is all there is to change: before the code has arrived
    // the phase is still Unlinked, and an existing link must not be touched.
    if (phase() != Phase::Pairing)
        return;
    advanceGeneration();
    pairing_.reset();
    lastResult_.reset();
    progress_.reset();
    failures_.clear();
    setPhase(Phase::Unlinked);
    changed();
}

void CloudController::Core::startPollers(const QString& token)
{
    // Starting again replaces what ran before, so two pollers of one kind never run side by side
    // under this Core.
    stopPollers();
    // The callbacks capture a weak pointer: Core owns the poller, so a strong one would form a
    // cycle and neither would be freed.
    const std::weak_ptr<Core> weak = weak_from_this();
    commandPoller_ = std::make_unique<CommandPoller>(
        client_, token, [weak](RemoteCommand command) { return handleVia(weak, std::move(command)); },
        [weak]() {
            if (const auto core = weak.lock())
                runInBackground(core->revoked(), "revocation");
        },
        [weak]() {
            if (const auto core = weak.lock())
                core->forbidden();
        },
        CommandPoller::kPauseMs, delay_);
    runInBackground(commandPoller_->run(), "command poll");
    messagePoller_ = std::make_unique<MessagePoller>(messageCalls(client_), token, *board_, delay_);
    runInBackground(messagePoller_->run(), "message poll");
    startTimer();
}

// Leaves the periodic timer running. Callers that end the link call cancelTimer() as well, while
// startPollers() replaces the timer with a new ticket.
void CloudController::Core::stopPollers()
{
    if (commandPoller_)
        commandPoller_->stop();
    if (messagePoller_)
        messagePoller_->stop();
    commandPoller_.reset();
    messagePoller_.reset();
}

void CloudController::Core::startTimer()
{
    // Taking a new ticket also retires a loop that is still sleeping. With ticket 3 asleep, this
    // one gets 4, and the old loop leaves when it wakes.
    const quint64 ticket = ++timerTicket_;
    runInBackground(timerLoop(weak_from_this(), ticket, delay_), "data sync timer");
}

QCoro::Task<> CloudController::Core::timerLoop(std::weak_ptr<Core> weak, quint64 ticket, Delay delay)
{
    for (;;) {
        // The wait comes first, so the first periodic pass runs one full interval after the start;
        // the refresh that follows linking starts its own pass.
        auto waiting = delay(kDataSyncMs);
        co_await std::move(waiting);
        const std::shared_ptr<Core> core = weak.lock();
        if (!core || core->disposed() || core->timerTicket_ != ticket)
            co_return;
        // Not awaited, so a slow pass does not push back the next tick, and a failing one does not
        // end the loop.
        runInBackground(core->syncData(), "data sync");
    }
}

// Ends the link because the service refused the token. Unlike unlink(), it leaves the branding in
// place and sets a code telling the user why.
QCoro::Task<> CloudController::Core::revoked()
{
    auto self = shared_from_this();
    // The timer, the generation and the pollers are dealt with before the first suspension, so
    // work in progress fails its next test instead of writing into the stores being cleared.
    cancelTimer();
    advanceGeneration();
    if (commandPoller_)
        commandPoller_->stop();
    if (messagePoller_)
        messagePoller_->stop();
    auto clearing = links().clear();
    co_await std::move(clearing);
    auto forgetting = store_.clearSyncState();
    co_await std::move(forgetting);
    commandPoller_.reset();
    messagePoller_.reset();
    // The phase stays Linked until both stores are cleared. beginPairing() refuses to run until
    // then, so a new link cannot be saved and then wiped by this clearing.
    setPhase(Phase::Unlinked);
    lastResult_.reset();
    progress_.reset();
    failures_.clear();
    code_ = QStringLiteral("revoked");
    changed();
}

// Cuts off the work in progress but keeps the link, the phase and the timer. A later sync() takes
// the new generation and may run; when it succeeds, the code is cleared.
void CloudController::Core::forbidden()
{
    advanceGeneration();
    code_ = QStringLiteral("forbidden");
    changed();
}

// Ends the link at the user's wish: besides the link and the sync state it removes the account's
// branding, and it leaves no code behind. As in a revocation, the phase changes after the
// clearing.
QCoro::Task<> CloudController::Core::unlink()
{
    auto self = shared_from_this();
    stopPollers();
    cancelTimer();
    advanceGeneration();
    auto clearing = links().clear();
    co_await std::move(clearing);
    auto forgetting = store_.clearSyncState();
    co_await std::move(forgetting);
    auto unbranding = branding_->set(std::nullopt, store_);
    co_await std::move(unbranding);
    pairing_.reset();
    lastResult_.reset();
    progress_.reset();
    failures_.clear();
    setPhase(Phase::Unlinked);
    code_.reset();
    changed();
}

void CloudController::Core::dispose()
{
    if (disposed())
        return;
    // Set before the pollers are stopped, so that whatever stopping them sets off already sees
    // Core as disposed and sends no notification.
    flags_->disposed.store(true);
    advanceGeneration();
    stopPollers();
    cancelTimer();
    notify_ = nullptr;
}

// --- configuration refresh -------------------------------------------------------------------

QCoro::Task<> CloudController::Core::sync()
{
    auto self = shared_from_this();
    auto refreshing = refresh(generation(), nullptr, std::nullopt);
    co_await std::move(refreshing);
}

QCoro::Task<std::optional<CloudController::Core::Outcome>> CloudController::Core::refresh(
    quint64 generation, Test commandTest, std::optional<QString> target)
{
    auto self = shared_from_this();
    // The test is built before waiting for the turn, so a refresh queued under an older generation
    // does nothing when its turn comes.
    const Test current = currentTest(generation, std::move(commandTest));
    // Refreshes take turns; one that failed hands the turn on like one that succeeded.
    auto turn = co_await refreshChain_.take();
    auto refreshing = refreshNow(current, std::move(target));
    std::optional<Outcome> outcome = co_await std::move(refreshing);
    co_return outcome;
}

QCoro::Task<std::optional<CloudController::Core::Outcome>> CloudController::Core::refreshNow(
    Test current, std::optional<QString> target)
{
    auto self = shared_from_this();
    // Nothing visible has changed up to here: a refresh that is overtaken while queued or while
    // loading the link never shows as busy.
    if (!current())
        co_return std::nullopt;
    auto loading = links().load();
    const std::optional<StoredLink> link = co_await std::move(loading);
    if (!link || !current())
        co_return std::nullopt;

    busy_ = true;
    lastRefreshStartMs_ = now();
    progress_.reset();
    changed();

    std::optional<Outcome> outcome;
    // The failure is stored and handled after the try because co_await is not allowed inside a
    // catch handler, and the revocation below has to be awaited.
    std::exception_ptr failure;
    try {
        auto steps = refreshSteps(current, *link, std::move(target));
        outcome = co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }

    std::exception_ptr passOn;  // only the protected store's failure inside the revocation
    if (failure) {
        bool isCloud = false;
        const QString code = failureCode(failure, &isCloud);
        // A failure that did not come from the service is logged even when the refresh has been
        // overtaken, but sets a code only while it is current. An overtaken CloudException is
        // dropped without a trace.
        if (!isCloud) {
            if (current())
                code_ = QStringLiteral("unavailable");
            logUnobservedFailure("configuration refresh", failure);
        } else if (current()) {
            if (code == QLatin1String("unauthorized")) {
                try {
                    co_await revoked();
                } catch (...) {
                    passOn = std::current_exception();
                }
            } else if (code == QLatin1String("forbidden")) {
                forbidden();
            } else {
                code_ = code;
            }
        }
    }
    // Reached on success and failure alike, and before the rethrow: a busy_ left true would make
    // onForeground() return early from then on.
    busy_ = false;
    progress_.reset();
    changed();
    if (passOn)
        std::rethrow_exception(passOn);
    co_return outcome;
}

QCoro::Task<std::optional<CloudController::Core::Outcome>> CloudController::Core::refreshSteps(
    Test current, StoredLink link, std::optional<QString> target)
{
    auto self = shared_from_this();
    auto fetching = client_->deviceConfig(link.deviceToken);
    DeviceConfig config = co_await std::move(fetching);
    // A configuration of another device id (an older link) changes nothing.
    if (!current() || config.deviceId != link.deviceId)
        co_return std::nullopt;

    auto branding = branding_->set(config.branding, store_);
    co_await std::move(branding);
    changed();

    const std::weak_ptr<Core> weak = weak_from_this();
    // Progress is shown only while the refresh is still current, so an import that is winding down
    // after an unlink cannot bring back the cleared progress.
    auto onProgress = [weak, current](const SyncProgress& p) {
        const std::shared_ptr<Core> core = weak.lock();
        if (core && current()) {
            core->progress_ = p;
            core->changed();
        }
    };
    auto applying = applyDeviceConfig(config, store_, current, onProgress, target);
    const SyncResult result = co_await std::move(applying);
    if (!current())
        co_return std::nullopt;

    lastResult_ = result;
    // Example: A, B and C failed earlier, A is the target, and the configuration now assigns A and
    // B. B is kept, C is dropped as no longer assigned, and A stays only if it fails again in this
    // result.
    QList<PlaylistFailure> failures;
    if (target) {
        // A targeted refresh keeps the earlier failures of the other playlists still assigned.
        for (const PlaylistFailure& earlier : failures_) {
            const bool assigned = std::any_of(config.playlists.begin(), config.playlists.end(), [&](const RemoteSource& p) {
                return p.id.compare(earlier.playlistId, Qt::CaseInsensitive) == 0;
            });
            if (assigned && earlier.playlistId.compare(*target, Qt::CaseInsensitive) != 0)
                failures.append(earlier);
        }
    }
    failures.append(result.failures);
    failures_ = failures;
    code_.reset();

    // A refresh with failed playlists is not marked done, although its result and the reload still
    // count.
    if (result.failures.isEmpty()) {
        auto marking = RefreshPolicy::markDone(store_, now());
        co_await std::move(marking);
    }
    if (reload_) {
        auto reloading = reload_();
        co_await std::move(reloading);
    }
    if (!current())
        co_return std::nullopt;
    // Run in the background so that this refresh, and those queued behind it, need not wait for
    // the data sync.
    runInBackground(syncData(), "data sync");
    co_return Outcome{config, result};
}

QCoro::Task<> CloudController::Core::syncData()
{
    auto self = shared_from_this();
    const quint64 generation = this->generation();
    auto loading = links().load();
    const std::optional<StoredLink> link = co_await std::move(loading);
    if (!link || !still(generation) || phase() != Phase::Linked)
        co_return;

    std::exception_ptr failure;
    try {
        // An unlink, a revocation, a refusal or the disposal stops the pass at its next step, so
        // that it never writes a cursor into sync state that was cleared meanwhile.
        SyncEngine engine(*client_, store_);
        auto running = engine.run(link->deviceToken, currentTest(generation));
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the link changed during the pass, its failure belongs to the old link and must not revoke
    // or refuse the present one.
    if (!still(generation) || phase() != Phase::Linked)
        co_return;
    if (failure) {
        bool isCloud = false;
        const QString code = failureCode(failure, &isCloud);
        // These two codes alone change the link state; after other failures code_ keeps its value
        // and the next pass tries again.
        if (code == QLatin1String("unauthorized")) {
            co_await revoked();
        } else if (code == QLatin1String("forbidden")) {
            forbidden();
        }
    }
    changed();
}

QCoro::Task<> CloudController::Core::onForeground()
{
    auto self = shared_from_this();
    // foregroundCheck_ covers the time before busy_ is set: two quick returns to the foreground
    // would otherwise both ask the policy and both start a refresh.
    if (phase() != Phase::Linked || disposed() || busy_ || foregroundCheck_)
        co_return;
    foregroundCheck_ = true;
    try {
        auto asking = RefreshPolicy::due(store_, now());
        const bool due = co_await std::move(asking);
        // Counts from the start of the last refresh, failed ones included, so a refresh that keeps
        // failing is not repeated each time the app comes to the front.
        const bool recent = lastRefreshStartMs_ && now() - *lastRefreshStartMs_ < kDataSyncMs;
        if (due && !recent)
            co_await sync();
    } catch (...) {
        foregroundCheck_ = false;
        throw;
    }
    foregroundCheck_ = false;
}

// --- remote commands -------------------------------------------------------------------------

QCoro::Task<bool> CloudController::Core::handleVia(std::weak_ptr<Core> weak, RemoteCommand command)
{
    const std::shared_ptr<Core> core = weak.lock();
    if (!core)
        co_return false;
    auto handling = core->handleCommand(std::move(command));
    const bool done = co_await std::move(handling);
    co_return done;
}

QCoro::Task<bool> CloudController::Core::handleCommand(RemoteCommand command)
{
    auto self = shared_from_this();
    // Read before waiting for the turn: a command queued before an unlink does not run under a
    // later link. Its time bound, by contrast, is worked out after the wait, so time spent queued
    // counts against its expiry.
    const quint64 generation = this->generation();
    auto turn = co_await commandChain_.take();
    auto bounded = boundedCommand(std::move(command), generation);
    const bool done = co_await std::move(bounded);
    co_return done;
}

QCoro::Task<bool> CloudController::Core::boundedCommand(RemoteCommand command, quint64 generation)
{
    auto self = shared_from_this();
    const std::optional<qint64> bound = commandBoundMs(command, now());
    if (!bound)
        co_return false;
    // Shared because work that loses the race below keeps its copy of the test after this
    // coroutine has returned. Storing false is what tells that work to stop.
    auto active = std::make_shared<std::atomic<bool>>(true);
    const std::shared_ptr<Flags> flags = flags_;
    const Test test = [active, flags, generation]() {
        return active->load() && !flags->disposed.load() && flags->generation.load() == generation &&
               flags->phase.load() == int(Phase::Linked);
    };
    std::optional<bool> done;
    try {
        // Work that outlasts its bound runs on until its next test, which then fails.
        auto raced = firstOrNone(handleNow(command, generation, test), delay_(*bound), "remote command");
        done = co_await std::move(raced);
    } catch (...) {
        active->store(false);
        throw;
    }
    active->store(false);
    // No value means the delay finished first, which is reported as not handled.
    co_return done.value_or(false);
}

QCoro::Task<std::optional<LibraryChannel>> CloudController::Core::firstEntry(ChannelQuery query)
{
    query.limit = 1;
    auto reading = store_.channels(std::move(query));
    const QList<LibraryChannel> found = co_await std::move(reading);
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

// Carries out one command and returns whether it was fully done. The test is asked again after the
// longer steps, so a command that runs past its bound opens nothing and does not report success.
QCoro::Task<bool> CloudController::Core::handleNow(RemoteCommand command, quint64 generation, Test test)
{
    auto self = shared_from_this();
    if (!test())
        co_return false;
    // Other commands go straight to the remote control, with no payload check here and without the
    // test.
    if (command.command != kRefresh && command.command != kOpenItem) {
        auto handling = RemoteControl::instance().handle(command.command, command.payload);
        const bool done = co_await std::move(handling);
        co_return done;
    }
    if (!validPayload(command))
        co_return false;

    const std::optional<QString> playlistId = stringMember(command.payload, "playlist_id");
    auto refreshing = refresh(generation, test, playlistId);
    const std::optional<Outcome> outcome = co_await std::move(refreshing);
    if (!outcome || !test())
        co_return false;
    // Without a playlist id the whole refresh is judged: one failed playlist makes the command
    // fail. With an id, only that playlist's import counts.
    if (!playlistId)
        co_return outcome->result.failed == 0;

    // The command's id in any letter case names the configuration's playlist; the library
    // source carries the configuration's own spelling.
    std::optional<QString> assigned;
    for (const RemoteSource& p : outcome->config.playlists) {
        // Being assigned is not enough: the playlist must also have been imported in this refresh,
        // or older library content could be opened.
        if (p.id.compare(*playlistId, Qt::CaseInsensitive) == 0 &&
            outcome->result.importedIds.contains(kCloudSourcePrefix + p.id)) {
            assigned = p.id;
            break;
        }
    }
    if (!assigned)
        co_return false;
    const QString sourceId = kCloudSourcePrefix + *assigned;
    const Json* autoplay = member(command.payload, "autoplay");
    const bool play = autoplay && autoplay->is_boolean() && autoplay->get<bool>();
    if (command.command == kRefresh && !play)
        co_return true;

    std::optional<LibraryChannel> entry;
    if (command.command == kOpenItem) {
        auto finding = firstEntry({.channelId = stringMember(command.payload, "item_ref"),
                                   .kind = stringMember(command.payload, "item_type"),
                                   .sourceId = sourceId});
        entry = co_await std::move(finding);
    } else {
        // Autoplay takes the first live entry of the playlist and falls back to the first film
        // when there is none.
        auto live = firstEntry({.kind = QStringLiteral("live"), .sourceId = sourceId});
        entry = co_await std::move(live);
        if (!entry) {
            auto film = firstEntry({.kind = QStringLiteral("vod"), .sourceId = sourceId});
            entry = co_await std::move(film);
        }
    }
    if (!entry || !test() || !open_)
        co_return false;
    // The test is passed on so that opening can stop when the command runs out of time; it is
    // asked once more below because opening may itself have taken too long.
    auto opening = open_(*entry, test);
    const bool opened = co_await std::move(opening);
    co_return opened && test();
}

// --- facade ----------------------------------------------------------------------------------

CloudController::CloudController(std::shared_ptr<CloudClient> client, Reload reload, OpenRemote openRemote,
                                 QString platform, LibraryStore& store, Services services, QObject* parent)
    : QObject(parent),
      core_(std::make_shared<Core>(std::move(client), std::move(reload), std::move(openRemote), std::move(platform),
                                   store, std::move(services)))
{
    // The plain this is sound because the destructor disposes of Core, which clears the callback
    // before the facade goes away.
    core_->notify_ = [this]() { emit changed(); };
}

CloudController::~CloudController() { core_->dispose(); }

CloudController::Phase CloudController::phase() const { return core_->phase(); }
std::optional<PairingStart> CloudController::pairing() const { return core_->pairing_; }
std::optional<QString> CloudController::code() const { return core_->code_; }
bool CloudController::busy() const { return core_->busy_; }
std::optional<SyncResult> CloudController::lastResult() const { return core_->lastResult_; }
std::optional<SyncProgress> CloudController::progress() const { return core_->progress_; }
QList<PlaylistFailure> CloudController::failures() const { return core_->failures_; }
bool CloudController::isDisposed() const { return core_->disposed(); }

QString CloudController::pairingCode() const
{
    return core_->pairing_ ? core_->pairing_->displayCode() : QString();
}

// The forwarded coroutines hold Core themselves, so a task in progress survives the destruction of
// the facade and ends at its next test.
QCoro::Task<> CloudController::start() { return core_->start(); }
QCoro::Task<> CloudController::beginPairing(QString deviceName) { return core_->beginPairing(std::move(deviceName)); }
void CloudController::cancelPairing() { core_->cancelPairing(); }
QCoro::Task<> CloudController::sync() { return core_->sync(); }
QCoro::Task<> CloudController::syncData() { return core_->syncData(); }
QCoro::Task<> CloudController::onForeground() { return core_->onForeground(); }
QCoro::Task<> CloudController::unlink() { return core_->unlink(); }
QCoro::Task<bool> CloudController::handleCommand(RemoteCommand command) { return core_->handleCommand(std::move(command)); }
void CloudController::dispose() { core_->dispose(); }

// Checks the shape of a payload before any work starts. A playlist_id that is present and not null
// must be a UUID whatever the command; kinds other than the two handled here pass after that.
bool CloudController::validPayload(const RemoteCommand& command)
{
    const Json& payload = command.payload;
    const Json* playlist = member(payload, "playlist_id");
    if (playlist && !playlist->is_null()) {
        if (!playlist->is_string() || !isUuid(toQString(playlist->get<std::string>())))
            return false;
    }
    if (command.command == kOpenItem) {
        if (!keysAmong(payload, {"playlist_id", "item_type", "item_ref"}))
            return false;
        if (!playlist || playlist->is_null())
            return false;
        const std::optional<QString> type = stringMember(payload, "item_type");
        if (!type || (*type != QLatin1String("live") && *type != QLatin1String("vod") && *type != QLatin1String("series")))
            return false;
        const std::optional<QString> ref = stringMember(payload, "item_ref");
        return ref && isItemRef(*ref);
    }
    if (command.command == kRefresh) {
        if (!keysAmong(payload, {"playlist_id", "autoplay"}))
            return false;
        // An explicit null is refused here because it names no playlist and could otherwise be
        // taken for a request to refresh them all; leaving the key out is how that is asked.
        if (playlist && playlist->is_null())
            return false;
        const Json* autoplay = member(payload, "autoplay");
        // Autoplay needs a playlist to play from, so it is refused without one, even when it is
        // false.
        if (autoplay && (!autoplay->is_boolean() || !playlist))
            return false;
        return true;
    }
    return true;
}

std::optional<qint64> CloudController::commandBoundMs(const RemoteCommand& command, qint64 nowMs)
{
    // The presence of the key decides, not its value; the payload itself is checked later, in
    // handleNow().
    qint64 bound = command.command == kRefresh && member(command.payload, "playlist_id") ? kTargetedRefreshBoundMs
                                                                                           : kCommandBoundMs;
    if (command.expiry) {
        // Work must end 2,000 ms before the command expires. With expiry 10,000 ms away, 8,000
        // remain and the smaller of that and the usual bound applies; with 2,000 or less the
        // command is not begun.
        const qint64 remaining = command.expiry->toMSecsSinceEpoch() - nowMs - 2'000;
        if (remaining <= 0)
            return std::nullopt;
        bound = std::min(bound, remaining);
    }
    return bound;
}

}  // namespace nuvaro

// Compiled here rather than with the library's other meta-object code, beside which the
// HTTP client's header would meet the player's own header-list name.
#include "moc_cloud_controller.cpp"
