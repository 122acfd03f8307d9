#pragma once
// One playlist entry as read from an M3U playlist or an Xtream-Codes list, before it becomes a
// library entry. Immutable: every map is the channel's own copy and is reached read-only.

#include "sourcekit/text_map.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace nuvaro {

class Channel {
public:
    struct Extras {
        TextMap headers;
        TextMap drm;
    };

    Channel(QString name, QUrl url, std::optional<QString> tvgId, std::optional<QString> logo,
            std::optional<QString> groupTitle, TextMap attributes, Extras extras = {});

    // An address the reader has already checked: kept as text and parsed when asked for, so
    // that reading a large playlist does not pay for a full parse of every address up front.
    struct CheckedAddress {
        QString text;
    };
    Channel(QString name, CheckedAddress url, std::optional<QString> tvgId, std::optional<QString> logo,
            std::optional<QString> groupTitle, TextMap attributes, Extras extras = {});

    const QString& name() const { return name_; }
    // The stream address, parsed.
    QUrl url() const { return urlText_.isNull() ? url_ : QUrl(urlText_, QUrl::TolerantMode); }
    // The address as the playlist wrote it (escapes untouched); the encoded text of a parsed
    // address for entries made from one.
    QString addressText() const { return urlText_.isNull() ? url_.toString(QUrl::FullyEncoded) : urlText_; }
    const std::optional<QString>& tvgId() const { return tvgId_; }
    const std::optional<QString>& logo() const { return logo_; }
    const std::optional<QString>& groupTitle() const { return groupTitle_; }
    const TextMap& attributes() const { return attributes_; }
    // HTTP request headers that playback must send.
    const TextMap& headers() const { return headers_; }
    // Licence properties of a protected stream.
    const TextMap& drm() const { return drm_; }

    bool requiresDrm() const { return !drm_.isEmpty(); }

    // About how many bytes the entry holds; the shared base of its attributes is not counted.
    qint64 footprint() const;

    // Never shows the address, the headers or the licence data.
    QString toString() const { return QStringLiteral("Channel([redacted])"); }

private:
    QString name_;
    QUrl url_;
    QString urlText_;  // set instead of url_ for a checked address
    std::optional<QString> tvgId_;
    std::optional<QString> logo_;
    std::optional<QString> groupTitle_;
    TextMap attributes_;
    TextMap headers_;
    TextMap drm_;
};

}  // namespace nuvaro
