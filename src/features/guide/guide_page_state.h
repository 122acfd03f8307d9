#pragma once
// The guide grid page's state: a three-hour window of the stored guide in local time, the two
// filters, the counts read on each reload, the rows fed from a small cache of channel pages, and
// the page's actions: programme details with the archive offer, catch-up playback, the import
// of a picked guide file, the guide update and the update on opening a stale guide.
//
// Everything runs on the UI thread. A reload raises the generation; a superseded reload drops
// its counts and page results belong to the generation that asked for them. Every step after a
// wait checks that the page state still exists. The page is GuidePage.qml; the shell's guide
// page builds it over the library store.

#include "data/epg_store.h"
#include "data/library_records.h"
#include "features/player/player_page_controller.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

class Clock;
class GuidePageState;
class LibraryStore;

// One grid row per counted channel. A row's content comes from its channel page, which the
// page state loads when the row is first asked for.
class GuideRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the guide page state")
public:
    enum Role { StatusRole = Qt::UserRole + 1, ChannelIdRole, NameRole, BlocksRole, HasProgrammesRole };
    // A row waits for its page, shows the page's failure, or shows its channel.
    enum Status { Pending = 0, Failed = 1, Ready = 2 };
    Q_ENUM(Status)

    explicit GuideRowsModel(GuidePageState* state);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // New counts: rows are added or removed at the end, and every row asks for its page again.
    void setCount(qint64 count);
    // Rows [first, last] have new content.
    void rowsChanged(int first, int last);

private:
    GuidePageState* state_;
    int count_ = 0;
};

class GuidePageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* store READ storeObject WRITE setStoreObject NOTIFY storeChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(qint64 windowStart READ windowStart NOTIFY windowChanged)
    Q_PROPERTY(qint64 windowEnd READ windowEnd NOTIFY windowChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY windowChanged)
    Q_PROPERTY(QStringList axisLabels READ axisLabels NOTIFY windowChanged)
    Q_PROPERTY(qint64 channelCount READ channelCount NOTIFY changed)
    Q_PROPERTY(qint64 programmeCount READ programmeCount NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(nuvaro::GuideRowsModel* rows READ rows CONSTANT)
public:
    static constexpr int kPageSize = 64;
    static constexpr int kMaxPages = 6;
    static constexpr int kNameWidth = 168;
    static constexpr int kAxisWidth = 720;
    static constexpr int kRowHeight = 86;
    static constexpr qint64 kWindowMs = 3 * 3'600'000;
    static constexpr qint64 kStaleMs = 12 * 3'600'000;

    // What the page body shows.
    enum Body { Loading = 0, Grid = 1, NoResults = 2, Empty = 3 };
    Q_ENUM(Body)

    // An archive offer: the row's live entry and its source.
    struct Offer {
        LibraryChannel channel;
        Source source;
    };

    // A block of a programme on the axis, in pixels from the axis's left edge.
    struct Block {
        double x = 0;
        double width = 0;
        double right = 0;  // where the programme ends on the axis
    };

    // One pending or finished channel page of a generation.
    struct Page {
        int number = 0;
        int generation = 0;
        GuideRowsModel::Status status = GuideRowsModel::Pending;
        QList<GuideChannel> channels;
    };

    explicit GuidePageState(QObject* parent = nullptr);
    ~GuidePageState() override;

    QObject* storeObject() const;
    void setStoreObject(QObject* store);
    LibraryStore* store() const;
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    qint64 windowStart() const { return start_; }
    qint64 windowEnd() const { return start_ + kWindowMs; }
    QString dateText() const;
    QStringList axisLabels() const;
    qint64 channelCount() const { return channelCount_; }
    qint64 programmeCount() const { return programmeCount_; }
    int generation() const { return generation_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    bool error() const { return error_; }
    Body body() const;
    GuideRowsModel* rows() const { return rows_; }

    // The local time floored to the half hour (same date and hour, minutes 0 or 30).
    static qint64 roundedNow(qint64 nowMs);
    // Where a programme lies on the axis of the window [start, end); none when it does not show.
    static std::optional<Block> blockGeometry(qint64 windowStart, qint64 windowEnd, qint64 start, qint64 stop);
    // The packing of a picked guide file, from its name in lower case.
    static XmltvCompression compressionFor(const QString& path);
    // Whether the update on opening runs for the last import time.
    static bool stale(std::optional<qint64> lastImportMs, qint64 nowMs);

    // Set-up: the window at the current half hour, a reload, then the update on opening. Runs
    // once, as soon as the page has its store.
    Q_INVOKABLE void start();
    // The page goes: later results are dropped.
    Q_INVOKABLE void dispose();
    // -3, 0 (back to the current half hour) or +3 hours; reloads.
    Q_INVOKABLE void move(int hours);
    // The filter fields were submitted: their contents apply from this reload on.
    Q_INVOKABLE void submitFilters(const QString& nameFilter, const QString& titleFilter);
    Q_INVOKABLE void importGuide();
    Q_INVOKABLE void updateGuide();
    // A tap on programme `programme` of row `row`.
    Q_INVOKABLE void openDetails(int row, int programme);
    // The details dialog's catch-up action: plays the offer it was shown with.
    Q_INVOKABLE void playOffer(int offerId);

    QCoro::Task<> reload();
    // The row's channel page, loaded when it is not cached; the most recently used page moves to
    // the end of the cache, which holds at most six pages.
    std::shared_ptr<Page> page(int row);
    // The content of a row for the model.
    QVariant rowData(int row, int role);
    // Page numbers in the cache, least recently used first.
    QList<int> cachedPages() const;
    // How many channel pages were asked of the guide store.
    int pageLoads() const { return pageLoads_; }

    QCoro::Task<> details(EpgProgramme programme, GuideChannel channel);
    QCoro::Task<std::optional<Offer>> archived(GuideChannel channel, EpgProgramme programme);
    QCoro::Task<> playArchived(LibraryChannel channel, Source source, EpgProgramme programme);
    QCoro::Task<> importFile();
    QCoro::Task<> autoUpdate();
    QCoro::Task<> autoIfStale();

    // For tests: the clock of the window and the archive rules (set before start()), and a hook
    // applied to the player page's setup.
    void setClock(std::shared_ptr<Clock> clock);
    void setPlayerSetupHook(std::function<void(PlayerPageController::Setup&)> hook) { playerHook_ = std::move(hook); }
    // The guide store of the page (made on first use).
    std::shared_ptr<EpgStore> epg();

signals:
    void storeChanged();
    void viewChanged();
    void languageChanged();
    void windowChanged();
    void changed();
    // The rows were reloaded: the list goes back to its top.
    void rowsReloaded();
    // A catch-up programme could not be had from the archive.
    void catchupUnavailable();
    // The details dialog is shown (tests wait for it).
    void detailsShown();
    // The player page of a catch-up programme was pushed (its route), and it closed.
    void archivePlayerOpened(QObject* route);
    void archivePlayerClosed();

private:
    void setLoading(bool on);
    void setBusy(bool on);
    void setError(bool on);
    void pageFinished(std::shared_ptr<Page> page);
    QCoro::Task<> loadPage(std::shared_ptr<Page> page, qint64 start, qint64 end, QString title, QString name);
    qint64 nowMs() const;

    QPointer<LibraryStore> store_;
    QPointer<QQuickItem> view_;
    QString language_ = QStringLiteral("en");
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<EpgStore> epg_;
    GuideRowsModel* rows_;
    std::function<void(PlayerPageController::Setup&)> playerHook_;

    qint64 start_ = 0;
    QString nameFilter_;
    QString titleFilter_;
    qint64 channelCount_ = 0;
    qint64 programmeCount_ = 0;
    int generation_ = 0;
    bool loading_ = true;
    bool busy_ = false;
    bool error_ = false;
    bool startAsked_ = false;
    bool started_ = false;
    bool disposed_ = false;

    QList<std::shared_ptr<Page>> cache_;  // least recently used first
    int pageLoads_ = 0;

    std::optional<Offer> offer_;
    std::optional<EpgProgramme> offerProgramme_;
    int offerId_ = 0;
};

}  // namespace nuvaro
