#pragma once
// Directional focus traversal. An arrow key that the focused control leaves unhandled travels up
// the item tree; the nearest FocusTraversalGroup above the focused item moves the focus to the
// nearest focusable control in that direction among its own descendants. A group that finds
// none lets the key travel on to the next group above it. Directions are physical (screen
// left is left, also in a right-to-left layout).
//
// Per-group policy: a group may set `policy`, a function (current, direction) called before the
// geometric search. It returns an Item to focus that item, null to keep the focus and handle the
// key, or undefined to use the geometric search. C++ subclasses may override findInDirection.

#include <QJSValue>
#include <QList>
#include <QQuickItem>
#include <QRectF>

namespace nuvaro {

class FocusTraversalGroup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue policy READ policy WRITE setPolicy NOTIFY policyChanged)
    Q_PROPERTY(bool enabledTraversal READ traversalEnabled WRITE setTraversalEnabled NOTIFY traversalEnabledChanged)
public:
    enum Direction { Left, Right, Up, Down };
    Q_ENUM(Direction)

    explicit FocusTraversalGroup(QQuickItem* parent = nullptr);

    QJSValue policy() const { return policy_; }
    void setPolicy(const QJSValue& policy);
    bool traversalEnabled() const { return traversalEnabled_; }
    void setTraversalEnabled(bool on);

    // Moves the focus from the current focus item in a direction; true when the key is taken.
    Q_INVOKABLE bool moveFocus(Direction direction);
    // The focusable descendants of this group, in item-tree (traversal) order.
    Q_INVOKABLE QList<QQuickItem*> focusables() const;
    // The candidate that the geometric search picks, or none.
    Q_INVOKABLE QQuickItem* nearestInDirection(QQuickItem* from, Direction direction) const;

    // A control that keyboard traversal can reach: focusable by Tab, visible, enabled, not empty.
    static bool isFocusable(const QQuickItem* item);
    // All focusable items below root (root itself excluded), in tree order.
    static void collectFocusables(const QQuickItem* root, QList<QQuickItem*>& out);
    // The geometric choice: index of the rectangle nearest to `from` in the direction, or -1.
    // Rectangles lying beyond `from` in the direction are candidates; those overlapping it on the
    // cross axis come first, nearest by the gap along the direction, then by the cross offset;
    // otherwise the one nearest by weighted centre distance.
    static int nearestRect(const QRectF& from, const QList<QRectF>& candidates, Direction direction);
    // The nearest group above an item (the item itself included), or none.
    static FocusTraversalGroup* groupOf(QQuickItem* item);
    // Scrolls every Flickable above the item so that the item is shown.
    static void ensureVisible(QQuickItem* item);
    // Runs the layout work still pending below root (positioners, layouts), innermost first, so
    // that a key that arrives right after a change already sees the new places.
    static void polishBelow(QQuickItem* root);

signals:
    void policyChanged();
    void traversalEnabledChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    virtual QQuickItem* findInDirection(QQuickItem* from, Direction direction);

private:
    QJSValue policy_;
    bool traversalEnabled_ = true;
};

}  // namespace nuvaro
