#pragma once
// The category column of the live, films and series pages: the "all" row and one row per group
// in the shell's order (pinned groups first), keyed by "category-all" and "category:" + name so
// that a row keeps its place and focus when pins re-order the list (rows are moved, never
// reset). Choosing an adult group asks for the PIN first; up and down move between rows only,
// consuming the key at both ends.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>

namespace nuvaro {

class ShellState;

class CategoryRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the category browser")
public:
    enum Role { KeyRole = Qt::UserRole + 1, GroupRole, AllRole, LockedRole, PinnedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(groups_.size()) + 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QStringList& groups, const QSet<QString>& pinned);
    // The row of a key: "category-all" → 0, "category:" + g → index of g + 1, else -1.
    int indexOfKey(const QString& key) const;

private:
    QStringList groups_;
    QSet<QString> pinned_;
};

class CategoryBrowserState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nuvaro::ShellState* shellState READ shellState WRITE setShellState NOTIFY shellStateChanged)
    Q_PROPERTY(nuvaro::CategoryRowModel* rows READ rows CONSTANT)
    Q_MOC_INCLUDE("features/shell/shell_state.h")
public:
    explicit CategoryBrowserState(QObject* parent = nullptr);
    ShellState* shellState() const;
    void setShellState(ShellState* state);
    CategoryRowModel* rows() const { return rows_; }

    // Chooses a group (all groups when `all`): an adult one after the PIN; nothing when it is
    // refused or the row has left the screen meanwhile.
    Q_INVOKABLE void choose(const QString& group, bool all, QQuickItem* row);
    Q_INVOKABLE void togglePin(const QString& group);
    // Up or down from a row among the rows below `root` (items with categoryRow set): the row
    // to focus, or null at the ends (the key is consumed either way).
    Q_INVOKABLE QQuickItem* step(QQuickItem* root, QQuickItem* current, bool down) const;

signals:
    void shellStateChanged();

private:
    void sync();
    QCoro::Task<> chooseSteps(QString group, bool all, QPointer<QQuickItem> row);

    QPointer<QObject> shell_;
    CategoryRowModel* rows_;
};

}  // namespace nuvaro
