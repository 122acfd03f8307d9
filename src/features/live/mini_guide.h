#pragma once
// The live page's mini guide arithmetic: the eight-hour window floored to the half hour in UTC,
// the pixel scale, overlap removal, the drawable blocks, the programme the information panel
// describes, the pan and drag offsets and the guide freshness rule. Pure functions and values,
// so the controller and the QML share one set of rules.

#include "sourcekit/xmltv_parser.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace nuvaro::live {

inline constexpr int kWindowHours = 8;
inline constexpr int kPixelsPerMinute = 5;
inline constexpr double kTimelineWidth = kWindowHours * 60 * kPixelsPerMinute;  // 2400
inline constexpr double kPanStep = 30 * kPixelsPerMinute;                       // half an hour, 150
inline constexpr qint64 kMinuteMs = 60'000;
inline constexpr qint64 kHourMs = 3'600'000;
inline constexpr double kMinBlockWidth = 4;
inline constexpr double kCullMargin = 40;
inline constexpr double kLabelKeep = 90;

// The same UTC date and hour, minutes 0 or 30, no seconds.
qint64 floorHalfHour(qint64 utcMs);

// The guide query of a window: one hour before its start to its end.
struct WindowQuery {
    qint64 from = 0;
    qint64 to = 0;
};
WindowQuery windowQuery(qint64 windowStart);

// Whole seconds from the window start to t (towards zero), as pixels, clamped to the timeline.
double xFor(qint64 windowStart, qint64 t);

// One drawable programme block, in timeline pixels: what its drawing needs of the programme
// (its title, and its times, which name it), not a copy of the whole programme.
struct Segment {
    Segment() = default;
    Segment(const EpgProgramme& programme, double left, double right)
        : title(programme.title), start(programme.start), stop(programme.stop), left(left), right(right)
    {
    }
    QString title;
    qint64 start = 0;
    qint64 stop = 0;
    double left = 0;
    double right = 0;
};

// Sorted by start; a programme that overlaps the last one kept cuts it at its own start (or
// drops it when it starts at the same time).
QList<EpgProgramme> withoutOverlaps(QList<EpgProgramme> programmes);

// The blocks of an overlap-free list: nothing that ended by the window start, nothing under
// 4 pixels.
QList<Segment> segmentsFor(qint64 windowStart, const QList<EpgProgramme>& programmes);

using ProgrammeMap = QHash<QString, QList<EpgProgramme>>;
using SegmentMap = QHash<QString, QList<Segment>>;

// Overlap removal and segments for every guide id of a window answer.
struct GuideWindow {
    ProgrammeMap programmes;
    SegmentMap segments;
};
GuideWindow buildWindow(qint64 windowStart, const ProgrammeMap& answer);

// The time the information panel describes: 20 minutes after the visible left edge once the
// timeline has been panned, else now.
qint64 probeTime(qint64 windowStart, double targetOffset, qint64 nowMs);

// The first programme running at the probe, else the first after it, else none.
std::optional<EpgProgramme> programmeAt(const QList<EpgProgramme>& programmes, qint64 probe);

// The programme running now (start <= now < stop), or none.
std::optional<EpgProgramme> programmeOnNow(const QList<EpgProgramme>& programmes, qint64 nowMs);

// Horizontal offsets of the timeline: where panning aims and what is drawn.
double maxOffset(double viewportWidth);
// The target after one half-hour step; equal to the current target when nothing moves.
double panTarget(double targetOffset, int direction, double viewportWidth);
// The offset after a drag movement of dx pixels from the shown offset.
double dragOffset(double shownOffset, double dx, double viewportWidth);

// A block as the row draws it at shown offset v in a viewport of width V.
struct PlacedBlock {
    int segment = -1;  // index into the row's segments; -1 for the placeholder
    double x = 0;
    double width = 0;
    double labelShift = 0;
};
// The blocks of a row that lie within 40 pixels of the viewport; a row without segments gets
// one empty placeholder across the whole timeline.
QList<PlacedBlock> placeBlocks(const QList<Segment>& segments, double shownOffset, double viewportWidth);

// The now line's x in page coordinates, or none when it lies outside the viewport.
std::optional<double> nowLineX(qint64 windowStart, qint64 nowMs, double columnWidth, double shownOffset,
                               double viewportWidth);

// Whether the stored guide needs an update: when forced, when nothing was imported, when the
// last import is older than 12 hours, or when the stored guide ends within 3 hours and the last
// import is older than 30 minutes.
bool guideNeedsUpdate(bool force, std::optional<qint64> lastImportMs, std::optional<qint64> lastStopMs, qint64 nowMs);

}  // namespace nuvaro::live
