// The application library's entry point, called by the runner with the main window.

#include "platform/app_host.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>

extern "C" Q_DECL_EXPORT bool nuvaroAppEntry(nuvaro::platform::AppHost* host)
{
    if (!host || !host->view)
        return false;
    QQuickView* view = host->view;
    // Until start-up is built, the root is an empty window over the dark background.
    view->setColor(QColor(0x07, 0x17, 0x19));
    auto* component = new QQmlComponent(view->engine(), view);
    component->setData("import QtQuick\nItem {}\n", QUrl());
    QObject* root = component->create();
    if (!root)
        return false;
    view->setContent(QUrl(), component, root);
    return true;
}
