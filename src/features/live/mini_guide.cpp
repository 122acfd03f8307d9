/*
 * Turns programme lists and clock readings into pixel positions on a fixed eight-hour timeline. A
 * guide answer enters through buildWindow, which strips overlaps and converts what is left into
 * blocks measured from the window start. When a row is drawn, placeBlocks moves those blocks by
 * the scroll offset and leaves out the ones far from the viewport. The functions keep no state:
 * times are UTC milliseconds, and the current time is passed in by the caller.
 */
#include "features/live/mini_guide.h"

#include <algorithm>
#include <cmath>

namespace nuvaro::live {

qint64 floorHalfHour(qint64 utcMs)
{
    constexpr qint64 half = 30 * kMinuteMs;
    // Floor division, so that times before the epoch floor downwards too.
    qint64 q = utcMs / half;
    // Integer division rounds towards zero: for -1 ms q is 0 with remainder -1, so q becomes -1
    // and the result -1800000. An exact multiple has remainder 0 and stays.
    if (utcMs % half < 0)
        --q;
    return q * half;
}

WindowQuery windowQuery(qint64 windowStart)
{
    return {windowStart - kHourMs, windowStart + kWindowHours * kHourMs};
}

double xFor(qint64 windowStart, qint64 t)
{
    const qint64 seconds = (t - windowStart) / 1000;  // towards zero
    // 90 seconds become 7.5 pixels.
    const double x = double(seconds) / 60.0 * kPixelsPerMinute;
    return std::clamp(x, 0.0, kTimelineWidth);
}

QList<EpgProgramme> withoutOverlaps(QList<EpgProgramme> programmes)
{
    auto byStart = [](const EpgProgramme& a, const EpgProgramme& b) { return a.start < b.start; };
    // The guide store delivers each list in start order: then nothing needs sorting, and a list
    // without overlaps comes back as it is (shared, not copied).
    if (!std::is_sorted(programmes.cbegin(), programmes.cend(), byStart))
        std::sort(programmes.begin(), programmes.end(), byStart);
    // Indexing through a const reference keeps the shared list from detaching, which a non-const
    // operator[] would cause.
    const QList<EpgProgramme>& sorted = programmes;
    bool overlaps = false;
    // Comparing neighbours is enough in start order: a programme that reaches into a later one
    // also reaches into the one right after it.
    for (qsizetype i = 1; i < sorted.size() && !overlaps; ++i)
        overlaps = sorted[i].start < sorted[i - 1].stop;
    if (!overlaps)
        return programmes;
    QList<EpgProgramme> kept;
    kept.reserve(sorted.size());
    for (const EpgProgramme& p : sorted) {
        // 10:00-12:00 followed by 10:30-11:00 gives 10:00-10:30 and 10:30-11:00; the cut-off rest
        // after 11:00 stays empty.
        if (!kept.isEmpty() && p.start < kept.last().stop) {
            EpgProgramme last = kept.takeLast();
            if (last.start < p.start) {
                last.stop = p.start;
                kept.append(std::move(last));
            }
        }
        kept.append(p);
    }
    return kept;
}

QList<Segment> segmentsFor(qint64 windowStart, const QList<EpgProgramme>& programmes)
{
    QList<Segment> out;
    out.reserve(programmes.size());
    for (const EpgProgramme& p : programmes) {
        if (p.stop <= windowStart)
            continue;
        const double left = xFor(windowStart, p.start);
        const double right = xFor(windowStart, p.stop);
        // A programme beyond the window has both edges clamped to 2400, so its width is 0 and it
        // drops out here. Four pixels are 48 seconds.
        if (right - left >= kMinBlockWidth)
            out.append(Segment(p, left, right));
    }
    return out;
}

GuideWindow buildWindow(qint64 windowStart, const ProgrammeMap& answer)
{
    GuideWindow w;
    w.programmes.reserve(answer.size());
    w.segments.reserve(answer.size());
    for (auto it = answer.cbegin(); it != answer.cend(); ++it) {
        QList<EpgProgramme> clean = withoutOverlaps(it.value());
        // The segments are built first, because the move below empties the list.
        w.segments.insert(it.key(), segmentsFor(windowStart, clean));
        w.programmes.insert(it.key(), std::move(clean));
    }
    return w;
}

qint64 probeTime(qint64 windowStart, double targetOffset, qint64 nowMs)
{
    if (targetOffset > 1) {
        // std::round rounds halves away from zero.
        const qint64 minutes = qint64(std::round(targetOffset / kPixelsPerMinute)) + 20;
        return windowStart + minutes * kMinuteMs;
    }
    return nowMs;
}

std::optional<EpgProgramme> programmeAt(const QList<EpgProgramme>& programmes, qint64 probe)
{
    for (const EpgProgramme& p : programmes)
        if (p.start <= probe && probe < p.stop)
            return p;
    // The first hit is the nearest one only because the list is in start order.
    for (const EpgProgramme& p : programmes)
        if (probe < p.start)
            return p;
    return std::nullopt;
}

std::optional<EpgProgramme> programmeOnNow(const QList<EpgProgramme>& programmes, qint64 nowMs)
{
    for (const EpgProgramme& p : programmes)
        if (p.start <= nowMs && nowMs < p.stop)
            return p;
    return std::nullopt;
}

double maxOffset(double viewportWidth)
{
    return std::max(kTimelineWidth - viewportWidth, 0.0);
}

double panTarget(double targetOffset, int direction, double viewportWidth)
{
    return std::clamp(targetOffset + direction * kPanStep, 0.0, maxOffset(viewportWidth));
}

double dragOffset(double shownOffset, double dx, double viewportWidth)
{
    return std::clamp(shownOffset - dx, 0.0, maxOffset(viewportWidth));
}

QList<PlacedBlock> placeBlocks(const QList<Segment>& segments, double v, double viewport)
{
    QList<PlacedBlock> out;
    auto place = [&](int index, double left, double right) {
        if (right - v < -kCullMargin || left - v > viewport + kCullMargin)
            return;
        // The label follows the left edge but keeps 90 pixels: for a block from 0 to 300, v = 100
        // shifts it by 100 and v = 250 by 210. The inner max keeps the upper bound from going
        // below 0, which std::clamp requires.
        const double shift = std::clamp(v - left, 0.0, std::max(right - left - kLabelKeep, 0.0));
        out.append(PlacedBlock{index, left - v, right - left - 2, shift});
    };
    if (segments.isEmpty()) {
        place(-1, 0, kTimelineWidth);
        return out;
    }
    for (int i = 0; i < segments.size(); ++i)
        place(i, segments[i].left, segments[i].right);
    return out;
}

std::optional<double> nowLineX(qint64 windowStart, qint64 nowMs, double columnWidth, double v, double viewport)
{
    const qint64 seconds = (nowMs - windowStart) / 1000;
    // Not clamped as in xFor, so that a time outside the viewport can be told from one at its
    // edge.
    const double x = double(seconds) / 60.0 * kPixelsPerMinute + columnWidth - v;
    if (x < columnWidth || x > columnWidth + viewport)
        return std::nullopt;
    return x;
}

bool guideNeedsUpdate(bool force, std::optional<qint64> lastImportMs, std::optional<qint64> lastStopMs, qint64 nowMs)
{
    if (force || !lastImportMs)
        return true;
    const qint64 age = nowMs - *lastImportMs;
    // An unknown end counts as a short guide.
    const bool shortGuide = !lastStopMs || *lastStopMs < nowMs + 3 * kHourMs;
    if (age > 12 * kHourMs)
        return true;
    return shortGuide && age > 30 * kMinuteMs;
}

}  // namespace nuvaro::live
