#pragma once
// The rows of one settings category as QML reads them. A new set of rows is put in place by
// removing, moving and inserting rows keyed by their id, never by a reset, so that the focused
// row survives a rebuild after a saved setting.

#include "features/settings/settings_tables.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace nuvaro {

class SettingsRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the settings controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        KindRole,
        TitleRole,
        ValueRole,
        HintRole,
        IconRole,
        ActionableRole,
        ChevronRole,
        CheckedRole,
        GapRole,
        SourceIdRole,
        RefreshableRole,
    };
    // The kinds as QML compares them.
    enum Kind { Row, Switch, Info, Gap, Palette, Legal, CloudCard };
    Q_ENUM(Kind)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    const QList<SettingsRowSpec>& rows() const { return rows_; }
    void replace(const QList<SettingsRowSpec>& rows);
    // The row with that id, or none.
    const SettingsRowSpec* row(const QString& id) const;
    Q_INVOKABLE int indexOf(const QString& id) const;

signals:
    void countChanged();

private:
    QList<SettingsRowSpec> rows_;
};

}  // namespace nuvaro
