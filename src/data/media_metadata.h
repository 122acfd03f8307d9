#pragma once
// Descriptive details of a film, series or episode, read tolerantly from provider replies,
// playlist attributes and our own stored JSON. Reading never fails: unusable values stay absent.

#include "base/json.h"

#include <QDateTime>
#include <QDebug>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace nuvaro {

class MediaMetadata {
public:
    struct Fields {
        std::optional<QString> plot;
        std::optional<QString> cast;
        std::optional<QString> director;
        std::optional<QString> genre;
        std::optional<QString> poster;
        std::optional<QString> backdrop;
        std::optional<int> year;
        std::optional<int> minutes;
        std::optional<double> rating;
        std::optional<QDateTime> fetchedAt;
    };

    MediaMetadata() = default;
    explicit MediaMetadata(Fields fields) : f_(std::move(fields)) {}

    // The shared empty record.
    static const MediaMetadata& empty();

    const std::optional<QString>& plot() const { return f_.plot; }
    const std::optional<QString>& cast() const { return f_.cast; }
    const std::optional<QString>& director() const { return f_.director; }
    const std::optional<QString>& genre() const { return f_.genre; }
    const std::optional<QString>& poster() const { return f_.poster; }
    const std::optional<QString>& backdrop() const { return f_.backdrop; }
    std::optional<int> year() const { return f_.year; }
    std::optional<int> minutes() const { return f_.minutes; }
    std::optional<double> rating() const { return f_.rating; }
    const std::optional<QDateTime>& fetchedAt() const { return f_.fetchedAt; }
    const Fields& fields() const { return f_; }

    bool isEmpty() const;

    // A record from any value; a value that is not an object gives the empty record.
    static MediaMetadata fromMap(const Json& value);
    // Every key fromMap reads: the other keys of a map never change its result.
    static const std::vector<std::string_view>& mapKeys();
    // The stored form, holding only the present fields; fromMap reads it back unchanged.
    Json toJson() const;
    // Each field from other when present there, else from this record.
    MediaMetadata merge(const MediaMetadata& other) const;

    // A picture address: an http(s) address with a host and no user information, at most
    // 2,048 characters (a longer one is rejected, never cut). A list tries its first five items.
    static std::optional<QString> image(const Json& value);
    // Cleaned text: only JSON strings; cut to maxLength, markup tags removed, trimmed; empty → nothing.
    static std::optional<QString> text(const Json& value, int maxLength = 1200);

    QString toString() const { return QStringLiteral("MediaMetadata([redacted])"); }
    bool operator==(const MediaMetadata& other) const;

private:
    Fields f_;
};

inline QDebug operator<<(QDebug debug, const MediaMetadata& m) { return debug.noquote() << m.toString(); }

}  // namespace nuvaro
