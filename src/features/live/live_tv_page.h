#pragma once
// The live-TV page as its QML sees it: one object per page that binds the shell's live entries,
// the guide state (live_tv_controller.h), the two-step preview (live_preview.h) and the layout
// arithmetic (live_layout.h) to properties and calls. The page's QML only lays out what this
// object says and forwards keys, taps and drags.
//
// The channel rows are the shell's entry model itself (keyed: changed by insert, move and
// remove, never reset), so a focused row survives a reload. Whenever the shell hands another
// list, the page applies the list-reset rule and loads the guide window again.
//
// Everything runs on the UI thread; every step after a wait checks that the page still exists.

#include "base/clock.h"
#include "features/live/channel_info.h"
#include "features/live/live_layout.h"
#include "features/live/live_preview.h"
#include "features/live/live_tv_controller.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

#include <memory>

namespace nuvaro {

class ShellState;
class ShellEntryModel;
class VideoView;

class LiveTvPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::ShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(nuvaro::ShellEntryModel* channels READ channels NOTIFY shellStateChanged)
    Q_PROPERTY(int count READ count NOTIFY channelsChanged)

    // Layout (set by slot()).
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool small READ small NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth NOTIFY layoutChanged)
    Q_PROPERTY(double previewWidth READ previewWidth NOTIFY layoutChanged)
    Q_PROPERTY(double previewHeight READ previewHeight NOTIFY layoutChanged)
    Q_PROPERTY(double topMargin READ topMargin NOTIFY layoutChanged)
    Q_PROPERTY(double topAreaHeight READ topAreaHeight NOTIFY layoutChanged)
    Q_PROPERTY(double bottomPadding READ bottomPadding NOTIFY layoutChanged)
    Q_PROPERTY(double previewGap READ previewGap NOTIFY layoutChanged)
    Q_PROPERTY(double rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(double rulerHeight READ rulerHeight CONSTANT)
    Q_PROPERTY(double timelineWidth READ timelineWidth CONSTANT)

    // The timeline.
    Q_PROPERTY(double targetOffset READ targetOffset NOTIFY offsetChanged)
    Q_PROPERTY(double shownOffset READ shownOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool nowLineShown READ nowLineShown NOTIFY nowLineChanged)
    Q_PROPERTY(double nowLineX READ nowLineX NOTIFY nowLineChanged)
    Q_PROPERTY(QStringList rulerLabels READ rulerLabels NOTIFY clockChanged)
    Q_PROPERTY(QString rulerDate READ rulerDate NOTIFY clockChanged)
    Q_PROPERTY(int guideRevision READ guideRevision NOTIFY guideChanged)
    Q_PROPERTY(bool guideBusy READ guideBusy NOTIFY guideStateChanged)
    Q_PROPERTY(QString guideStatus READ guideStatus NOTIFY guideStateChanged)

    // The information panel.
    Q_PROPERTY(QString focusChannelId READ focusChannelId NOTIFY infoChanged)
    Q_PROPERTY(double focusProgrammeStart READ focusProgrammeStart NOTIFY infoChanged)
    Q_PROPERTY(bool infoEmpty READ infoEmpty NOTIFY infoChanged)
    Q_PROPERTY(QString infoTitle READ infoTitle NOTIFY infoChanged)
    Q_PROPERTY(bool infoHasProgramme READ infoHasProgramme NOTIFY infoChanged)
    Q_PROPERTY(QString infoTimeSpan READ infoTimeSpan NOTIFY infoChanged)
    Q_PROPERTY(bool infoOnNow READ infoOnNow NOTIFY infoChanged)
    Q_PROPERTY(double infoProgress READ infoProgress NOTIFY infoChanged)
    Q_PROPERTY(int infoMinutesLeft READ infoMinutesLeft NOTIFY infoChanged)
    Q_PROPERTY(QString infoGroup READ infoGroup NOTIFY infoChanged)
    Q_PROPERTY(QString infoDescription READ infoDescription NOTIFY infoChanged)
    Q_PROPERTY(QString infoDescriptionKey READ infoDescriptionKey NOTIFY infoChanged)

    // The preview.
    Q_PROPERTY(QString previewChannelId READ previewChannelId NOTIFY previewChanged)
    Q_PROPERTY(bool previewFailed READ previewFailed NOTIFY previewChanged)
    Q_PROPERTY(bool previewShowsVideo READ previewShowsVideo NOTIFY previewChanged)
    Q_PROPERTY(QString previewLogo READ previewLogo NOTIFY previewChanged)

    Q_PROPERTY(bool pageHasFocus READ pageHasFocus NOTIFY focusStateChanged)
    Q_PROPERTY(int rememberedRow READ rememberedRow NOTIFY focusStateChanged)
    Q_MOC_INCLUDE("features/shell/shell_state.h")

public:
    explicit LiveTvPageState(QObject* parent = nullptr);
    ~LiveTvPageState() override;

    ShellState* shellState() const { return shell_; }
    // Set once: the page's set-up runs when the shell is given.
    void setShellState(ShellState* shell);
    ShellEntryModel* channels() const;
    int count() const;

    // Before the shell is given (tests): the clock of the guide window, the panel and the pointer
    // rule, and the configuration of the preview player.
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
    static void setPreviewConfiguration(const PlayerConfiguration& configuration);

    bool compact() const { return layout_.compact; }
    bool small() const { return layout_.small; }
    double columnWidth() const { return layout_.columnWidth; }
    double viewportWidth() const { return layout_.viewportWidth; }
    double previewWidth() const { return layout_.previewWidth; }
    double previewHeight() const { return layout_.previewHeight; }
    double topMargin() const { return layout_.topMargin; }
    double topAreaHeight() const { return layout_.topAreaHeight; }
    double bottomPadding() const { return layout_.bottomPadding; }
    double previewGap() const { return layout_.previewGap; }
    static double rowHeight() { return live::kRowHeight; }
    static double rulerHeight() { return live::kRulerHeight; }
    static double timelineWidth() { return live::kTimelineWidth; }
    const live::LiveLayout& layout() const { return layout_; }

    double targetOffset() const;
    double shownOffset() const;
    bool nowLineShown() const { return nowLine_.has_value(); }
    double nowLineX() const { return nowLine_.value_or(0); }
    QStringList rulerLabels() const;
    QString rulerDate() const;
    int guideRevision() const { return guideRevision_; }
    bool guideBusy() const;
    QString guideStatus() const;

    QString focusChannelId() const;
    double focusProgrammeStart() const;
    bool infoEmpty() const { return info_.empty; }
    QString infoTitle() const { return info_.title; }
    bool infoHasProgramme() const { return info_.hasProgramme; }
    QString infoTimeSpan() const { return info_.timeSpan; }
    bool infoOnNow() const { return info_.onNow; }
    double infoProgress() const { return info_.progress; }
    int infoMinutesLeft() const { return int(info_.minutesLeft); }
    QString infoGroup() const { return info_.group; }
    QString infoDescription() const { return info_.description; }
    QString infoDescriptionKey() const { return info_.descriptionKey; }

    QString previewChannelId() const;
    bool previewFailed() const;
    bool previewShowsVideo() const;
    QString previewLogo() const;

    bool pageHasFocus() const { return pageHasFocus_; }
    int rememberedRow() const;

    // The page's slot and the window it lies in.
    Q_INVOKABLE void slot(double width, double height, double windowWidth, double windowHeight);

    // A row's drawable programme blocks: maps of left, right, title, start (ms) and stop (ms),
    // in start order; empty when the channel has none (the row draws its placeholder).
    Q_INVOKABLE QVariantList segmentsFor(int row) const;
    // One key event on the cell of a row; true when the cell takes the key.
    Q_INVOKABLE bool cellKey(int row, int key, bool pressed, bool autoRepeat);
    // A cell gained the focus.
    Q_INVOKABLE void focusRow(int row);
    // A tap on a cell or on one of its blocks.
    Q_INVOKABLE void selectRow(int row);
    // A tap on the preview: the preview channel, else the first channel.
    Q_INVOKABLE void tapPreview();
    Q_INVOKABLE void pan(int direction);
    Q_INVOKABLE void drag(double dx);
    Q_INVOKABLE void dragEnd();
    // The list position that keeps three rows above the focused one, for a scroll extent.
    Q_INVOKABLE double rowScrollTarget(int row, double maxExtent) const;
    // A pointer press or move over the page (never consumed).
    Q_INVOKABLE void notePointer();
    // Watches the page's window for pointer presses and moves over the page: only real ones
    // count, not the hover that an item moving under a resting pointer brings.
    Q_INVOKABLE void watchPointer(QQuickItem* page);
    // Whether the focus lies inside the page.
    Q_INVOKABLE void pageFocus(bool hasFocus);
    // The focus arrived on the entry node itself: whether it moves on to the remembered row
    // (not within 3 s of a pointer press or move).
    Q_INVOKABLE bool entryFocused() const;
    // The row that focus enters the guide at, or -1 without channels.
    Q_INVOKABLE int enterGuideRow() const;
    // The box the preview's video fills.
    Q_INVOKABLE void setPreviewBox(QQuickItem* box);
    // The preview box's rectangle in window coordinates, or an empty one while not laid out.
    QRectF previewRect() const;

    // The shell's Back on this page: true when it reopened the preview full screen.
    bool backToPlaying();

    live::LiveTvController* guide() const { return guide_.get(); }
    live::LivePreviewController* preview() const { return preview_.get(); }
    // The selection's running task (for tests that wait for it).
    int runningSelections() const { return selections_; }

signals:
    void shellStateChanged();
    void channelsChanged();
    void layoutChanged();
    void offsetChanged();
    void nowLineChanged();
    void clockChanged();
    void guideChanged();
    void guideStateChanged();
    void infoChanged();
    void previewChanged();
    void focusStateChanged();
    // The remembered row went back to the start (a new list from the shell).
    void rememberedRowReset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUp();
    void dispose();
    void entriesMaybeChanged();
    void applyEntries();
    void updateInfo();
    void updateNowLine();
    void updateVideo();
    void tick();
    void select(const LibraryChannel& channel);
    QCoro::Task<> runSelection(LibraryChannel channel);
    qint64 nowMs() const { return clock_->nowMs(); }
    const QList<LibraryChannel>& entries() const;
    QString localeName() const;

    QPointer<ShellState> shell_;
    std::shared_ptr<Clock> clock_ = Clock::system();
    std::unique_ptr<live::LiveTvController> guide_;
    std::unique_ptr<live::PreviewPort> port_;
    std::unique_ptr<live::LivePreviewController> preview_;
    live::LiveLayout layout_ = live::liveLayout(600 + 250 + 12, 600, 1280, 720);
    live::ChannelInfo info_;
    std::optional<double> nowLine_;
    QTimer tick_;
    QHash<QString, live::CellKeyState> keys_;
    qint64 lastPointerMs_ = 0;
    QPointer<QQuickItem> pointerPage_;
    QPointer<QQuickWindow> pointerWindow_;
    std::optional<QPointF> lastPointerAt_;
    bool pageHasFocus_ = false;
    bool entriesPending_ = false;
    int guideRevision_ = 0;
    int selections_ = 0;
    QPointer<QQuickItem> previewBox_;
    QPointer<VideoView> video_;
    bool disposed_ = false;
};

}  // namespace nuvaro
