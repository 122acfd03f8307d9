#pragma once
// Trakt titles as the Trakt web API describes them, their cache form, the score shown beside a
// library entry, and the matching of Trakt titles to library names.

#include "base/errors.h"
#include "base/json.h"
#include "data/library_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace nuvaro {

enum class TraktKind { movie, show };

// "movie" or "show": the name used in cache keys, file names and the cache form.
QString traktKindName(TraktKind kind);
// "TraktKind.movie", "TraktKind.show".
QString traktKindText(TraktKind kind);
// The kind of an exact name; nullopt for anything else.
std::optional<TraktKind> traktKindFromName(const QString& name);

// movie for a film ("vod"), show for a series ("series"); nothing for other kinds and for
// episodes (entries with a series id).
std::optional<TraktKind> traktKindOf(const LibraryChannel& entry);

// A member that must be a number holds another kind of value. Reading fails with it; nothing
// that was being read is kept.
class TraktTypeError : public CodedError {
public:
    TraktTypeError() : CodedError(QStringLiteral("trakt_type_error")) {}
};

class TraktTitle {
public:
    struct Fields {
        TraktKind kind = TraktKind::movie;
        QString title;
        std::optional<int> year;
        qint64 traktId = 0;
        std::optional<qint64> tmdbId;
        std::optional<QString> imdbId;
        std::optional<double> rating;
        std::optional<qint64> votes;
        std::optional<QString> overview;
        std::optional<QString> originalTitle;
        QStringList genres;
        QList<std::pair<QString, QString>> images;  // picture kind → address, in the reply's order
    };

    explicit TraktTitle(Fields fields);

    TraktKind kind() const { return f_.kind; }
    const QString& title() const { return f_.title; }
    std::optional<int> year() const { return f_.year; }
    qint64 traktId() const { return f_.traktId; }
    std::optional<qint64> tmdbId() const { return f_.tmdbId; }
    const std::optional<QString>& imdbId() const { return f_.imdbId; }
    std::optional<double> rating() const { return f_.rating; }
    std::optional<qint64> votes() const { return f_.votes; }
    const std::optional<QString>& overview() const { return f_.overview; }
    const std::optional<QString>& originalTitle() const { return f_.originalTitle; }
    const QStringList& genres() const { return f_.genres; }
    const QList<std::pair<QString, QString>>& images() const { return f_.images; }
    // The title key of the title (computed once).
    const QString& key() const { return key_; }
    // The address of one picture kind ("fanart", "poster", "thumb", …); nullopt when absent.
    std::optional<QString> image(const QString& kind) const;

    // A title from Trakt's form ({"title", "year", "ids": {"trakt", "tmdb", "imdb"}, "rating",
    // "votes", "overview", "genres", "original_title", "images"}); nothing unless it has a
    // non-blank title and a Trakt id. Unusable values become absent; a number member holding
    // another kind of value throws TraktTypeError.
    static std::optional<TraktTitle> fromJson(TraktKind kind, const Json& value);
    // The same from the cache form that toJson writes (which passes the same checks again).
    static std::optional<TraktTitle> fromCache(const Json& value);
    // {"kind", "title", "year", "trakt", "tmdb", "imdb", "rating", "votes", "overview", "genres",
    //  "original_title", "images"}, absent values as null.
    Json toJson() const;

    QString toString() const { return QStringLiteral("TraktTitle([redacted])"); }

private:
    Fields f_;
    QString key_;
};

// A member that must be a number: nullopt when missing or null, the value when it is a number of
// either kind, TraktTypeError for anything else.
std::optional<double> traktNumber(const Json& object, std::string_view key);
// The whole part of a number member, kept inside the 64-bit range.
std::optional<qint64> traktWholeNumber(const Json& object, std::string_view key);

struct TraktRating {
    double score = 0;
    qint64 votes = 0;
    QDateTime fetchedAt;

    // "Trakt 7.8/10 · 999", "Trakt 7.8/10 · 12k".
    QString label() const;
};

// The one candidate of the kind whose title key equals the name's and whose year fits (the given
// year, else the name's year tag; a missing year on either side fits). Nothing when no candidate
// or candidates of two different Trakt ids fit, or when the name's key is shorter than two.
std::optional<TraktTitle> matchTrakt(const QList<TraktTitle>& candidates, TraktKind kind, const QString& name,
                                     std::optional<int> year);

}  // namespace nuvaro
