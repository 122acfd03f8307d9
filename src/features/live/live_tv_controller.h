#pragma once
// The live-TV page's state: the channel list handed by the shell, the remembered row, the info
// focus, the timeline offsets and the mini guide's window, with its loading from the guide store
// and its automatic update.

#include "base/clock.h"
#include "data/epg_store.h"
#include "data/library_records.h"
#include "features/live/live_layout.h"
#include "features/live/mini_guide.h"

#include <QCoroTask>
#include <QObject>
#include <QVariantAnimation>

#include <memory>
#include <optional>

namespace nuvaro {
class LibraryStore;
}

namespace nuvaro::live {

// The channel and programme the information panel shows.
struct InfoFocus {
    std::optional<LibraryChannel> channel;
    std::optional<EpgProgramme> programme;
};

class LiveTvController : public QObject {
    Q_OBJECT
    Q_PROPERTY(double targetOffset READ targetOffset NOTIFY offsetChanged)
    Q_PROPERTY(double shownOffset READ shownOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool guideBusy READ guideBusy NOTIFY guideStateChanged)
    Q_PROPERTY(QString guideStatus READ guideStatus NOTIFY guideStateChanged)
public:
    static constexpr int kSlideMs = 200;
    static constexpr int kStatusLength = 140;

    LiveTvController(LibraryStore& store, std::shared_ptr<Clock> clock = Clock::system(), QObject* parent = nullptr);
    ~LiveTvController() override;

    // The folder the guide download goes into (the user's temporary folder by default).
    void setTempFolder(QString folder) { tempFolder_ = std::move(folder); }
    void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }
    void setViewportWidth(double width);
    double viewportWidth() const { return viewportWidth_; }

    // New input from the shell. The same list (shared data) changes nothing; another list may
    // reset the remembered row, reloads the guide (unless `load` is false: the page's first
    // list, whose load the set-up starts itself) and refreshes the info focus's channel.
    void setChannels(QList<LibraryChannel> channels, bool load = true);
    const QList<LibraryChannel>& channels() const { return channels_; }
    // The non-empty guide ids of the list, in list order, repeats kept.
    QStringList guideIds() const;

    // The window start, fixed at its first use.
    qint64 windowStart();
    const ProgrammeMap& programmes() const { return programmes_; }
    const SegmentMap& segments() const { return segments_; }
    QList<Segment> segmentsOf(const LibraryChannel& channel) const;

    std::optional<EpgProgramme> infoFor(const LibraryChannel& channel) const;
    std::optional<EpgProgramme> nowOf(const LibraryChannel& channel) const;
    const InfoFocus& infoFocus() const { return infoFocus_; }
    void setInfoFocus(InfoFocus focus);

    void onFocusRow(const LibraryChannel& channel, int index);
    int rememberedRow() const { return rememberedRow_; }
    const std::optional<QString>& rememberedChannelId() const { return rememberedChannelId_; }
    // The row and channel that focus moves to when it enters the guide; none without channels.
    struct GuideEntry {
        int row = 0;
        QString channelId;
    };
    std::optional<GuideEntry> enterGuideTarget() const;

    double targetOffset() const { return targetOffset_; }
    double shownOffset() const { return shownOffset_; }
    void pan(int direction);
    void drag(double dx);
    void dragEnd();

    QCoro::Task<> loadGuide();
    QCoro::Task<> ensureGuide(bool force = false);
    bool guideBusy() const { return guideBusy_; }
    QString guideStatus() const { return guideStatus_.value_or(QString()); }
    bool hasGuideStatus() const { return guideStatus_.has_value(); }

    EpgStore& epg();

    // The status text of a failed update: codes and statuses, never an address.
    static QString failureText(const std::exception_ptr& error);

    void dispose();
    bool mounted() const { return mounted_; }

signals:
    void channelsChanged();
    void guideChanged();
    void guideStateChanged();
    void offsetChanged();
    void infoFocusChanged();
    void rememberedRowReset();

private:
    void refreshInfoFocus();
    void setShownOffset(double offset);

    LibraryStore& store_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<EpgStore> epg_;
    QString tempFolder_;
    QList<LibraryChannel> channels_;
    std::optional<qint64> start_;
    ProgrammeMap programmes_;
    SegmentMap segments_;
    InfoFocus infoFocus_;
    int rememberedRow_ = 0;
    std::optional<QString> rememberedChannelId_;
    double targetOffset_ = 0;
    double shownOffset_ = 0;
    double viewportWidth_ = 600;
    bool reducedMotion_ = false;
    QVariantAnimation slide_;
    bool guideBusy_ = false;
    std::optional<QString> guideStatus_;
    bool mounted_ = true;
};

}  // namespace nuvaro::live
