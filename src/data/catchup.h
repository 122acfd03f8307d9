#pragma once
// Catch-up (archive) playback of live entries.
//
// CatchupInfo is a live entry's archive capability, read from an Xtream live stream item or
// from M3U attributes and kept in the entry's reference text ("catchup:{…}"). Catchup turns a
// past programme of such an entry into a playable archive entry: an Xtream timeshift address
// (shifted by the server's clock offset) or an M3U address template filled with its times.

#include "base/http_client.h"
#include "base/json.h"
#include "data/library_records.h"
#include "sourcekit/text_map.h"
#include "sourcekit/xtream_urls.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace nuvaro {

class Clock;

struct CatchupInfo {
    static constexpr int maxDays = 60;

    int days = 1;                   // 1 to 60
    std::optional<QString> mode;    // lower case; absent for Xtream accounts
    std::optional<QString> source;  // the M3U address template, as written

    // "catchup:" + {"d":days,"m":mode,"s":source}, mode and source only when present.
    QString ref() const;

    static std::optional<CatchupInfo> fromXtream(const Json& item);
    // From an entry's attributes (keys lower case).
    static std::optional<CatchupInfo> fromM3u(const TextMap& attributes);
    // Never fails: anything unreadable gives none.
    static std::optional<CatchupInfo> fromRef(const std::optional<QString>& text);

    // Whether the archive still holds a programme that started at start.
    bool covers(const QDateTime& start, const QDateTime& now) const;

    friend bool operator==(const CatchupInfo&, const CatchupInfo&) = default;
};

class Catchup {
public:
    explicit Catchup(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock = nullptr);

    // The archive entry of a programme of a live entry, or none when the entry has no usable
    // catch-up data, the programme lies outside the archive or no address can be built. Fails
    // when an Xtream source's configuration does not validate.
    QCoro::Task<std::optional<LibraryChannel>> playable(LibraryChannel live, Source source, QDateTime start,
                                                        QDateTime stop, QString title);

    // The archive address of an M3U entry (mode absent counts as "default"), or none unless it
    // is an http or https address with a host.
    static std::optional<QString> expandM3u(const CatchupInfo& info, const QString& liveUrl, const QDateTime& start,
                                            const QDateTime& stop, const QDateTime& now);

    // The server's clock offset, asked once per host and remembered for the process's life. A
    // failed request gives zero and is not remembered.
    QCoro::Task<std::chrono::minutes> serverOffset(XtreamUrls urls);

    // The offset a player API account reply shows, rounded to 15 minutes; zero when it shows none
    // or more than 14 hours.
    static std::chrono::minutes offsetFromServerInfo(const Json& reply);

    // Forgets every remembered offset (tests).
    static void clearOffsets();

private:
    QCoro::Task<std::optional<QString>> xtream(LibraryChannel live, Source source, QDateTime start, QDateTime stop);

    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace nuvaro
