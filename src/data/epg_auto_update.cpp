/*
 * Fetches the programme guide over HTTP and hands it to the store as a file. An address is worked
 * out per source, and the first source that yields one is used. The body is streamed to a
 * temporary file on a worker thread, then the file's first bytes decide how the store is told to
 * unpack it. The steps run strictly in turn: the file is closed before its head is read, and the
 * import has ended before the folder is removed.
 */
#include "data/epg_auto_update.h"

#include "base/async.h"
#include "base/temp_dir.h"
#include "data/playlist_importer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nuvaro {

namespace {

using namespace std::chrono_literals;

// A missing key and a value that is not a string both read as absent, so a password stored as a
// number makes the account incomplete.
std::optional<QString> textValue(const Json& config, const char* key)
{
    auto it = config.find(key);
    if (it == config.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A new folder only this user can enter, inside `base`; removed with its content on scope exit.
class PrivateFolder {
public:
    explicit PrivateFolder(const QString& base)
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable buffer, and
        // the buffer holds the real folder name afterwards.
        QByteArray pattern = QFile::encodeName(base + QStringLiteral("/nuvaro-guide-XXXXXX"));
        if (!mkdtemp(pattern.data()))
            throw CodedError(QStringLiteral("temp_unavailable"));
        path_ = QFile::decodeName(pattern);
    }
    ~PrivateFolder() { QDir(path_).removeRecursively(); }
    // The destructor deletes the folder, so a copy going out of scope would remove it under the
    // other owner.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString path_;
};

// Pulls the body to its end into the descriptor (on a worker thread: the body blocks).
void writeBody(ByteSource& body, int fd)
{
    while (std::optional<QByteArray> chunk = body.next()) {
        const char* data = chunk->constData();
        qsizetype left = chunk->size();
        while (left > 0) {
            // write may take only part of the data: with 100 bytes left and 60 written, the loop
            // goes round again for the last 40.
            const ssize_t n = ::write(fd, data, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                body.cancel();
                throw CodedError(QStringLiteral("write_failed"));
            }
            data += n;
            left -= n;
        }
    }
}

QByteArray readHead(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CodedError(QStringLiteral("read_failed"));
    return f.read(4);
}

}  // namespace

EpgAutoUpdate::EpgAutoUpdate(PlaylistImporter& importer, EpgStore& store, QString tempFolder)
    : importer_(importer), store_(store), tempFolder_(std::move(tempFolder))
{
}

std::optional<QUrl> EpgAutoUpdate::guideUrl(const Source& source)
{
    try {
        const Json& config = source.config;
        // A non-blank address that fails validation throws and ends in nullopt through the catch
        // below; the account fields are not tried as a second choice.
        if (const std::optional<QString> epg = textValue(config, "epg_url"); epg && !epg->trimmed().isEmpty())
            return PlaylistImporter::validatedUrl(*epg);
        if (textValue(config, "type") != QStringLiteral("xtream"))
            return std::nullopt;
        const std::optional<QString> server = textValue(config, "server");
        const std::optional<QString> username = textValue(config, "username");
        const std::optional<QString> password = textValue(config, "password");
        if (!server || !username || !password)
            return std::nullopt;
        QUrl url = PlaylistImporter::validatedUrl(*server);
        // Skipping empty parts keeps a base path without doubling slashes: "/panel/" becomes
        // "/panel/xmltv.php", and an empty path becomes "/xmltv.php".
        QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        segments << QStringLiteral("xmltv.php");
        url.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')));
        // The account's values are percent-encoded whole, so '&', '=', '+' or '#' in them stay data.
        url.setQuery(QStringLiteral("username=") + QString::fromLatin1(QUrl::toPercentEncoding(*username))
                         + QStringLiteral("&password=") + QString::fromLatin1(QUrl::toPercentEncoding(*password)),
                     QUrl::StrictMode);
        url.setFragment(QString());
        if (!url.isValid())
            return std::nullopt;
        return url;
    } catch (...) {
        return std::nullopt;
    }
}

XmltvCompression EpgAutoUpdate::sniff(const QByteArray& head)
{
    // The casts matter where char is signed: there the byte 0x8B is -117 and would not equal 139.
    if (head.size() >= 2 && uchar(head[0]) == 0x1F && uchar(head[1]) == 0x8B)
        return XmltvCompression::gzip;
    if (head.size() >= 4 && head[0] == 'P' && head[1] == 'K')
        return XmltvCompression::zip;
    return XmltvCompression::none;
}

QCoro::Task<std::optional<qint64>> EpgAutoUpdate::refresh(QList<Source> sources)
{
    // These settings stay on the importer's client after this call returns.
    importer_.httpClient()->setConnectTimeout(60s);
    importer_.httpClient()->setReceiveTimeout(120s);

    std::optional<QUrl> url;
    for (const Source& source : sources) {
        url = guideUrl(source);
        if (url)
            break;
    }
    if (!url)
        co_return std::nullopt;

    // The download goes into a file created exclusively (mode 0600) in a private folder; the
    // folder and the file go when this frame ends, after success or failure.
    auto folder = std::make_shared<PrivateFolder>(tempFolder_);
    const QString path = folder->filePath(QStringLiteral("guide-%1.tmp").arg(QDateTime::currentMSecsSinceEpoch() * 1000));

    auto downloading = importer_.download(*url);
    std::unique_ptr<ByteSource> response = co_await downloading;
    std::shared_ptr<ByteSource> body = PlaylistImporter::limitBytes(std::move(response), kMaxBytes);
    auto writing = runOnWorker([body, path]() {
        const int fd = createExclusiveFile(path);
        try {
            writeBody(*body, fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // Some file systems report a failed write only at close, so its result counts as part of
        // the download.
        if (::close(fd) != 0)
            throw CodedError(QStringLiteral("write_failed"));
    });
    co_await writing;

    const XmltvCompression compression = sniff(readHead(path));
    auto asking = store_.guideIdsInUse();
    // When no library entry has a guide id this is nullopt, and the import gets no id filter
    // instead of an empty one.
    const std::optional<QSet<QString>> ids = co_await asking;
    auto importing = store_.importFile(path, compression, ids);
    const qint64 count = co_await importing;
    co_return count;
}

}  // namespace nuvaro
