#pragma once
// Named focus targets: a control that other code must be able to reach (to focus it, press it or
// check it in a test) carries a unique objectName such as "shell.search". The registry finds a
// shown item of that name in a window and can give it the focus.

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace nuvaro {

class FocusRegistry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static FocusRegistry* instance();
    static FocusRegistry* create(QQmlEngine*, QJSEngine*);

    // The first visible item named `name` below root, depth first in child order.
    static QQuickItem* find(QQuickItem* root, const QString& name);
    static QQuickItem* find(QQuickWindow* window, const QString& name);
    // Gives the named item in the window of `context` the focus; false when there is none.
    Q_INVOKABLE bool focus(QQuickItem* context, const QString& name);
    // The named item in the window of `context`, or none.
    Q_INVOKABLE QQuickItem* item(QQuickItem* context, const QString& name);
    // The objectName of the item that has the keyboard focus in the window of `context`, or the
    // name of its nearest named ancestor; empty when nothing named has it.
    Q_INVOKABLE QString focusedName(QQuickItem* context) const;
    static QString focusedName(QQuickWindow* window);

private:
    FocusRegistry() = default;
};

}  // namespace nuvaro
