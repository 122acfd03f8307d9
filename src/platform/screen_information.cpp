/*
 * Reports the size and pixel ratio of the window's screen, or of the primary screen when the
 * window has none, and falls back to an empty size and 1.0 without any screen.
 */
#include "platform/screen_information.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace nuvaro::platform {

ScreenInformation::ScreenInformation(QWindow* window, QObject* parent) : QObject(parent), window_(window) {}

static QScreen* screenOf(QWindow* window)
{
    if (window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

QSizeF ScreenInformation::logicalSize() const
{
    QScreen* s = screenOf(window_);
    return s ? QSizeF(s->size()) : QSizeF();
}

qreal ScreenInformation::devicePixelRatio() const
{
    QScreen* s = screenOf(window_);
    return s ? s->devicePixelRatio() : 1.0;
}

}  // namespace nuvaro::platform
