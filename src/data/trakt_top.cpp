/*
 * Builds a row of trending titles with stored pictures and links a title to its entry in the local
 * library. start() fills a process-wide slot once the service exists, and instance() reads it.
 * forKind() walks the service's list in order, has the image cache find or download each picture,
 * then prunes the pictures of that kind which the row does not use. An address is requested only
 * after allowedAddress() accepts it, whether it came from a title or from a redirect.
 * libraryMatch() needs neither the row nor the cache: it searches the store by single words and
 * then compares whole title keys.
 */
#include "data/trakt_top.h"

#include "data/library_store.h"
#include "data/title_key.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace nuvaro {

namespace {

std::unique_ptr<TraktTop>& topSlot()
{
    // Built on first use, so it does not depend on the initialisation order of other files. It
    // holds null until start() fills it, and nothing here empties it again before the process
    // ends.
    static std::unique_ptr<TraktTop> slot;
    return slot;
}

bool isImageType(const HttpHeaders& headers)
{
    const QList<QByteArray> types = headers.values("content-type");
    // Only the first value counts, and a response without one is refused. Lower-casing lets
    // "Image/WebP" pass.
    return !types.isEmpty() && types.first().trimmed().toLower().startsWith("image/");
}

// The bytes of a file written beside the target and renamed over it, flushed to disk first.
bool writeReplacing(const QString& target, const QByteArray& bytes)
{
    // Beside the target means on the same file system, which rename() needs to replace a file in
    // one step.
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The order matters: flush() hands Qt's buffer to the system, and fsync() then forces it to
    // disk. Without both before the rename, a crash could leave the final name on incomplete
    // bytes, and ensure() accepts any file there that is not empty.
    const bool written = out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    // On failure the target keeps its former state and the partial file is removed.
    if (!written || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TraktImageCache::TraktImageCache(QString folder) : folder_(std::move(folder)), client_(std::make_shared<HttpClient>())
{
    client_->setConnectTimeout(std::chrono::seconds(10));
    client_->setReceiveTimeout(std::chrono::seconds(20));
}

bool TraktImageCache::allowedAddress(const QUrl& address)
{
    if (!address.isValid() || address.scheme() != QLatin1String("https") || !address.userInfo().isEmpty())
        return false;
    const QString domain = TraktConfig::imageDomain();
    const QString host = address.host().toLower();
    // The dot keeps the match on a label boundary: for the domain "example.org", "img.example.org"
    // passes and "myexample.org" does not. With no domain configured, no address passes.
    return !domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

std::optional<QUrl> TraktImageCache::imageUri(const TraktTitle& title)
{
    for (const char* kind : {"fanart", "thumb", "poster"}) {
        std::optional<QString> text = title.image(QString::fromLatin1(kind));
        if (!text)
            continue;
        if (!text->startsWith(QLatin1String("http")))
            text = QStringLiteral("https://") + *text;
        const QUrl address(*text, QUrl::StrictMode);
        if (allowedAddress(address))
            return address;
    }
    return std::nullopt;
}

QString TraktImageCache::nameFor(const TraktTitle& title)
{
    return traktKindName(title.kind()) + QLatin1Char('-') + QString::number(title.traktId()) + QStringLiteral(".webp");
}

QString TraktImageCache::fileFor(const TraktTitle& title) const { return QDir(folder_).filePath(nameFor(title)); }

QCoro::Task<std::optional<QByteArray>> TraktImageCache::download(QUrl address)
{
    // Each turn sends one request. With maxRedirects at 5, the redirects counted 0 to 4 are
    // followed and a sixth redirect response ends the download, so at most six requests are sent.
    for (int redirects = 0;; ++redirects) {
        HttpRequest request;
        request.url = address;
        request.headers = {{"User-Agent", TraktConfig::userAgent()}};
        request.maxBodyBytes = maxPictureBytes;
        auto sending = client_->sendAsync(std::move(request));
        HttpResponse response = co_await sending;
        if (response.status >= 300 && response.status <= 399) {
            // Followed only to another picture address that passes the same test.
            const QList<QByteArray> locations = response.headers.values("location");
            if (locations.size() != 1 || redirects >= maxRedirects)
                co_return std::nullopt;
            // A relative location is resolved against the address just requested, not the first
            // one of the chain.
            const QUrl target = address.resolved(QUrl::fromEncoded(locations.first().trimmed()));
            if (!allowedAddress(target))
                co_return std::nullopt;
            address = target;
            continue;
        }
        if (response.status != 200 || !isImageType(response.headers))
            co_return std::nullopt;
        // The length header is optional, but one that is present must be a number from 1 to
        // 4194304. This turns away an oversized picture before its body is read; without the
        // header, the cap set on the request applies while reading.
        const QList<QByteArray> lengths = response.headers.values("content-length");
        if (!lengths.isEmpty()) {
            bool ok = false;
            const qlonglong length = lengths.first().trimmed().toLongLong(&ok);
            if (!ok || length > maxPictureBytes || length <= 0)
                co_return std::nullopt;
        }
        QByteArray body;
        for (;;) {
            auto pulling = pullAsync(response.body);
            std::optional<QByteArray> chunk = co_await pulling;  // "too_large" past the cap
            if (!chunk)
                break;
            body += *chunk;
        }
        if (body.isEmpty())
            co_return std::nullopt;
        co_return body;
    }
}

QCoro::Task<std::optional<QString>> TraktImageCache::ensure(TraktTitle title)
{
    const QString file = fileFor(title);
    // A stored picture is used without any request. The name holds only the kind and the id, so a
    // changed picture address does not cause a new download while the file exists.
    if (const QFileInfo info(file); info.isFile() && info.size() > 0)
        co_return file;
    const std::optional<QUrl> address = imageUri(title);
    if (!address)
        co_return std::nullopt;
    // Exceptions from the client or from reading the body end here, so one bad picture costs
    // forKind() a single title and not the whole row.
    try {
        if (!QDir().mkpath(folder_))
            co_return std::nullopt;
        auto downloading = download(*address);
        const std::optional<QByteArray> bytes = co_await downloading;
        if (!bytes || !writeReplacing(file, *bytes))
            co_return std::nullopt;
        co_return file;
    } catch (...) {
        co_return std::nullopt;
    }
}

void TraktImageCache::prune(TraktKind kind, const QSet<QString>& keep) const
{
    const QDir dir(folder_);
    if (!dir.exists())
        return;
    const QString prefix = traktKindName(kind) + QLatin1Char('-');
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // The prefix keeps the other kind's pictures out of reach, while partial files go whatever
        // their kind. writeReplacing() never suspends, so on one thread no partial file is in use
        // when this runs.
        if (name.endsWith(QLatin1String(".part")) || (name.startsWith(prefix) && !keep.contains(name)))
            QFile::remove(dir.filePath(name));  // one that cannot be deleted is skipped
    }
}

// ---------------------------------------------------------------------------------------------

QString traktCapital(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two UTF-16 units; cutting after one would split
    // the pair.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    QString rest = text.mid(first);
    rest.replace(QLatin1Char('-'), QLatin1Char(' '));
    return text.left(first).toUpper() + rest;
}

QString TraktTopEntry::id() const
{
    return QStringLiteral("trakt:") + traktKindName(title.kind()) + QLatin1Char(':') + QString::number(title.traktId());
}

LibraryChannel TraktTopEntry::channel() const
{
    LibraryChannel c;
    c.id = id();
    c.sourceId = QStringLiteral("trakt");
    c.name = title.title();
    c.group = QStringLiteral("Trakt");
    c.url = QString();
    c.kind = title.kind() == TraktKind::movie ? QStringLiteral("vod") : QStringLiteral("series");
    MediaMetadata::Fields f;
    f.plot = title.overview();
    if (!title.genres().isEmpty()) {
        QStringList genres;
        // At most two genres are shown: "science-fiction", "drama" and "crime" give "Science
        // fiction / Drama".
        for (const QString& genre : title.genres().mid(0, 2))
            genres << traktCapital(genre);
        f.genre = genres.join(QStringLiteral(" / "));
    }
    f.year = title.year();
    c.metadata = MediaMetadata(std::move(f));
    return c;
}

// ---------------------------------------------------------------------------------------------

TraktTop::TraktTop(TraktService* service, std::unique_ptr<TraktImageCache> imageCache)
    : service_(service), imageCache_(std::move(imageCache))
{
}

TraktTop* TraktTop::instance() { return topSlot().get(); }

QCoro::Task<> TraktTop::start()
{
    try {
        auto starting = TraktService::startIfEnabled();
        co_await starting;
        // The slot is tested after the wait, not before it: two overlapping calls can both get
        // this far, and the later one must not replace an instance whose pointer may already be in
        // use.
        if (!TraktService::instance() || topSlot())
            co_return;
        const QString folder = TraktConfig::supportFolder();
        if (folder.isEmpty())
            co_return;
        topSlot() = std::make_unique<TraktTop>(TraktService::instance(),
                                               std::make_unique<TraktImageCache>(folder + QStringLiteral("/trakt_images")));
    } catch (...) {
        // No top-ten row this run.
    }
}

QCoro::Task<QList<TraktTopEntry>> TraktTop::forKind(TraktKind kind)
{
    auto listing = service_->list(kind);
    const QList<TraktTitle> titles = co_await listing;
    QList<TraktTopEntry> row;
    int tries = 0;
    for (const TraktTitle& title : titles) {
        if (row.size() >= rowLength || tries >= maxTries)
            break;
        // A title without a positive score or a usable address costs no request, so it does not
        // use up one of the 30 tries.
        if (!title.rating() || *title.rating() <= 0 || !TraktImageCache::imageUri(title))
            continue;  // not a try
        auto ensuring = imageCache_->ensure(title);
        const std::optional<QString> file = co_await ensuring;
        // Stored pictures count as tries too. If 25 of the first 30 pictures fail, the row ends
        // with 5 entries instead of going on through the list.
        ++tries;
        if (file)
            row.append(TraktTopEntry{title, *file});
    }
    // An empty list says nothing about which pictures are still wanted; pruning on it would delete
    // all the stored pictures of the kind.
    if (!titles.isEmpty()) {
        QSet<QString> keep;
        for (const TraktTopEntry& entry : row)
            keep.insert(TraktImageCache::nameFor(entry.title));
        imageCache_->prune(kind, keep);
    }
    co_return row;
}

QStringList TraktTop::searchWords(const QString& key)
{
    QStringList words;
    for (const QString& word : key.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word.toUcs4().size() >= 3)
            words << word;
    // The stable sort keeps equal lengths in key order. "the lord of the rings" loses "of", sorts
    // to "rings", "lord", "the", "the", and yields "rings" and "lord".
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return a.toUcs4().size() > b.toUcs4().size(); });
    words = words.mid(0, 2);
    if (words.isEmpty())
        words << key;
    return words;
}

QCoro::Task<std::optional<LibraryChannel>> TraktTop::libraryMatch(LibraryStore& store, TraktTitle title, QString entryKind)
{
    QStringList keys;
    for (const std::optional<QString>& name : {std::optional<QString>(title.title()), title.originalTitle()}) {
        if (!name)
            continue;
        const QString key = titleKey(*name).key;
        // Keys shorter than two units are too vague to search by. An original title that gives the
        // same key as the title is not searched twice.
        if (key.size() >= 2 && !keys.contains(key))
            keys << key;
    }
    for (const QString& key : keys) {
        const QStringList words = searchWords(key);
        for (const QString& word : words) {
            // The word search only narrows the candidates, and each query returns at most 200
            // rows. A match cut off under the first word can still turn up under the second.
            auto querying = store.channels({.kind = entryKind, .limit = 200, .search = word});
            const QList<LibraryChannel> rows = co_await querying;
            const LibraryChannel* best = nullptr;
            for (const LibraryChannel& row : rows) {
                if (row.seriesId)
                    continue;
                const TitleKey rowKey = titleKey(row.name);
                if (rowKey.key != key)
                    continue;
                // The year in the metadata goes before the one found in the name. Only two known
                // years can conflict: for a title of 2021 a row of 1984 is refused, while a row
                // without a year still matches.
                const std::optional<int> year = row.metadata.year() ? row.metadata.year() : rowKey.year;
                if (year && title.year() && *year != *title.year())
                    continue;
                // The first match stays unless it lacks a backdrop and a later one has it. The
                // pointer refers into rows, so the result is copied out before this turn ends.
                if (!best || (row.metadata.backdrop() && !best->metadata.backdrop()))
                    best = &row;
            }
            if (best)
                co_return *best;
        }
    }
    co_return std::nullopt;
}

}  // namespace nuvaro
