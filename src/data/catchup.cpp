/*
 * Reads a live entry's archive capability and turns one of its past programmes into a playable
 * entry. The capability travels as text: fromXtream or fromM3u produces a CatchupInfo, ref writes
 * it out, and playable gets it back through fromRef before it checks the archive window. From
 * there an Xtream source gets a timeshift address corrected by the server's clock offset, and
 * other sources get an expanded M3U template. The offsets are shared by all Catchup objects
 * through a map keyed by host and guarded by a mutex. Unusable data gives no result rather than an
 * error, except for an Xtream configuration that does not validate.
 */
#include "data/catchup.h"

#include "base/clock.h"
#include "base/sha256.h"
#include "data/playlist_importer.h"
#include "sourcekit/xtream_client.h"
#include "sourcekit/xtream_credentials.h"
#include "sourcekit/xtream_urls.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <mutex>

namespace nuvaro {

using namespace std::chrono_literals;

namespace {

// Only "append", "default" and "shift" have rules of their own in expandM3u; the other modes
// depend on the entry's template.
const QStringList& m3uModes()
{
    static const QStringList modes = {"default", "append", "shift", "flussonic", "flussonic-ts", "fs", "xc"};
    return modes;
}

// A whole number as written in a provider's text ("7", "+7", " 7 "); none for anything else,
// including numbers beyond 64 bits.
std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A sign is accepted only in first place and with something after it, so "+" alone or "7-"
    // gives none.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if ((c < u'0' || c > u'9') && !(i == 0 && t.size() > 1 && (c == u'+' || c == u'-')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Rounds toward negative infinity, where C++ division rounds toward zero: -1500 by 1000 gives -2,
// not -1. Times before 1970 thus fall into the right second.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 seconds(const QDateTime& t) { return floorDiv(t.toMSecsSinceEpoch(), 1000); }

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The "$" is optional, so "${start}" and "{start}" both match. The closing brace is part of each
// pattern, which keeps "{utc}" from matching inside "{utcend}".
struct FillPatterns {
    QRegularExpression start{QStringLiteral("\\$?\\{(utc|start)\\}")};
    QRegularExpression end{QStringLiteral("\\$?\\{(utcend|end)\\}")};
    QRegularExpression now{QStringLiteral("\\$?\\{(lutc|timestamp|now)\\}")};
    QRegularExpression duration{QStringLiteral("\\$?\\{duration\\}")};
    QRegularExpression offset{QStringLiteral("\\$?\\{offset\\}")};
};

// Replaces the placeholders with whole seconds and with the start's UTC date fields. With start
// 1000, stop 4600 and now 8200, "{duration}" becomes 3600 and "{offset}" 7200. Inserted values are
// numbers, so a later replacement cannot mistake them for a placeholder.
QString fill(QString text, const QDateTime& start, const QDateTime& stop, const QDateTime& now)
{
    // Each thread compiles its patterns once and then reuses them.
    thread_local const FillPatterns p;
    const qint64 s = seconds(start), e = seconds(stop), n = seconds(now);
    text.replace(p.start, QString::number(s));
    text.replace(p.end, QString::number(e));
    text.replace(p.now, QString::number(n));
    text.replace(p.duration, QString::number(e - s));
    text.replace(p.offset, QString::number(n - s));
    const QDateTime utc = start.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    // These names are case-sensitive: "{m}" is the month and "{M}" the minute.
    text.replace(QStringLiteral("{Y}"), QString::number(d.year()));
    text.replace(QStringLiteral("{m}"), twoDigits(d.month()));
    text.replace(QStringLiteral("{d}"), twoDigits(d.day()));
    text.replace(QStringLiteral("{H}"), twoDigits(t.hour()));
    text.replace(QStringLiteral("{M}"), twoDigits(t.minute()));
    text.replace(QStringLiteral("{S}"), twoDigits(t.second()));
    return text;
}

// The parsed URL serves only for the check; the text is returned unchanged, without QUrl's
// re-encoding.
std::optional<QString> webAddress(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return text;
}

// The server clocks seen so far, by host.
std::mutex offsetsMutex;
// Callers hold offsetsMutex for as long as they use the returned reference or an iterator into the
// map.
QHash<QString, std::chrono::minutes>& offsets()
{
    static QHash<QString, std::chrono::minutes> map;
    return map;
}

}  // namespace

// Seven days with mode "shift" and no source give catchup:{"d":7,"m":"shift"}. fromRef reads the
// same keys and prefix, so the two must change together.
QString CatchupInfo::ref() const
{
    Json object = Json::object();
    object["d"] = days;
    if (mode)
        object["m"] = toStd(*mode);
    if (source)
        object["s"] = toStd(*source);
    return QStringLiteral("catchup:") + toQString(object.dump());
}

std::optional<CatchupInfo> CatchupInfo::fromXtream(const Json& item)
{
    const Json* archive = member(item, "tv_archive");
    const Json* duration = member(item, "tv_archive_duration");
    // A null counts as absent: its text form "null" never reads as "1" or as a number.
    if (!archive || textForm(*archive) != QLatin1String("1") || !duration)
        return std::nullopt;
    const std::optional<qint64> days = wholeNumber(textForm(*duration));
    if (!days || *days <= 0)
        return std::nullopt;
    // The cap is applied in 64 bits, before the narrowing to int, so a huge number becomes 60
    // instead of wrapping.
    return CatchupInfo{int(std::min<qint64>(*days, maxDays)), std::nullopt, std::nullopt};
}

std::optional<CatchupInfo> CatchupInfo::fromM3u(const TextMap& attributes)
{
    std::optional<QString> mode;
    if (const QString* m = attributes.find(QLatin1StringView("catchup")))
        mode = m->toLower();
    std::optional<QString> source;
    if (const QString* s = attributes.find(QLatin1StringView("catchup-source")))
        source = *s;
    QString daysText;
    // The first key present decides, even when its value is unusable: "catchup-days" of "0" gives
    // none although "timeshift" says "7".
    for (const char* key : {"catchup-days", "timeshift", "tvg-rec"}) {
        if (const QString* d = attributes.find(QLatin1StringView(key))) {
            daysText = *d;
            break;
        }
    }
    const std::optional<qint64> days = wholeNumber(daysText);
    if (!days || *days <= 0)
        return std::nullopt;
    // Without a mode, a non-empty template is the only sign of catch-up; a number of days alone is
    // not enough.
    if (!mode && (!source || source->isEmpty()))
        return std::nullopt;
    if (mode && !m3uModes().contains(*mode))
        return std::nullopt;
    return CatchupInfo{int(std::min<qint64>(*days, maxDays)), mode, source};
}

std::optional<CatchupInfo> CatchupInfo::fromRef(const std::optional<QString>& text)
{
    static const QString prefix = QStringLiteral("catchup:");
    if (!text || !text->startsWith(prefix))
        return std::nullopt;
    const std::optional<Json> object = parseJson(text->mid(prefix.size()).toUtf8());
    if (!object || !object->is_object())
        return std::nullopt;
    const Json* d = member(*object, "d");
    if (!d || !d->is_number_integer())
        return std::nullopt;
    // An unsigned value may not fit a signed 64-bit number, so it is capped first. The cap of 1000
    // still lies above maxDays, so such a value is refused below. Unlike the two readers above,
    // this one does not reduce excess days to 60.
    const qint64 days = d->is_number_unsigned() ? qint64(std::min<quint64>(d->get<quint64>(), 1000))
                                                : d->get<qint64>();
    if (days < 1 || days > maxDays)
        return std::nullopt;
    CatchupInfo info;
    info.days = int(days);
    info.mode = stringMember(*object, "m");
    info.source = stringMember(*object, "s");
    return info;
}

bool CatchupInfo::covers(const QDateTime& start, const QDateTime& now) const
{
    // The start must lie strictly before now, while the far edge is included: with 7 days, an age
    // of exactly 604,800,000 ms still counts. The multiplication needs 64 bits, since 60 days are
    // 5,184,000,000 ms.
    const qint64 s = start.toMSecsSinceEpoch();
    const qint64 n = now.toMSecsSinceEpoch();
    return s < n && n - s <= qint64(days) * 24 * 3600 * 1000;
}

Catchup::Catchup(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock)
    : http_(std::move(http)), clock_(clock ? std::move(clock) : Clock::system())
{
}

// The order of the branches matters: "append" and "shift" build on the live address whatever the
// template looks like, and "default" with a query template extends it. What remains needs a
// template that is either a full address or a suffix. The result must pass webAddress in every
// case.
std::optional<QString> Catchup::expandM3u(const CatchupInfo& info, const QString& liveUrl, const QDateTime& start,
                                          const QDateTime& stop, const QDateTime& now)
{
    const QString mode = info.mode.value_or(QStringLiteral("default"));
    const std::optional<QString>& tpl = info.source;
    std::optional<QString> address;
    if (mode == QLatin1String("append")) {
        address = liveUrl + fill(tpl.value_or(QStringLiteral("?utc={utc}&lutc={lutc}")), start, stop, now);
    } else if (mode == QLatin1String("default") && tpl && tpl->startsWith(u'?') && !tpl->contains(QLatin1String("://"))) {
        address = liveUrl + fill(*tpl, start, stop, now);
    } else if (mode == QLatin1String("shift")) {
        // This mode ignores the template. The separator depends on whether the live address
        // already has a query, so that its parameters survive.
        address = liveUrl + (liveUrl.contains(u'?') ? u'&' : u'?') + QStringLiteral("utc=") +
                  QString::number(seconds(start)) + QStringLiteral("&lutc=") + QString::number(seconds(now));
    } else if (tpl) {
        // A template with "://" replaces the live address; one that starts with "?", "&" or "/" is
        // appended to it. Other forms give no address.
        if (tpl->contains(QLatin1String("://")))
            address = fill(*tpl, start, stop, now);
        else if (tpl->startsWith(u'?') || tpl->startsWith(u'&') || tpl->startsWith(u'/'))
            address = liveUrl + fill(*tpl, start, stop, now);
    }
    if (!address)
        return std::nullopt;
    return webAddress(*address);
}

// Compares the server's wall clock, read as UTC, with its own timestamp. A clock showing 14:00 at
// 12:00 UTC differs by 7200 s, which gives 120 minutes. If the two values are 2 s apart, 7198 s
// becomes 119 minutes and rounds back to 120.
std::chrono::minutes Catchup::offsetFromServerInfo(const Json& reply)
{
    const Json* info = member(reply, "server_info");
    if (!info || !info->is_object())
        return 0min;
    const Json* timeNow = member(*info, "time_now");
    const Json* timestampNow = member(*info, "timestamp_now");
    if (!timeNow || timeNow->is_null() || !timestampNow || timestampNow->is_null())
        return 0min;

    QString wallText = textForm(*timeNow);
    const qsizetype space = wallText.indexOf(u' ');
    if (space >= 0)
        wallText[space] = u'T';
    // The wall clock's fields are read as if they were UTC; a text that names its own zone is
    // taken as that instant.
    QDateTime wall = QDateTime::fromString(wallText, Qt::ISODateWithMs);
    // A text without a zone parses as local time; it is parsed again with "Z" so that this
    // machine's own time zone does not enter the result.
    if (wall.isValid() && wall.timeSpec() != Qt::LocalTime)
        wall = wall.toUTC();
    else
        wall = QDateTime::fromString(wallText + u'Z', Qt::ISODateWithMs);
    const std::optional<qint64> instant = wholeNumber(textForm(*timestampNow));
    if (!wall.isValid() || !instant)
        return 0min;

    const qint64 diffSeconds = seconds(wall) - *instant;
    const qint64 minutes = diffSeconds / 60;  // truncated toward zero
    const qint64 rounded = qint64(std::round(double(minutes) / 15.0)) * 15;
    // No time zone lies beyond 14 hours, so a larger difference is taken as a wrong clock and not
    // as an offset.
    if (rounded > 840 || rounded < -840)
        return 0min;
    return std::chrono::minutes(rounded);
}

void Catchup::clearOffsets()
{
    std::lock_guard lock(offsetsMutex);
    offsets().clear();
}

QCoro::Task<std::chrono::minutes> Catchup::serverOffset(XtreamUrls urls)
{
    // The host alone is the key, so accounts and ports on one host share an offset.
    const QString host = urls.credentials().server().host();
    {
        // The lock ends with this block, before the request is awaited; a mutex must not be held
        // while a coroutine is suspended. Two first calls for a host may therefore both ask, and
        // the later answer is kept.
        std::lock_guard lock(offsetsMutex);
        const auto it = offsets().constFind(host);
        if (it != offsets().constEnd())
            co_return *it;
    }

    // The address carries the account's credentials: it is never logged, and redirects are not
    // followed (a redirect is a status outside 200–299 here).
    HttpRequest request;
    request.url = urls.api();
    request.receiveTimeout = 8s;
    request.sendTimeout = 6s;
    request.maxBodyBytes = XtreamClient::maxReplyBytes;
    HttpReply reply;
    try {
        auto fetching = http_->fetch(std::move(request));
        reply = co_await fetching;
        reply.requireStatus(200, 299);
    } catch (const std::exception&) {
        // Returning before the insert leaves the host unknown, so the next call asks again.
        co_return 0min;
    }
    const std::optional<Json> json = parseJson(reply.body);
    // A successful reply that is not JSON or shows no offset also gives zero, but that zero is
    // remembered below.
    const std::chrono::minutes offset = json ? offsetFromServerInfo(*json) : 0min;
    {
        std::lock_guard lock(offsetsMutex);
        offsets().insert(host, offset);
    }
    co_return offset;
}

// The arguments are taken by value because the coroutine suspends while it asks for the offset,
// and references could outlive what they point to.
QCoro::Task<std::optional<QString>> Catchup::xtream(LibraryChannel live, Source source, QDateTime start,
                                                    QDateTime stop)
{
    const Json* type = member(source.config, "type");
    if (!type || !type->is_string() || type->get<std::string>() != "xtream")
        co_return std::nullopt;

    static const QRegularExpression streamPath(QStringLiteral("/([0-9]+)\\.[A-Za-z0-9]+\\z"));
    // The stream number is the last path segment without its extension: a path ending in
    // "/1234.ts" gives "1234". A path without an extension gives no match, and so no archive
    // address.
    const QRegularExpressionMatch match = streamPath.match(QUrl(live.url, QUrl::TolerantMode).path());
    if (!match.hasMatch())
        co_return std::nullopt;
    const QString streamId = match.captured(1);

    const QUrl server = PlaylistImporter::validatedUrl(PlaylistImporter::configText(source.config, "server"));
    XtreamUrls urls(XtreamCredentials({server, PlaylistImporter::configText(source.config, "username"), PlaylistImporter::configText(source.config, "password")}));

    auto asking = serverOffset(urls);
    const std::chrono::minutes offset = co_await asking;
    // Five minutes are added for programmes that overrun: one from 20:00 to 21:00 asks for 65
    // minutes.
    const std::chrono::milliseconds duration =
        std::chrono::milliseconds(stop.toMSecsSinceEpoch() - start.toMSecsSinceEpoch()) + 5min;
    co_return urls.timeshift(streamId, duration, offset, start).toString(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<LibraryChannel>> Catchup::playable(LibraryChannel live, Source source, QDateTime start,
                                                             QDateTime stop, QString title)
{
    const std::optional<CatchupInfo> info = CatchupInfo::fromRef(live.ref);
    if (!info)
        co_return std::nullopt;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_->nowMs(), Qt::UTC);
    // Checked before an address is built, so a programme outside the archive causes no network
    // request.
    if (!info->covers(start, now))
        co_return std::nullopt;

    std::optional<QString> address;
    const Json* type = member(source.config, "type");
    // The source's type picks the builder; for an Xtream account, a mode or template in the
    // reference is not used.
    if (type && type->is_string() && type->get<std::string>() == "xtream") {
        auto building = xtream(live, source, start, stop);
        address = co_await building;
    } else {
        address = expandM3u(*info, live.url, start, stop, now);
    }
    if (!address)
        co_return std::nullopt;

    LibraryChannel entry;
    // The id depends only on the live entry and the start, so the same programme gets the same id
    // each time, even if its title or stop changes.
    entry.id = sha256Hex(live.id + QStringLiteral(":catchup:") + QString::number(start.toMSecsSinceEpoch()));
    entry.sourceId = live.sourceId;
    entry.name = live.name + QStringLiteral(" \u00b7 ") + title;
    entry.group = live.group;
    entry.url = *address;
    entry.logo = live.logo;
    entry.kind = QStringLiteral("vod");
    entry.headers = live.headers;
    co_return entry;
}

}  // namespace nuvaro
