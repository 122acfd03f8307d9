/*
 * Builds the information panel's content from a channel, a programme and a moment, keeping nothing
 * between calls. Channel values go in first and the programme then replaces or adds to them, so a
 * channel without a programme still shows its name and group.
 */
#include "features/live/channel_info.h"

#include <QDateTime>

#include <algorithm>

namespace nuvaro::live {

QString hm(qint64 utcMs, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, zone).toString(QStringLiteral("HH:mm"));
}

ChannelInfo channelInfo(const std::optional<LibraryChannel>& channel, const std::optional<EpgProgramme>& programme,
                        qint64 nowMs, const QTimeZone& zone)
{
    ChannelInfo info;
    if (!channel)
        return info;
    info.empty = false;
    info.group = channel->group;
    info.title = channel->name;
    if (!programme)
        return info;
    const EpgProgramme& p = *programme;
    if (!p.title.isEmpty())
        info.title = p.title;
    info.hasProgramme = true;
    info.timeSpan = hm(p.start, zone) + QStringLiteral(" – ") + hm(p.stop, zone);
    info.onNow = p.start <= nowMs && p.stop > nowMs;
    if (info.onNow) {
        // At least one second, so the division below never has a zero divisor. With 900 of 3600
        // seconds elapsed, progress is 0.25.
        const qint64 total = std::clamp<qint64>((p.stop - p.start) / 1000, 1, qint64(1) << 30);
        const qint64 elapsed = (nowMs - p.start) / 1000;
        info.progress = std::clamp(double(elapsed) / double(total), 0.0, 1.0);
        // Rounds down: 119 seconds left give 1.
        info.minutesLeft = (p.stop - nowMs) / 60'000;
    }
    if (p.desc && !p.desc->isEmpty()) {
        info.description = *p.desc;
        info.descriptionKey = channel->id + QLatin1Char('|') + QString::number(p.start);
    }
    return info;
}

}  // namespace nuvaro::live
