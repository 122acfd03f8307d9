/*
 * Connects the live page to the shell: it passes the shell's channel list to a guide controller
 * and a preview controller, and turns their signals into its own for the view. setShellState()
 * starts everything once through setUp(), and dispose() ends it. List changes are gathered and
 * applied in a later event loop turn, while the rows read the shell's list directly. Keys, taps
 * and Back lead to select(), which moves the info focus and then runs the preview controller's
 * selection. The now line, the info panel and the video view are recomputed from current state
 * whenever something they depend on changes.
 */
#include "features/live/live_tv_page.h"

#include "features/app/app_state.h"
#include "features/live/mini_guide.h"
#include "features/shell/opening_content.h"
#include "features/shell/shell_state.h"
#include "features/ui/motion.h"
#include "playback/media_layer.h"
#include "playback/preview_handover.h"
#include "playback/video_view.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QQuickWindow>

namespace nuvaro {

namespace {

// One configuration for the whole process, created at its first use. setUp() passes it on when it
// builds the preview port, so a page's configuration has to be set before its setShellState().
PlayerConfiguration& previewConfiguration()
{
    static PlayerConfiguration configuration;
    return configuration;
}

}  // namespace

void LiveTvPageState::setPreviewConfiguration(const PlayerConfiguration& configuration)
{
    previewConfiguration() = configuration;
}

LiveTvPageState::LiveTvPageState(QObject* parent) : QObject(parent)
{
    // Just the interval is set here; the timer starts at the end of setUp(), when there is
    // something to update.
    tick_.setInterval(60'000);
    connect(&tick_, &QTimer::timeout, this, &LiveTvPageState::tick);
}

// An earlier explicit dispose() does no harm, because the second call returns at once.
LiveTvPageState::~LiveTvPageState() { dispose(); }

ShellEntryModel* LiveTvPageState::channels() const { return shell_ ? shell_->entryModel() : nullptr; }

int LiveTvPageState::count() const { return int(entries().size()); }

// What the rows show: the shell's list as it is now (the guide state gets it a moment later).
const QList<LibraryChannel>& LiveTvPageState::entries() const
{
    // A static empty list lets the method return a reference when there is nothing to show. Since
    // guide_ is part of the condition, a row that is in range implies that the guide controller
    // exists.
    static const QList<LibraryChannel> none;
    return guide_ && shell_ ? shell_->entries() : none;
}

void LiveTvPageState::setShellState(ShellState* shell)
{
    // The first shell given is kept for good; later calls, a null shell and calls after dispose()
    // change nothing.
    if (shell_ || !shell || disposed_)
        return;
    shell_ = shell;
    // The ruler's date is written in the interface language: it follows a change of it.
    if (AppState* app = shell->appState())
        connect(app, &AppState::changed, this, &LiveTvPageState::clockChanged);
    // Runs before the signal, so whoever reacts to shellStateChanged already finds the controllers
    // and the list in place.
    setUp();
    emit shellStateChanged();
}

// The page's set-up, in the order of its parts: the offset animation (the guide controller's),
// the Back handler, the guide load followed by the freshness check, the preview channel the
// holder names, and the minute tick.
void LiveTvPageState::setUp()
{
    // Without a store neither controller is made. The other methods therefore test guide_ or
    // preview_ and answer with empty values, and the timer is not started.
    LibraryStore* store = shell_->store();
    if (!store)
        return;
    guide_ = std::make_unique<live::LiveTvController>(*store, clock_);
    guide_->setReducedMotion(!Motion::instance()->enabled());
    // slot() may have run before there was a guide controller; the width it stored in layout_ is
    // handed over here.
    guide_->setViewportWidth(layout_.viewportWidth);
    connect(guide_.get(), &live::LiveTvController::offsetChanged, this, [this] {
        emit offsetChanged();
        updateNowLine();
    });
    connect(guide_.get(), &live::LiveTvController::guideChanged, this, [this] {
        // Raised before the signal, so a reader that reacts to guideChanged sees the new revision.
        ++guideRevision_;
        emit guideChanged();
        // Without a focused channel the panel shows what runs now on the first one.
        updateInfo();
    });
    connect(guide_.get(), &live::LiveTvController::guideStateChanged, this, &LiveTvPageState::guideStateChanged);
    connect(guide_.get(), &live::LiveTvController::infoFocusChanged, this, &LiveTvPageState::updateInfo);
    connect(guide_.get(), &live::LiveTvController::rememberedRowReset, this, [this] {
        emit rememberedRowReset();
        emit focusStateChanged();
    });
    connect(Motion::instance(), &Motion::enabledChanged, this,
            [this] { guide_->setReducedMotion(!Motion::instance()->enabled()); });

    port_ = std::make_unique<live::HolderPreviewPort>(
        shell_->livePreview(), [](MpvPlayer* player) { return createVideoOutput(player); }, previewConfiguration());
    QPointer<ShellState> shell = shell_;
    // The callback holds the shell weakly because a selection can outlast it. With no shell or no
    // opening content it returns a task that finishes without doing anything, so the caller can
    // await the result either way.
    preview_ = std::make_unique<live::LivePreviewController>(
        *port_, [shell](LibraryChannel channel, std::optional<QRectF> from, std::shared_ptr<SharedPlayback> shared) {
            if (!shell || !shell->opening())
                return []() -> QCoro::Task<> { co_return; }();
            return shell->opening()->play(std::move(channel), from, std::move(shared));
        });
    connect(preview_.get(), &live::LivePreviewController::changed, this, [this] {
        // The video view is brought up to date first, so that readers of previewChanged find it
        // matching the preview's state.
        updateVideo();
        emit previewChanged();
    });

    // Back on the live page goes to the page first.
    QPointer<LiveTvPageState> self(this);
    shell_->registerBackHandler([self]() { return self && self->backToPlaying(); });

    // The shell's list: every change of its entry model hands the page the list it holds now.
    ShellEntryModel* model = shell_->entryModel();
    // These two signals have the same parameter list and can share a loop; rowsMoved has a
    // different one and is connected by itself.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &LiveTvPageState::entriesMaybeChanged);
    connect(model, &QAbstractItemModel::rowsMoved, this, &LiveTvPageState::entriesMaybeChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &LiveTvPageState::entriesMaybeChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &LiveTvPageState::entriesMaybeChanged);

    // The first use of the window start: the guide's window from now on. Then the guide, and
    // when it has loaded, the freshness check.
    guide_->windowStart();
    // Passing false keeps the list from starting a load of its own, as the coroutine below starts
    // the first one and has to wait for it.
    guide_->setChannels(shell_->entries(), false);
    preview_->setChannels(guide_->channels());
    // The page goes in as a parameter, not as a capture: a coroutine copies its parameters into
    // its frame, whereas captures would vanish with this temporary lambda at the end of the
    // statement. The pointer is tested again after the load because the page may have gone
    // meanwhile.
    [](QPointer<LiveTvPageState> page) -> QCoro::Task<> {
        co_await page->guide_->loadGuide();
        if (page && !page->disposed_)
            co_await page->guide_->ensureGuide(false);
    }(self);

    // The holder names the channel whose preview runs: it becomes the preview channel, and the
    // panel shows it (with its programme once the first frame is drawn).
    if (const std::optional<QString> id = shell_->livePreview().channelId) {
        // If the running preview's channel is not in the list, nothing is adopted and the panel
        // falls back to the first channel.
        for (const LibraryChannel& c : entries()) {
            if (c.id == *id) {
                preview_->adoptPreviewChannel(c);
                guide_->setInfoFocus(live::InfoFocus{c, std::nullopt});
                // Queued, so the lookup runs after set-up has returned to the event loop. If the
                // guide is not loaded by then the programme stays empty, and loadGuide() refreshes
                // the focus when its window arrives.
                QMetaObject::invokeMethod(
                    this,
                    [self, c] {
                        if (self && !self->disposed_)
                            self->guide_->setInfoFocus(live::InfoFocus{c, self->guide_->infoFor(c)});
                    },
                    Qt::QueuedConnection);
                break;
            }
        }
    }
    // From here on the page is live. The calls and signals below publish a first state, since none
    // of the connected sources has to change soon.
    tick_.start();
    updateInfo();
    updateNowLine();
    emit channelsChanged();
    emit clockChanged();
    emit previewChanged();
}

void LiveTvPageState::dispose()
{
    if (disposed_)
        return;
    // Set before the teardown, so that signals raised by the steps below find updateVideo() and
    // select() already closed.
    disposed_ = true;
    tick_.stop();
    // An empty function takes the place of the page's Back handler.
    if (shell_)
        shell_->registerBackHandler(std::function<bool()>());
    if (guide_)
        guide_->dispose();
    if (preview_)
        preview_->dispose();
    // The preview player stays with the shell's holder; only this page's view of it goes.
    delete video_.data();
}

void LiveTvPageState::entriesMaybeChanged()
{
    if (entriesPending_ || disposed_)
        return;
    // One pending call covers a burst: ten model signals in one turn lead to a single
    // applyEntries(). Being queued, it also runs after the model has finished the change that it
    // is announcing.
    entriesPending_ = true;
    QMetaObject::invokeMethod(this, &LiveTvPageState::applyEntries, Qt::QueuedConnection);
}

void LiveTvPageState::applyEntries()
{
    // Cleared before the work, so a change that arrives during it queues another pass instead of
    // being lost.
    entriesPending_ = false;
    if (disposed_ || !shell_ || !guide_)
        return;
    const int before = count();
    // The list goes to the guide controller first, and the preview controller then gets the same
    // one from there, so both work on equal lists. A list that is still the same shared data does
    // not reload the guide.
    guide_->setChannels(shell_->entries());
    preview_->setChannels(guide_->channels());
    if (count() != before)
        emit channelsChanged();
    updateInfo();
    emit previewChanged();
}

void LiveTvPageState::slot(double width, double height, double windowWidth, double windowHeight)
{
    const live::LiveLayout next = live::liveLayout(width, height, windowWidth, windowHeight);
    const live::LiveLayout& l = layout_;
    // A size change that leaves these values as they were stops here and sends no signals.
    if (next.columnWidth == l.columnWidth && next.viewportWidth == l.viewportWidth &&
        next.previewWidth == l.previewWidth && next.topAreaHeight == l.topAreaHeight &&
        next.timelineHeight == l.timelineHeight && next.small == l.small && next.compact == l.compact)
        return;
    layout_ = next;
    if (guide_)
        guide_->setViewportWidth(layout_.viewportWidth);
    emit layoutChanged();
    // The line's position depends on the column and viewport widths, so it is worked out again
    // from the new layout.
    updateNowLine();
}

double LiveTvPageState::targetOffset() const { return guide_ ? guide_->targetOffset() : 0; }
double LiveTvPageState::shownOffset() const { return guide_ ? guide_->shownOffset() : 0; }
bool LiveTvPageState::guideBusy() const { return guide_ && guide_->guideBusy(); }
QString LiveTvPageState::guideStatus() const { return guide_ ? guide_->guideStatus() : QString(); }

QString LiveTvPageState::localeName() const
{
    if (shell_ && shell_->appState())
        return shell_->appState()->locale();
    return QLocale().name();
}

QStringList LiveTvPageState::rulerLabels() const
{
    QStringList labels;
    if (!guide_)
        return labels;
    const qint64 start = guide_->windowStart();
    // Sixteen half-hour marks cover eight hours. For a window starting at 14:30 the last label, i
    // = 15, stands 450 minutes later, at 22:00.
    for (int i = 0; i < 16; ++i)
        labels.append(live::hm(start + i * 30 * live::kMinuteMs));
    return labels;
}

QString LiveTvPageState::rulerDate() const
{
    // Read once for both parts, so that around midnight the date and the time belong to the same
    // moment.
    const qint64 now = nowMs();
    const QLocale locale(localeName());
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    return locale.toString(today, QStringLiteral("ddd d MMM")) + QLatin1Char(' ') + live::hm(now);
}

QString LiveTvPageState::focusChannelId() const
{
    if (!guide_ || !guide_->infoFocus().channel)
        return QString();
    return guide_->infoFocus().channel->id;
}

double LiveTvPageState::focusProgrammeStart() const
{
    // -1 stands for no programme, which no present-day start time can equal. A start in epoch
    // milliseconds has about 13 digits, so a double holds it exactly.
    if (!guide_ || !guide_->infoFocus().programme)
        return -1;
    return double(guide_->infoFocus().programme->start);
}

void LiveTvPageState::updateInfo()
{
    if (!guide_)
        return;
    // The focus's channel, else the first channel; its programme, else what runs now.
    const live::InfoFocus& focus = guide_->infoFocus();
    // Copies, because the fallbacks fill in what is missing for the panel alone: the stored focus
    // stays as it is, and focusChannelId() remains empty while the panel shows the first channel.
    std::optional<LibraryChannel> channel = focus.channel;
    if (!channel && !entries().isEmpty())
        channel = entries().first();
    std::optional<EpgProgramme> programme = focus.programme;
    if (channel && !programme)
        programme = guide_->nowOf(*channel);
    info_ = live::channelInfo(channel, programme, nowMs());
    emit infoChanged();
}

void LiveTvPageState::updateNowLine()
{
    if (!guide_)
        return;
    // The shown offset is used, not the target, so the line moves with the timeline at each step
    // of a slide.
    const std::optional<double> x = live::nowLineX(guide_->windowStart(), nowMs(), layout_.columnWidth,
                                                   guide_->shownOffset(), layout_.viewportWidth);
    // The value is optional, so a change between a position and no line at all is reported as
    // well.
    if (x == nowLine_)
        return;
    nowLine_ = x;
    emit nowLineChanged();
}

void LiveTvPageState::tick()
{
    if (disposed_)
        return;
    // The now line, the ruler's clock and the panel's progress move with the minute.
    emit clockChanged();
    updateNowLine();
    updateInfo();
}

QVariantList LiveTvPageState::segmentsFor(int row) const
{
    QVariantList out;
    if (!guide_ || row < 0 || row >= entries().size())
        return out;
    // The row is looked up in the shell's current list and its blocks by the channel's guide id. A
    // row therefore gets its own blocks even when the guide controller has not received the latest
    // order yet.
    const QList<live::Segment> segments = guide_->segmentsOf(entries().at(row));
    out.reserve(segments.size());
    for (const live::Segment& s : segments) {
        QVariantMap block;
        block.insert(QStringLiteral("left"), s.left);
        block.insert(QStringLiteral("right"), s.right);
        block.insert(QStringLiteral("title"), s.title);
        block.insert(QStringLiteral("start"), double(s.start));
        out.append(block);
    }
    return out;
}

bool LiveTvPageState::cellKey(int row, int key, bool pressed, bool autoRepeat)
{
    if (!guide_ || row < 0 || row >= entries().size())
        return false;
    const live::CellKey cellKey = live::cellKeyOf(key, QGuiApplication::layoutDirection() == Qt::RightToLeft);
    if (cellKey == live::CellKey::other)
        return false;
    // An automatic repeat arrives as a release and a press, both marked: the release is no
    // release of the key.
    if (!pressed && autoRepeat)
        return cellKey == live::CellKey::select;
    const live::KeyPhase phase = !pressed ? live::KeyPhase::up : autoRepeat ? live::KeyPhase::repeat : live::KeyPhase::down;
    // A copy, because entries() refers to the shell's list, and an action below may change that
    // list while the channel is still in use.
    const LibraryChannel channel = entries().at(row);
    // Key state is kept per channel id, not per row, so a press that is under way stays with its
    // channel if the list is reordered.
    live::CellKeyState& state = keys_[channel.id];
    const live::CellKeyResult result = live::cellKey(state, cellKey, phase, guide_->targetOffset());
    switch (result.action) {
    case live::CellAction::select:
        select(channel);
        break;
    case live::CellAction::toggleFavorite:
        if (shell_)
            shell_->requestToggleFavorite(channel.id);
        break;
    case live::CellAction::panForward:
        guide_->pan(+1);
        break;
    case live::CellAction::panBack:
        guide_->pan(-1);
        break;
    case live::CellAction::returnFromContent:
        if (shell_)
            shell_->returnFromContent();
        break;
    case live::CellAction::none:
        break;
    }
    return result.handled;
}

void LiveTvPageState::focusRow(int row)
{
    if (!guide_ || row < 0 || row >= entries().size())
        return;
    guide_->onFocusRow(entries().at(row), row);
    emit focusStateChanged();
}

void LiveTvPageState::selectRow(int row)
{
    if (!guide_ || row < 0 || row >= entries().size())
        return;
    select(entries().at(row));
}

void LiveTvPageState::tapPreview()
{
    if (!preview_ || entries().isEmpty())
        return;
    // With no preview channel yet, the tap selects the first channel, the same one the panel and
    // the logo fall back to.
    select(preview_->previewChannel().value_or(entries().first()));
}

void LiveTvPageState::select(const LibraryChannel& channel)
{
    if (disposed_ || !preview_)
        return;
    // The panel shows the chosen channel at once.
    guide_->setInfoFocus(live::InfoFocus{channel, guide_->infoFor(channel)});
    const QRectF rect = previewRect();
    // Without a laid-out box the rectangle is empty and is passed on as missing, not as a
    // rectangle of size zero. It and the list are set before runSelection(), which starts the
    // selection that uses them.
    preview_->setPreviewRect(rect.isEmpty() ? std::nullopt : std::optional<QRectF>(rect));
    preview_->setChannels(entries());
    runSelection(channel);
}

QCoro::Task<> LiveTvPageState::runSelection(LibraryChannel channel)
{
    QPointer<LiveTvPageState> self(this);
    // A counter, not a flag, because a second selection may begin while the first is still
    // waiting.
    ++selections_;
    co_await preview_->select(std::move(channel));
    // The page may have been destroyed during the wait, so the members are reached through self
    // from here on.
    if (!self)
        co_return;
    --self->selections_;
    // A start has made the held player and its video: the box shows it.
    if (!self->disposed_) {
        self->updateVideo();
        emit self->previewChanged();
    }
}

void LiveTvPageState::pan(int direction)
{
    if (guide_)
        guide_->pan(direction);
}

void LiveTvPageState::drag(double dx)
{
    if (guide_)
        guide_->drag(dx);
}

void LiveTvPageState::dragEnd()
{
    if (guide_)
        guide_->dragEnd();
}

double LiveTvPageState::rowScrollTarget(int row, double maxExtent) const { return live::rowScrollTarget(row, maxExtent); }

void LiveTvPageState::notePointer() { lastPointerMs_ = nowMs(); }

void LiveTvPageState::watchPointer(QQuickItem* page)
{
    // Stored before the window comparison, so another page item in the same window is still taken
    // over.
    pointerPage_ = page;
    QQuickWindow* window = page ? page->window() : nullptr;
    if (window == pointerWindow_)
        return;
    // The filter moves along with the page from one window to another; with a null page it is just
    // removed.
    if (pointerWindow_)
        pointerWindow_->removeEventFilter(this);
    pointerWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool LiveTvPageState::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == pointerWindow_ && pointerPage_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->globalPosition();
        // A move event that brings no movement (the pointer entering, a window that was
        // raised) is no use of the pointer.
        const bool moved = type == QEvent::MouseButtonPress || !lastPointerAt_ || *lastPointerAt_ != at;
        // Remembered even when the pointer is outside the page, so that the next event is compared
        // with the true last position.
        lastPointerAt_ = at;
        const QRectF area = pointerPage_->mapRectToScene(QRectF(0, 0, pointerPage_->width(), pointerPage_->height()));
        if (moved && pointerPage_->isVisible() && area.contains(mouse->scenePosition()))
            notePointer();
    }
    // The filter just observes: the event goes on to its receiver unless the base class says
    // otherwise.
    return QObject::eventFilter(watched, event);
}

void LiveTvPageState::pageFocus(bool hasFocus)
{
    // backToPlaying() depends on this flag and takes Back only while the page has the focus.
    if (hasFocus == pageHasFocus_)
        return;
    pageHasFocus_ = hasFocus;
    emit focusStateChanged();
}

bool LiveTvPageState::entryFocused() const
{
    return guide_ && live::entersGuide(true, lastPointerMs_, nowMs());
}

int LiveTvPageState::enterGuideRow() const
{
    if (!guide_)
        return -1;
    // With nothing remembered, the target is the guide controller's first channel, which is then
    // searched for by id like a remembered one. -1 means that there is no row to enter.
    const std::optional<live::LiveTvController::GuideEntry> target = guide_->enterGuideTarget();
    if (!target)
        return -1;
    // The remembered channel's row, where it is now; its remembered row when it has gone.
    const QList<LibraryChannel>& list = entries();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].id == target->channelId)
            return i;
    return std::clamp(target->row, 0, int(list.size()) - 1);
}

int LiveTvPageState::rememberedRow() const { return guide_ ? guide_->rememberedRow() : 0; }

QString LiveTvPageState::previewChannelId() const
{
    if (!preview_ || !preview_->previewChannel())
        return QString();
    return preview_->previewChannel()->id;
}

bool LiveTvPageState::previewFailed() const { return preview_ && preview_->previewFailed(); }

bool LiveTvPageState::previewShowsVideo() const
{
    if (!shell_ || !preview_ || preview_->previewFailed())
        return false;
    const LivePreviewHolder& holder = shell_->livePreview();
    // Both parts are required, as in updateVideo(), which needs the player and its output to build
    // a view.
    return holder.player && holder.videoController;
}

QString LiveTvPageState::previewLogo() const
{
    // Once there is a preview channel its own logo decides, so a channel without one gives an
    // empty string and not the first channel's logo.
    if (preview_ && preview_->previewChannel())
        return preview_->previewChannel()->logo.value_or(QString());
    if (!entries().isEmpty())
        return entries().first().logo.value_or(QString());
    return QString();
}

void LiveTvPageState::setPreviewBox(QQuickItem* box)
{
    if (box == previewBox_)
        return;
    // The old view is a child of the old box. It has to go before updateVideo() runs, which would
    // otherwise find a view with the right output and leave it where it was.
    delete video_.data();
    previewBox_ = box;
    updateVideo();
}

QRectF LiveTvPageState::previewRect() const
{
    // The box has a place in the scene only once it is in a window and has a width; select() turns
    // the empty rectangle into no value.
    if (!previewBox_ || !previewBox_->window() || previewBox_->width() <= 0)
        return {};
    return QRectF(previewBox_->mapToScene(QPointF(0, 0)), previewBox_->size());
}

// The preview box shows the held player's video while there is one and the start did not fail.
void LiveTvPageState::updateVideo()
{
    if (disposed_ || !shell_)
        return;
    LivePreviewHolder& holder = shell_->livePreview();
    MpvPlayer* player = holder.player.data();
    platform::VideoOutput* output = holder.videoController.data();
    const bool wanted = previewBox_ && player && output && !previewFailed();
    // A view is tied to the output it was built with, so a changed output means a new view.
    // Deleting it clears video_, and the code below can then build the replacement in the same
    // call.
    if (video_ && (!wanted || video_->output() != output))
        delete video_.data();
    if (!wanted || video_)
        return;
    auto* view = new VideoView(player, output, PictureFit::Cover, QMarginsF(), SubtitleStyle(), previewBox_);
    view->setObjectName(QStringLiteral("live.preview.video"));
    view->setSize(previewBox_->size());
    QQuickItem* box = previewBox_;
    // The view is the context object of both connections, so they end with it and the lambdas do
    // not run with a deleted view.
    connect(box, &QQuickItem::widthChanged, view, [view, box] { view->setSize(box->size()); });
    connect(box, &QQuickItem::heightChanged, view, [view, box] { view->setSize(box->size()); });
    video_ = view;
    // When the shell closes the holder, the box goes back to the logo.
    QPointer<LiveTvPageState> self(this);
    connect(player, &MpvPlayer::disposing, this, [self] {
        if (!self)
            return;
        // Queued, so that the holder is read after the code that is closing the player has
        // returned. The inner check is needed because the page may be destroyed before the queued
        // call runs.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self)
                    return;
                self->updateVideo();
                emit self->previewChanged();
            },
            Qt::QueuedConnection);
    });
}

bool LiveTvPageState::backToPlaying()
{
    // The answer is true just when a selection was started. Without page focus, without a preview
    // channel or after a failed start it is false and nothing changes.
    if (disposed_ || !pageHasFocus_ || !preview_)
        return false;
    const std::optional<LibraryChannel>& channel = preview_->previewChannel();
    if (!channel || preview_->previewFailed())
        return false;
    select(*channel);
    return true;
}

}  // namespace nuvaro
