#pragma once
// What the live page's information panel shows for a channel and a programme at a time.

#include "data/library_records.h"
#include "sourcekit/xmltv_parser.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace nuvaro::live {

// Local time as two-digit hours and minutes ("07:05") in the given zone.
QString hm(qint64 utcMs, const QTimeZone& zone = QTimeZone::systemTimeZone());

struct ChannelInfo {
    bool empty = true;           // no channel: the panel shows nothing
    QString title;               // the programme's title, else the channel name
    bool hasProgramme = false;   // the time line shows the programme's span
    QString timeSpan;            // "hm(start) – hm(stop)"
    bool onNow = false;          // start <= now < stop
    double progress = 0;         // 0 … 1, while on now
    qint64 minutesLeft = 0;      // whole minutes to the stop, while on now
    QString group;
    QString description;         // empty: no description area
    QString descriptionKey;      // channel id "|" programme start
};

ChannelInfo channelInfo(const std::optional<LibraryChannel>& channel, const std::optional<EpgProgramme>& programme,
                        qint64 nowMs, const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace nuvaro::live
