/*
 * Calculations without state, callable from QML: an address filter, a marquee duration, a growing
 * rectangle and an easing curve.
 */
#include "features/common/common_ui.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace nuvaro {

QString CommonUi::usableImageAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    if (url.host().isEmpty() || !url.userInfo().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

int CommonUi::marqueeScrollMs(qreal extent)
{
    return std::clamp(int(std::lround(extent * 25)), 500, 9000);
}

// The position shrinks to 0 while the size grows: from (100, 50) with 200 × 100 in an 800 × 600
// window, t = 0.5 gives kx = 0.25 + 0.75 × 0.5 = 0.625, so left is 50 and the width 500.
QRectF CommonUi::growRect(const QRectF& from, qreal windowWidth, qreal windowHeight, qreal t)
{
    // Without a window size the scales below would divide by zero.
    if (windowWidth <= 0 || windowHeight <= 0)
        return from;
    const qreal sx = from.width() / windowWidth;
    const qreal sy = from.height() / windowHeight;
    const qreal kx = sx + (1 - sx) * t;
    const qreal ky = sy + (1 - sy) * t;
    return QRectF(from.left() * (1 - t), from.top() * (1 - t), windowWidth * kx, windowHeight * ky);
}

qreal CommonUi::easeInOutCubic(qreal x)
{
    x = std::clamp(x, qreal(0), qreal(1));
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}

}  // namespace nuvaro
