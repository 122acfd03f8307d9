#include "features/frame/shell_frame.h"

#include <algorithm>

namespace nuvaro {

MenuSlideGeometry menuSlideGeometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating)
{
    MenuSlideGeometry g;
    const qreal target = hidden ? 0 : menuWidth;
    g.pageX = target;
    g.pageShift = v - target;
    if (menuWidth <= 0)
        return g;
    if (!hidden && !animating) {
        g.clipWidth = v;
        g.panelShift = 0;
    } else {
        // Leaving, the menu moves faster than the page area follows, by up to the parallax.
        const qreal share = std::clamp(1 - v / menuWidth, 0.0, 1.0);
        g.clipWidth = menuWidth;
        g.panelShift = menuWidth - v + parallax * share;
    }
    return g;
}

QVariantMap MenuSlide::geometry(qreal v, qreal menuWidth, qreal parallax, bool hidden, bool animating)
{
    const MenuSlideGeometry g = menuSlideGeometry(v, menuWidth, parallax, hidden, animating);
    return {{QStringLiteral("pageX"), g.pageX},
            {QStringLiteral("pageShift"), g.pageShift},
            {QStringLiteral("clipWidth"), g.clipWidth},
            {QStringLiteral("panelShift"), g.panelShift}};
}

BackExitGuard::BackExitGuard(QObject* parent) : QObject(parent)
{
    exitTimer_.setSingleShot(true);
    exitTimer_.setInterval(kExitWindowMs);
}

BackExitGuard::~BackExitGuard() { exitTimer_.stop(); }

void BackExitGuard::setHandler(const QJSValue& handler)
{
    handler_ = handler;
    emit handlerChanged();
}

void BackExitGuard::setMessage(const QString& text)
{
    if (message_ == text)
        return;
    message_ = text;
    emit messageChanged();
}

void BackExitGuard::setGuard(bool on)
{
    if (guard_ == on)
        return;
    guard_ = on;
    emit guardChanged();
}

void BackExitGuard::setExitOnSecondBack(bool on)
{
    if (exitOnSecondBack_ == on)
        return;
    exitOnSecondBack_ = on;
    if (!on)
        exitTimer_.stop();
    emit exitOnSecondBackChanged();
}

bool BackExitGuard::popRequested()
{
    if (!guard_)
        return true;
    backStep();
    return false;
}

bool BackExitGuard::callHandler()
{
    if (nativeHandler_)
        return nativeHandler_();
    if (!handler_.isCallable())
        return false;
    const QJSValue result = handler_.call();
    return result.isBool() && result.toBool();
}

void BackExitGuard::backStep()
{
    if (callHandler()) {
        exitTimer_.stop();
        return;
    }
    if (!exitOnSecondBack_)
        return;
    if (!exitTimer_.isActive()) {
        emit showMessage(message_);
        exitTimer_.start();
        return;
    }
    exitTimer_.stop();
    emit exitRequested();
}

}  // namespace nuvaro
