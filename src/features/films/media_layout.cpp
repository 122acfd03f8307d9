/*
 * Turns widths, heights and scroll offsets into sizes and positions, as free functions that hold
 * no state and can be called in any order. Each result depends on the arguments alone. Sizes and
 * scroll targets are clamped, so a page that has not been laid out yet still gets a usable number,
 * and searches that find nothing answer with an empty optional or -1.
 */
#include "features/films/media_layout.h"

#include <algorithm>
#include <cmath>

namespace nuvaro {

namespace catalogue {

qreal tileWidthLimit(qreal width) { return width >= 700 ? 160 : 190; }

qreal tileHeight(qreal width) { return width >= 700 ? 230 : 270; }

int columns(qreal width)
{
    // Rounding up keeps tiles at or below the limit: a width of 1000 gives 952 / 172 = 5.53, so 6
    // columns. A width of 0 gives a count below 1, which the clamp lifts to 1.
    const double count = std::ceil((width - 2 * sideInset) / (tileWidthLimit(width) + spacing));
    return int(std::clamp(count, 1.0, 1000.0));
}

}  // namespace catalogue

namespace shelves {

qreal posterHeight(qreal height, bool compact)
{
    if (compact)
        return 200;
    return std::clamp(std::floor((height - 96) / 2), 140.0, 210.0);
}

qreal heroHeight(qreal height, qreal width)
{
    const qreal tall = std::clamp(height - 24, 300.0, 1000.0);
    // The upper bound is at least 300 from the line above, so the clamp's bounds cannot cross. A
    // screen 800 wide and 1200 high gives 840.
    if (height > width)
        return std::clamp(1.05 * width, 300.0, tall);
    return tall;
}

std::optional<qreal> revealTarget(int index, qreal posterWidth, qreal offset, qreal viewWidth, qreal maxOffset)
{
    // With posters 140 wide, index 3 starts at 4 + 3 × 154 = 466. At offset 0 in a view of 500 its
    // right edge plus inset, 630, is cut off, so the target is 130. The left edge is tested first
    // and wins when a poster is wider than the view.
    const qreal x = leadingInset + index * (posterWidth + posterGap);
    std::optional<qreal> target;
    if (offset > x - leadingInset)
        target = x - leadingInset;
    else if (offset + viewWidth < x + posterWidth + trailingInset)
        target = x + posterWidth + trailingInset - viewWidth;
    if (target)
        target = std::clamp(*target, 0.0, std::max(0.0, maxOffset));
    return target;
}

}  // namespace shelves

QRectF coverCrop(qreal sw, qreal sh, qreal w, qreal h, qreal alignY)
{
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0)
        return QRectF(0, 0, 1, 1);
    // The larger ratio fills the box on both axes. A picture of 1600 × 900 in a box of 800 × 800
    // scales by 0.889, so 0.5625 of its width is visible, starting at 0.21875. The min calls below
    // absorb rounding above 1.
    const qreal scale = std::max(w / sw, h / sh);
    const qreal sx = std::min(1.0, w / scale / sw);
    const qreal sy = std::min(1.0, h / scale / sh);
    return QRectF((1 - sx) * 0.5, (1 - sy) * std::clamp(alignY, 0.0, 1.0), sx, sy);
}

QString positionClock(qint64 positionMs)
{
    const qint64 p = std::max<qint64>(0, positionMs);
    // These are totals, not remainders: 3,725,000 ms gives 1 hour, 62 minutes and 3725 seconds,
    // and the subtractions below leave 1:02:05.
    const qint64 hours = p / 3'600'000;
    const qint64 minutes = p / 60'000;
    const qint64 seconds = p / 1000;
    if (hours < 1)
        return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes - 60 * hours, 2, 10, QLatin1Char('0'))
        .arg(seconds - 60 * minutes, 2, 10, QLatin1Char('0'));
}

namespace categories {

Layout layout(bool compact, bool wide, qreal width)
{
    if (compact)
        return Layout::Chips;
    // The wide flag only lowers the column's threshold from 720 to 480; compact has already been
    // decided above.
    if (width >= 720 || (wide && width >= 480))
        return Layout::Column;
    return Layout::Button;
}

QString label(const std::optional<QString>& group, const QString& allGroups, const QString& ungrouped)
{
    if (!group)
        return allGroups;
    if (group->isEmpty())
        return ungrouped;
    return *group;
}

int step(const QList<QRectF>& rows, const QRectF& current, bool down)
{
    // Sorts indices instead of rectangles, because the caller needs the position in its own list.
    // The 1 px margin below keeps the current row, or one level with it, from being its own
    // neighbour.
    QList<int> order(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rows[a].top() < rows[b].top(); });
    const qreal centre = current.center().y();
    if (down) {
        for (int i : order)
            if (rows[i].center().y() > centre + 1)
                return i;
        return -1;
    }
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        if (rows[*it].center().y() < centre - 1)
            return *it;
    return -1;
}

}  // namespace categories

}  // namespace nuvaro
