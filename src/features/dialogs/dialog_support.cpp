/*
 * Answers whether an item is still on screen and puts a short message into an item's window, both
 * from the item alone, with no state kept between calls.
 */
#include "features/dialogs/dialog_support.h"

#include "features/ui/navigator.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace nuvaro {

bool stillShown(const QPointer<QQuickItem>& item)
{
    if (!item || !item->window())
        return false;
    // An item outside any route counts as shown as long as it has a window.
    const Route* route = Route::of(item);
    return !route || !route->isClosed();
}

void showSnackBar(QQuickItem* context, const QString& text)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window)
        return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Nuvaro/SnackBar.qml")));
    auto* bar = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("objectName"), QStringLiteral("dialogs.snackBar")}}));
    if (!bar) {
        qWarning("dialogs: the snack bar could not be created: %s", qPrintable(component.errorString()));
        return;
    }
    // C++ ownership keeps the QML engine's garbage collector from deleting the bar. The QObject
    // parent deletes it along with the window's content, and the visual parent makes it appear
    // there.
    QQmlEngine::setObjectOwnership(bar, QQmlEngine::CppOwnership);
    bar->setParent(window->contentItem());
    bar->setParentItem(window->contentItem());
    QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, text));
    QPointer<QQuickItem> guard(bar);
    QObject::connect(bar, &QQuickItem::visibleChanged, bar, [guard] {
        if (guard && !guard->isVisible())
            guard->deleteLater();
    });
}

}  // namespace nuvaro
