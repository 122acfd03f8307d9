#pragma once
// The entries of one list on the films and series pages (a shelf, the top ten, the catalogue) as
// QML reads them: the name, the picture address, the facts the banner and hero show. A new list
// is applied by removing, moving and inserting rows keyed by the entry's id, never by a reset, so
// a focused poster survives a reload.

#include "data/library_records.h"

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <QVariantMap>

namespace nuvaro {

class FilmEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,
        GroupRole,
        PictureRole,   // the artwork's address (poster, else logo), "" when none is usable
        RatingRole,    // 0 when none
        FactsRole,     // "year · genre · rating" of the banner
        PlotRole,
        FavoriteRole,
        EntryRole,     // the whole entry as a map (entryMap)
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(entries_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(entries_.size()); }
    bool loaded() const { return loaded_; }
    void setLoaded(bool on);

    const QList<LibraryChannel>& entries() const { return entries_; }
    // Applies the new list by keyed removes, moves and inserts (changed rows are updated).
    void apply(const QList<LibraryChannel>& entries);
    // The entry at a row, or none.
    std::optional<LibraryChannel> at(int row) const;
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int indexOf(const QString& id) const;

    // An entry's view for QML (id, name, kind, group, picture, rating, facts, plot, favorite,
    // year, genre).
    static QVariantMap entryMap(const LibraryChannel& entry);
    // Year, genre and rating to one decimal (each when present), joined by " · ".
    static QString facts(const LibraryChannel& entry);

signals:
    void countChanged();
    void loadedChanged();

private:
    QList<LibraryChannel> entries_;
    bool loaded_ = false;
};

}  // namespace nuvaro
