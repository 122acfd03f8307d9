#pragma once
// The rows pane of the settings scaffold: a traversal group whose arrow keys move as everywhere
// else, except Left. Left moves to a control on the left only when one lies inside the pane, to
// the left of the focused one and beside it (settingsLeftNeighbourExists); otherwise the focus
// goes back to the selected category (backTarget, and backRequested is emitted). The pane itself
// never takes the focus.

#include "features/ui/focus_traversal.h"

#include <QPointer>

namespace nuvaro {

class SettingsRowsPane : public FocusTraversalGroup {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* backTarget READ backTarget WRITE setBackTarget NOTIFY backTargetChanged)
public:
    explicit SettingsRowsPane(QQuickItem* parent = nullptr);

    QQuickItem* backTarget() const { return backTarget_; }
    void setBackTarget(QQuickItem* item);

    // Focuses the first focusable control of the pane in traversal order; false when it has none.
    Q_INVOKABLE bool enterRows();

signals:
    void backTargetChanged();
    void backRequested();

protected:
    QQuickItem* findInDirection(QQuickItem* from, Direction direction) override;

private:
    QPointer<QQuickItem> backTarget_;
};

}  // namespace nuvaro
