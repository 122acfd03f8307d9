#pragma once
// Dates and times of the guide grid in the language of the screen, in local time: the
// abbreviated month-day-year date and the 24-hour hour-minute time.

#include <QString>

namespace nuvaro::guide_dates {

// The day of an instant (ms since the epoch) in the language's short month-day-year form:
// "Dec 31, 2026" in English, "31 dec. 2026" in Swedish.
QString date(qint64 ms, const QString& language);
// The instant's local time in the language's 24-hour hour-minute form: "14:30", Finnish "14.30".
QString time(qint64 ms, const QString& language);
// "14:30–15:00".
QString span(qint64 startMs, qint64 stopMs, const QString& language);

}  // namespace nuvaro::guide_dates
