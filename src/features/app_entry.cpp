// The application library's entry point, called by the runner with the main window.

#include "features/app/app_main.h"
#include "platform/app_host.h"

#include <QQuickView>

#include <exception>

extern "C" Q_DECL_EXPORT bool nuvaroAppEntry(nuvaro::platform::AppHost* host)
{
    if (!host || !host->view)
        return false;
    QQuickView* view = host->view;
    // The window clears to the dark background until the root component is shown.
    view->setColor(QColor(0x07, 0x17, 0x19));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // The start-up continues in the event loop (the library opens on its own thread); the task
    // lives for the run.
    static QCoro::Task<> start;
    start = nuvaro::startApplication(view);
    return true;
}
