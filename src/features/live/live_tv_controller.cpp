/*
 * Turns the channel list and the stored guide into what the live page draws: blocks per guide id,
 * timeline offsets, and the channel and programme in focus. loadGuide() reads one time window and
 * publishes it through guideChanged; ensureGuide() checks how fresh the tables are, may run an
 * update and then loads again. The timeline has a target offset that jumps and a shown offset that
 * slides after it. Both loaders are coroutines and check after a wait that the controller still
 * exists.
 */
#include "features/live/live_tv_controller.h"

#include "base/errors.h"
#include "base/http_client.h"
#include "data/epg_auto_update.h"
#include "data/library_store.h"
#include "data/playlist_importer.h"
#include "sourcekit/iptv_exception.h"

#include <QDir>
#include <QEasingCurve>
#include <QPointer>

namespace nuvaro::live {

LiveTvController::LiveTvController(LibraryStore& store, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), store_(store), clock_(clock ? std::move(clock) : Clock::system()), tempFolder_(QDir::tempPath())
{
    slide_.setDuration(kSlideMs);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setShownOffset(value.toDouble()); });
}

LiveTvController::~LiveTvController() = default;

// Creates the store at the first call and returns the same one afterwards. Shared ownership lets a
// running update hold it together with the controller.
EpgStore& LiveTvController::epg()
{
    if (!epg_)
        epg_ = std::make_shared<EpgStore>(store_.database(), clock_);
    return *epg_;
}

void LiveTvController::setViewportWidth(double width)
{
    viewportWidth_ = width;
}

void LiveTvController::setChannels(QList<LibraryChannel> channels, bool load)
{
    // Compares the shared data, not the contents. Because channels_ keeps a share, a sender that
    // edits its own list detaches it first, so an edited list does not pass for the old one. A
    // separately built list with equal contents counts as new.
    if (channels.isSharedWith(channels_))
        return;
    QStringList oldIds, newIds;
    oldIds.reserve(channels_.size());
    newIds.reserve(channels.size());
    for (const LibraryChannel& c : std::as_const(channels_))
        oldIds.append(c.id);
    for (const LibraryChannel& c : std::as_const(channels))
        newIds.append(c.id);
    channels_ = std::move(channels);
    if (listResets(oldIds, newIds)) {
        // Row and id are cleared together: enterGuideTarget() takes a missing id to mean that
        // nothing is remembered.
        rememberedRow_ = 0;
        rememberedChannelId_.reset();
        emit rememberedRowReset();
    }
    emit channelsChanged();
    if (load)
        loadGuide();
    // The focus holds a copy of the channel record, so the new record with the same id replaces it
    // and the programme is kept. If the id has left the list, the old copy stays in focus.
    if (infoFocus_.channel) {
        for (const LibraryChannel& c : std::as_const(channels_)) {
            if (c.id == infoFocus_.channel->id) {
                setInfoFocus(InfoFocus{c, infoFocus_.programme});
                break;
            }
        }
    }
}

QStringList LiveTvController::guideIds() const
{
    QStringList ids;
    for (const LibraryChannel& c : channels_)
        if (c.tvg && !c.tvg->isEmpty())
            ids.append(*c.tvg);
    return ids;
}

qint64 LiveTvController::windowStart()
{
    // Fixed once, so the query, the blocks and the offsets keep one origin however long the page
    // stays open.
    if (!start_)
        start_ = floorHalfHour(clock_->nowMs());
    return *start_;
}

QList<Segment> LiveTvController::segmentsOf(const LibraryChannel& channel) const
{
    if (!channel.tvg || channel.tvg->isEmpty())
        return {};
    return segments_.value(*channel.tvg);
}

std::optional<EpgProgramme> LiveTvController::infoFor(const LibraryChannel& channel) const
{
    if (!channel.tvg || channel.tvg->isEmpty())
        return std::nullopt;
    const auto it = programmes_.constFind(*channel.tvg);
    if (it == programmes_.cend())
        return std::nullopt;
    // A const method cannot fix start_, so before windowStart() has run the start is worked out
    // for this call alone. Using the target offset means that during a slide the answer already
    // belongs to where the timeline is heading.
    const qint64 start = start_.value_or(floorHalfHour(clock_->nowMs()));
    return programmeAt(it.value(), probeTime(start, targetOffset_, clock_->nowMs()));
}

std::optional<EpgProgramme> LiveTvController::nowOf(const LibraryChannel& channel) const
{
    if (!channel.tvg || channel.tvg->isEmpty())
        return std::nullopt;
    const auto it = programmes_.constFind(*channel.tvg);
    if (it == programmes_.cend())
        return std::nullopt;
    return programmeOnNow(it.value(), clock_->nowMs());
}

void LiveTvController::setInfoFocus(InfoFocus focus)
{
    infoFocus_ = std::move(focus);
    emit infoFocusChanged();
}

void LiveTvController::refreshInfoFocus()
{
    if (infoFocus_.channel) {
        const LibraryChannel channel = *infoFocus_.channel;
        setInfoFocus(InfoFocus{channel, infoFor(channel)});
    }
}

void LiveTvController::onFocusRow(const LibraryChannel& channel, int index)
{
    rememberedRow_ = index;
    rememberedChannelId_ = channel.id;
    setInfoFocus(InfoFocus{channel, infoFor(channel)});
}

std::optional<LiveTvController::GuideEntry> LiveTvController::enterGuideTarget() const
{
    if (channels_.isEmpty())
        return std::nullopt;
    if (!rememberedChannelId_)
        return GuideEntry{0, channels_.first().id};
    return GuideEntry{rememberedRow_, *rememberedChannelId_};
}

void LiveTvController::setShownOffset(double offset)
{
    if (shownOffset_ == offset)
        return;
    shownOffset_ = offset;
    emit offsetChanged();
}

void LiveTvController::pan(int direction)
{
    const double next = panTarget(targetOffset_, direction, viewportWidth_);
    if (next == targetOffset_)
        return;
    targetOffset_ = next;
    if (reducedMotion_) {
        slide_.stop();
        setShownOffset(next);
    } else {
        slide_.stop();
        // The slide starts from what is shown now, not from the old target. If a second pan comes
        // while 120 is shown on the way to 300, the movement goes on from 120 without a jump.
        slide_.setStartValue(shownOffset_);
        slide_.setEndValue(next);
        slide_.start();
    }
    // Needed besides the signal from setShownOffset(): the target has already changed, while the
    // shown offset may not move until the next animation step.
    emit offsetChanged();
    refreshInfoFocus();
}

void LiveTvController::drag(double dx)
{
    const double next = dragOffset(shownOffset_, dx, viewportWidth_);
    // A running slide would overwrite the dragged offset at its next step. Target and shown offset
    // then become equal, so a later pan counts from where the drag ended; the info focus waits for
    // dragEnd().
    slide_.stop();
    targetOffset_ = next;
    shownOffset_ = next;
    emit offsetChanged();
}

void LiveTvController::dragEnd()
{
    refreshInfoFocus();
}

QCoro::Task<> LiveTvController::loadGuide()
{
    QPointer<LiveTvController> self(this);
    try {
        const qint64 start = windowStart();
        const WindowQuery query = windowQuery(start);
        ProgrammeMap answer = co_await epg().window(guideIds(), query.from, query.to);
        // The controller may have been destroyed or disposed during the wait, so no member is
        // touched before this check.
        if (!self || !mounted_)
            co_return;
        GuideWindow window = buildWindow(start, answer);
        programmes_ = std::move(window.programmes);
        segments_ = std::move(window.segments);
        emit guideChanged();
        refreshInfoFocus();
    } catch (...) {
        // The previous window stays on screen.
    }
}

// The pointer must not be null, since rethrowing a null one is undefined; ensureGuide() calls this
// inside a catch block. A status of 0 is left out: code X gives HttpError(X, 404) with status 404
// and HttpError(X) with 0.
QString LiveTvController::failureText(const std::exception_ptr& error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const IptvException& e) {
        text = e.toString();
    } catch (const HttpError& e) {
        text = QStringLiteral("HttpError(") + e.code() + (e.status() ? QStringLiteral(", ") + QString::number(e.status()) : QString()) +
               QLatin1Char(')');
    } catch (const CodedError& e) {
        text = QStringLiteral("Error(") + e.code() + QLatin1Char(')');
    } catch (...) {
        text = QStringLiteral("Error(unknown)");
    }
    return text.left(kStatusLength);
}

QCoro::Task<> LiveTvController::ensureGuide(bool force)
{
    if (guideBusy_)
        co_return;
    QPointer<LiveTvController> self(this);
    std::unique_ptr<PlaylistImporter> importer;
    try {
        co_await epg().ensureSchema();
        struct Freshness {
            std::optional<qint64> lastImport;
            std::optional<qint64> lastStop;
        };
        const Freshness freshness = co_await store_.database().run([](SqlConnection& c) {
            Freshness f;
            // max() over an empty table still yields one row, holding NULL, so a successful step
            // does not mean that there was an import.
            SqlStatement imports = c.prepare("SELECT max(updated_at_ms) AS t FROM epg_imports");
            if (imports.step())
                f.lastImport = imports.optionalInt64(0);
            SqlStatement stops = c.prepare("SELECT max(stop_ms) AS t FROM epg_programmes");
            if (stops.step())
                f.lastStop = stops.optionalInt64(0);
            return f;
        });
        if (!self || !mounted_)
            co_return;
        if (!guideNeedsUpdate(force, freshness.lastImport, freshness.lastStop, clock_->nowMs()))
            co_return;
        // Another check may have started its update while this one read the tables.
        if (guideBusy_)
            co_return;
        guideBusy_ = true;
        importer = std::make_unique<PlaylistImporter>(&store_);
        epg();
        const std::shared_ptr<EpgStore> guideStore = epg_;  // kept while the update runs
        EpgAutoUpdate update(*importer, *guideStore, tempFolder_);
        const std::optional<qint64> count = co_await update.refresh(co_await store_.sources());
        // mounted_ is not tested here: after dispose() the importer is still closed and the busy
        // flag cleared, and just the reload below is skipped.
        if (!self)
            co_return;
        guideStatus_ = count ? QStringLiteral("%1 programmes fetched, %2 channels with a guide id")
                                   .arg(*count)
                                   .arg(guideIds().size())
                             : QStringLiteral("no guide address in the playlist");
        importer->close();
        importer.reset();
        guideBusy_ = false;
        emit guideStateChanged();
        if (mounted_)
            co_await loadGuide();
        co_return;
    } catch (...) {
        if (importer)
            importer->close();
        importer.reset();
        if (!self)
            co_return;
        guideBusy_ = false;
        guideStatus_ = failureText(std::current_exception());
        emit guideStateChanged();
    }
}

void LiveTvController::dispose()
{
    mounted_ = false;
    slide_.stop();
}

}  // namespace nuvaro::live
