#pragma once
// The records that carry library data: an entry, a playlist source and a pending sync change.
// Their text forms never show an address, a name or an id.

#include "base/json.h"
#include "data/media_metadata.h"

#include <QDebug>
#include <QMap>
#include <QString>
#include <optional>

namespace nuvaro {

using HeaderMap = QMap<QString, QString>;

struct LibraryChannel {
    QString id;
    QString sourceId;
    QString name;
    QString group;  // "" when the entry has none
    QString url;
    std::optional<QString> seriesId;  // episode entries of the series page only; never stored
    std::optional<QString> tvg;
    std::optional<QString> logo;
    MediaMetadata metadata;
    QString kind = QStringLiteral("live");  // "live", "vod" or "series"
    std::optional<QString> ref;
    HeaderMap headers;
    bool favorite = false;
    qint64 positionMs = 0;
    qint64 seenAt = 0;  // 0 = not in the watch history

    bool isSeriesFolder() const { return kind == QLatin1String("series") && ref.has_value(); }
    // A copy to play from the start.
    LibraryChannel withPosition() const
    {
        LibraryChannel copy = *this;
        copy.positionMs = 0;
        return copy;
    }
    QString toString() const { return QStringLiteral("LibraryChannel([redacted])"); }
};

struct Source {
    QString id;  // "cloud-…" for playlists assigned by the cloud account
    QString name;
    Json config = Json::object();  // "type", "url", "server", "username", "password", "epg_url"

    QString toString() const { return QStringLiteral("Source([redacted])"); }
};

struct DirtyChange {
    QString channelId;
    QString sourceId;
    QString itemType;
    bool favorite = false;
    qint64 positionMs = 0;
    qint64 changedMs = 0;

    QString toString() const { return QStringLiteral("DirtyChange([redacted])"); }
};

inline QDebug operator<<(QDebug d, const LibraryChannel& c) { return d.noquote() << c.toString(); }
inline QDebug operator<<(QDebug d, const Source& s) { return d.noquote() << s.toString(); }
inline QDebug operator<<(QDebug d, const DirtyChange& c) { return d.noquote() << c.toString(); }

}  // namespace nuvaro
