#pragma once
// The start view of the films and series pages: the top ten (chosen from the first shelves, or a
// Trakt top list when Trakt is on), and one shelf of at most 24 entries per non-adult group, the
// series page's recently watched shelf first. Shelf queries start when a shelf is first asked
// for and are kept per group, shared between the top ten and the shelves; the recent shelf
// reloads on every history change, guarded by its generation.
//
// The page's state lives here; QML binds to the shelf list (changed by keyed inserts, moves and
// removes), the shelves' entry lists, the top ten and the focused poster.

#include "data/library_records.h"
#include "features/films/film_entries.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

namespace nuvaro {

class LibraryStore;
class ShellState;

// The shelves of the page, one row each: its name ("\0recent" for the recent shelf) and title.
class ShelfListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the shelves")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NameRole = Qt::UserRole + 1, TitleRole, FirstRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(names_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(names_.size()); }
    const QStringList& names() const { return names_; }
    void apply(const QStringList& names);
    void setRecentTitle(const QString& title) { recentTitle_ = title; }

signals:
    void countChanged();

private:
    QStringList names_;
    QString recentTitle_ = QStringLiteral("Recently watched");
};

class GenreShelvesState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(nuvaro::ShellState* shellState READ shellState WRITE setShellState NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QStringList groups READ groups WRITE setGroups NOTIFY changed)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(QString recentTitle READ recentTitle WRITE setRecentTitle NOTIFY changed)
    Q_PROPERTY(nuvaro::ShelfListModel* shelves READ shelves CONSTANT)
    Q_PROPERTY(nuvaro::FilmEntryModel* top READ top CONSTANT)
    Q_PROPERTY(bool topReady READ topReady NOTIFY changed)
    Q_PROPERTY(bool heroMode READ heroMode NOTIFY changed)
    Q_PROPERTY(bool fromTrakt READ fromTrakt NOTIFY changed)
    Q_PROPERTY(QVariantMap focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(int queries READ queries NOTIFY queriesChanged)
    Q_MOC_INCLUDE("features/shell/shell_state.h")
public:
    static const QString recentName;  // "\0recent"
    static constexpr int shelfLimit = 24;
    static constexpr int topShelves = 8;

    explicit GenreShelvesState(QObject* parent = nullptr);
    ~GenreShelvesState() override;
    void classBegin() override {}
    void componentComplete() override;

    ShellState* shellState() const;
    void setShellState(ShellState* shell);
    // For use without QML (tests and benchmarks): the store is borrowed.
    void setStore(LibraryStore* store);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QStringList groups() const { return groups_; }
    void setGroups(const QStringList& groups);
    bool compact() const { return compact_; }
    void setCompact(bool on);
    QString recentTitle() const { return recentTitle_; }
    void setRecentTitle(const QString& title);

    ShelfListModel* shelves() const { return shelves_; }
    FilmEntryModel* top() const { return top_; }
    bool topReady() const { return topReady_; }
    bool heroMode() const { return topReady_ && !compact_ && top_->count() >= 3; }
    bool fromTrakt() const { return fromTrakt_; }
    QVariantMap focused() const { return focused_; }
    int queries() const { return queries_; }
    const QList<LibraryChannel>& recent() const { return recent_; }

    // "\0recent" first when the recent list is not empty, then the non-adult groups in order.
    QStringList shelfNames() const;
    // The shelf's entries: the recent list, or the group's cached query (started on first ask).
    Q_INVOKABLE nuvaro::FilmEntryModel* rowFor(const QString& name);
    // The banner describes this entry (from a shelf's list).
    Q_INVOKABLE void setFocused(nuvaro::FilmEntryModel* model, int row);
    // Opens the detail page of a listed entry (ignored while a page is being opened).
    Q_INVOKABLE void open(nuvaro::FilmEntryModel* model, int row);
    // The hero's watch button on a Trakt row: its library match, or a search for its title.
    Q_INVOKABLE void openTop(int row);
    Q_INVOKABLE bool isTraktRow(int row) const;
    Q_INVOKABLE bool hasTraktMatch(int row) const;
    Q_INVOKABLE QString traktImage(int row) const;
    Q_INVOKABLE QString traktRatingLabel(int row) const;
    Q_INVOKABLE void seeAll(const QString& name);
    // The first shelf's first entry is described once it arrives (when nothing is yet).
    void describeFirst();

    // Trakt rating labels known from the top list, by entry id.
    const QHash<QString, QString>& traktRatings() const { return traktRatings_; }

signals:
    void changed();
    void focusedChanged();
    void queriesChanged();
    // The top ten is known (for tests and benchmarks).
    void topFinished();
    // A shelf's query completed.
    void shelfLoaded(const QString& name);

private:
    void restart();
    void applyShelves();
    LibraryStore* store() const;
    QCoro::Task<> loadRecent();
    QCoro::Task<> loadRow(QString group, FilmEntryModel* model, int generation);
    QCoro::Task<> computeTop(int generation);
    // The top ten picked from the first shelves, once all of their queries are in.
    void startPickedTop();
    void finishPickedTop();
    void applyTop(const QList<LibraryChannel>& entries);
    QCoro::Task<QList<LibraryChannel>> traktTop(int generation);
    std::optional<LibraryChannel> topEntry(int row) const;

    QPointer<QObject> shellObject_;
    ShellState* shell() const { return shellState(); }
    QPointer<LibraryStore> store_;
    QString kind_ = QStringLiteral("vod");
    QStringList groups_;
    bool compact_ = false;
    bool complete_ = false;
    bool started_ = false;
    QString recentTitle_ = QStringLiteral("Recently watched");
    ShelfListModel* shelves_;
    FilmEntryModel* top_;
    FilmEntryModel* recentModel_;
    QHash<QString, FilmEntryModel*> rows_;
    QList<QPointer<FilmEntryModel>> topModels_;
    bool pickingTop_ = false;
    QList<LibraryChannel> recent_;
    int recentGeneration_ = 0;
    int generation_ = 0;
    bool topReady_ = false;
    bool fromTrakt_ = false;
    QVariantMap focused_;
    int queries_ = 0;
    QHash<QString, QString> traktImages_;
    QHash<QString, QString> traktRatings_;
    QHash<QString, LibraryChannel> traktMatches_;
    QMetaObject::Connection history_;
};

}  // namespace nuvaro
