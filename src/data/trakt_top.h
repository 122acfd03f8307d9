#pragma once
// The row of the ten most popular Trakt titles: the trending titles that have a score and a
// picture, their pictures kept in a local folder, and the library entry each one stands for.

#include "base/http_client.h"
#include "data/library_records.h"
#include "data/trakt_service.h"
#include "data/trakt_title.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace nuvaro {

class LibraryStore;

class TraktImageCache {
public:
    static constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;
    static constexpr int maxRedirects = 5;

    // The folder is created by the first download.
    explicit TraktImageCache(QString folder);

    // The first of the title's "fanart", "thumb" and "poster" pictures that is an https address
    // on the Trakt image domain (or a subdomain), without user information; "https://" is put in
    // front of an address that does not begin with "http".
    static std::optional<QUrl> imageUri(const TraktTitle& title);
    // True for an https address without user information on the image domain or a subdomain.
    static bool allowedAddress(const QUrl& address);

    // The title's picture file, downloaded when it is not there yet; nothing when the title has no
    // usable address or the download fails (not 200, not "image/…", empty, over 4 MiB).
    QCoro::Task<std::optional<QString>> ensure(TraktTitle title);
    // Deletes the kind's pictures that are not kept, and every ".part" leftover.
    void prune(TraktKind kind, const QSet<QString>& keep) const;

    // "movie-603.webp"
    static QString nameFor(const TraktTitle& title);
    QString fileFor(const TraktTitle& title) const;

    const QString& folder() const { return folder_; }
    HttpClient& client() { return *client_; }

private:
    QCoro::Task<std::optional<QByteArray>> download(QUrl address);

    QString folder_;
    std::shared_ptr<HttpClient> client_;
};

struct TraktTopEntry {
    TraktTitle title;
    QString image;  // the picture file, present and not empty when the entry was made

    // "trakt:movie:603"
    QString id() const;
    // The entry in library form, for the shelves.
    LibraryChannel channel() const;
};

class TraktTop {
public:
    static constexpr int rowLength = 10;
    static constexpr int maxTries = 30;

    TraktTop(TraktService* service, std::unique_ptr<TraktImageCache> imageCache);

    // The one instance of the run; null until start() has made it.
    static TraktTop* instance();
    // Starts the Trakt client and makes the instance when the client exists. Never fails.
    static QCoro::Task<> start();

    // Up to ten trending titles of the kind with a score and a stored picture, in trending order.
    // A failure of the trending list passes on.
    QCoro::Task<QList<TraktTopEntry>> forKind(TraktKind kind);

    // The library entry of the kind ("vod" or "series") that the title stands for, or nothing.
    // A failing library query passes on.
    static QCoro::Task<std::optional<LibraryChannel>> libraryMatch(LibraryStore& store, TraktTitle title,
                                                                   QString entryKind);

    // The words a title key is looked up by: its two longest words of three or more characters,
    // longest first (equal lengths in key order); the whole key when none qualifies.
    static QStringList searchWords(const QString& key);

    TraktImageCache& imageCache() { return *imageCache_; }

private:
    TraktService* service_;
    std::unique_ptr<TraktImageCache> imageCache_;
};

// "" stays ""; else the first character in upper case and every "-" after it a blank.
QString traktCapital(const QString& text);

}  // namespace nuvaro
