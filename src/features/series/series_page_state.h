#pragma once
// The state of the series page: the folder shown, its seasons and episodes read from the provider,
// the stored episode positions, the continue choice and what the two screens (hero and episodes)
// show. The QML page (SeriesPage.qml) binds to it and calls its operations; the layout rules live
// in series_rules.h.
//
// Loading: the source of the folder, the provider's series details (over the HTTP client of a
// playlist importer made for this load, closed when the load ends or when the page goes, which
// cancels what still runs on it), the stored positions, the merged and cached description, the
// tagging of watched episodes with the series, then one update. A failure shows the error text and
// the retry control, never a code. Playing pushes the player with every episode of the series as
// its playlist and reads only the positions again when it closes.
//
// UI thread only; every step after a wait checks that the page still exists.

#include "data/library_records.h"
#include "data/series_detail.h"
#include "features/player/player_page_controller.h"
#include "features/series/series_rules.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <functional>
#include <memory>
#include <optional>

namespace nuvaro {

class LibraryStore;
class PlaylistImporter;

// The season pills: one row per season, in order.
class SeriesSeasonModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the series page state")
public:
    enum Role { NumberRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(numbers_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setNumbers(const QList<int>& numbers);

private:
    QList<int> numbers_;
};

// The episode cards of the shown season.
class SeriesEpisodeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the series page state")
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,  // "" when the episode has none (the page shows its label)
        SeasonRole,
        EpisodeRole,
        FactsRole,
        PlotRole,
        ImageRole,  // the episode's picture, else the series' fallback; "" for none
        ProgressRole,
    };
    struct Row {
        QString title;
        int season = 0;
        int episode = 0;
        QString facts;
        QString plot;
        QString image;
        double progress = 0;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // A new season: a fresh row of cards.
    void setRows(QList<Row> rows);
    // The same season with new shares: only the changed cards are told.
    void setProgress(const QList<double>& shares);
    const QList<Row>& rows() const { return rows_; }

private:
    QList<Row> rows_;
};

class SeriesPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made when a series is opened")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY loadChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadChanged)
    Q_PROPERTY(int seasonCount READ seasonCount NOTIFY loadChanged)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY seasonIndexChanged)
    Q_PROPERTY(int shownSeason READ shownSeason NOTIFY seasonIndexChanged)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool episodesOpen READ episodesOpen NOTIFY episodesOpenChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY infoChanged)
    Q_PROPERTY(QString facts READ facts NOTIFY infoChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY infoChanged)
    Q_PROPERTY(QString director READ director NOTIFY infoChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY infoChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
    Q_PROPERTY(nuvaro::SeriesSeasonModel* seasons READ seasonModel CONSTANT)
    Q_PROPERTY(nuvaro::SeriesEpisodeModel* episodes READ episodeModel CONSTANT)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
public:
    // Builds the page item of the player for the chosen entry (wrapped as the shell wraps it);
    // null when it cannot be made.
    using PlayerBuilder = std::function<QQuickItem*(QQuickItem* context, const LibraryChannel& current,
                                                    PlayerPageController::Setup setup)>;
    using FavoriteAction = std::function<void(bool)>;

    struct Setup {
        LibraryStore* store = nullptr;  // outlives the state
        LibraryChannel channel = {};  // the series folder
        PlayerBuilder buildPlayer = {};  // empty: the player page without a guard
        FavoriteAction onFavorite = {};  // given only when opened from the details action
        // Applied to every player's setup (tests: audio output, wake lock, timers).
        std::function<void(PlayerPageController::Setup&)> playerSetupHook = {};
        bool autoLoad = true;  // start loading at once
    };

    explicit SeriesPageState(Setup setup, QObject* parent = nullptr);
    ~SeriesPageState() override;

    QString name() const { return channel_.name; }
    bool loading() const { return !seasons_ && !failed_; }
    bool failed() const { return failed_; }
    bool loaded() const { return seasons_ && source_; }
    int seasonCount() const { return seasons_ ? int(seasons_->size()) : 0; }
    int seasonIndex() const { return seasonIndex_; }
    // The season index clamped to the list (-1 without seasons).
    int shownSeason() const;
    bool favorite() const { return favorite_; }
    bool episodesOpen() const { return episodesOpen_; }
    QString plot() const { return info_.plot().value_or(QString()); }
    QString facts() const { return series::heroFacts(info_); }
    QString cast() const { return info_.cast().value_or(QString()); }
    QString director() const { return info_.director().value_or(QString()); }
    QString backdrop() const { return series::backdropOf(info_, channel_.logo); }
    int revision() const { return revision_; }
    bool opening() const { return opening_; }
    SeriesSeasonModel* seasonModel() const { return seasonModel_; }
    SeriesEpisodeModel* episodeModel() const { return episodeModel_; }
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);

    const LibraryChannel& channel() const { return channel_; }
    const std::optional<Source>& source() const { return source_; }
    const std::optional<QList<Season>>& seasons() const { return seasons_; }
    std::optional<qint64> tmdbId() const { return tmdbId_; }
    const series::Positions& positions() const { return positions_; }
    const MediaMetadata& info() const { return info_; }
    std::optional<series::EpisodePlace> resumeAt() const;
    qint64 position(const Episode& episode) const;
    std::optional<int> lastEpisode(int seasonIndex) const;

    // Loads (again): the screens show their loading state until it ends.
    QCoro::Task<> load();
    Q_INVOKABLE void retry();
    // The play control's text in the current language's words.
    // (revision: passed by bindings so that they follow the positions.)
    Q_INVOKABLE QString resumeLabel(const QString& watchNow, const QString& resume, int revision = 0) const;
    // Back requests on the page's route ask fn first (it answers whether the route may close).
    Q_INVOKABLE void guardBack(QQuickItem* item, const QJSValue& fn);
    // The back arrow: a back request on the page's route.
    Q_INVOKABLE void requestBack();
    Q_INVOKABLE void toggleFavorite();
    // Shows or hides the episodes page; false when it already was so.
    Q_INVOKABLE bool toggleEpisodes(bool open);
    // The season pill gained the focus.
    Q_INVOKABLE void selectSeason(int index);
    // An episode card gained the focus.
    Q_INVOKABLE void rememberCard(int episodeIndex);
    // The card to focus in the shown season.
    Q_INVOKABLE int cardTarget() const;
    Q_INVOKABLE double cardWidthFor(double pageWidth) const { return series::cardWidth(pageWidth); }
    Q_INVOKABLE void playNext();
    // An episode of the shown season.
    Q_INVOKABLE void playEpisode(int episodeIndex);
    // Completes when the player has closed and the positions were read again. Ignored (completes
    // at once) while a player is being opened or shown.
    QCoro::Task<> play(Season season, Episode episode);

signals:
    void loadChanged();
    void seasonIndexChanged();
    void favoriteChanged();
    void episodesOpenChanged();
    void infoChanged();
    void revisionChanged();
    void openingChanged();
    void viewChanged();
    // A player route was pushed (tests).
    void playerPushed(QObject* route);
    void loadFinished();

private:
    void setSeasonIndex(int index);
    void fillEpisodes();
    void updateProgress();
    void setOpening(bool on);
    QList<SeriesEpisodeModel::Row> rowsOf(int seasonIndex) const;

    LibraryStore* store_;
    LibraryChannel channel_;
    PlayerBuilder buildPlayer_;
    FavoriteAction onFavorite_;
    std::function<void(PlayerPageController::Setup&)> playerSetupHook_;

    std::optional<Source> source_;
    std::optional<QList<Season>> seasons_;
    std::optional<qint64> tmdbId_;
    series::Positions positions_;
    MediaMetadata info_;
    bool favorite_ = false;
    bool failed_ = false;
    bool episodesOpen_ = false;
    int seasonIndex_ = 0;
    QHash<int, int> lastEpisode_;
    int revision_ = 0;
    bool opening_ = false;
    QPointer<QQuickItem> view_;
    SeriesSeasonModel* seasonModel_;
    SeriesEpisodeModel* episodeModel_;
    int shownRowsSeason_ = -2;  // the season index the card model holds
    // The importer of the running load; closed (cancelling its request) when the page goes.
    std::shared_ptr<PlaylistImporter> loadingImporter_;
};

}  // namespace nuvaro
