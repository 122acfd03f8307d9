/*
 * Generates test media by running ffmpeg and serves files over loopback HTTP from a worker object
 * on its own thread. A request travels from the socket's readyRead signal through head parsing and
 * file lookup to a response that is fed out in pieces as the socket drains. The test thread and
 * the worker share the request log and the alias list under one mutex. The root folder and the
 * port are set in the server's constructor and only read afterwards.
 */
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace nuvaro::test {

bool runFfmpeg(const QStringList& arguments, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // Also false when ffmpeg could not be started, so a missing program gives a plain false
    // without the warning below. After a timeout the killed process is waited for, so it has ended
    // before the QProcess object is destroyed.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", p.readAll().constData());
        return false;
    }
    return true;
}

MediaFolder::MediaFolder() = default;

// The live encoders are stopped before the members are destroyed, because the temporary folder is
// removed with them and a running ffmpeg would still be writing segments into it.
MediaFolder::~MediaFolder()
{
    for (auto& p : live_) {
        p->kill();
        p->waitForFinished(5000);
    }
}

QString MediaFolder::transportStream(const QString& name, int width, int height, int seconds)
{
    const QString out = filePath(name);
    const QString size = QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height);
    // Both lavfi inputs are endless, so -t is what ends the file. At 25 frames a second, -g 25
    // puts at most one second between key frames, which keeps seek points close together.
    if (!runFfmpeg({"-f", "lavfi", "-i", size, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                    QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g",
                    "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-f", "mpegts", out}))
        return QString();
    return out;
}

QString MediaFolder::matroskaWithTracks(const QString& name, int seconds)
{
    const QString srt = filePath(name + QStringLiteral(".srt"));
    QFile f(srt);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // One cue spans the whole file: its end is rounded up to a later full minute. For 90 seconds,
    // 90 / 60 + 1 gives 2, so the cue ends at 00:02:00 and -t cuts the output before that.
    f.write(QStringLiteral("1\n00:00:00,000 --> 00:%1:00,000\n  Hello  \n\nsubtitle world\n\n")
                .arg(seconds / 60 + 1, 2, 10, QChar(u'0'))
                .toUtf8());
    f.close();
    const QString out = filePath(name);
    // The explicit -map options are needed because ffmpeg by default picks only one audio stream.
    // Their order fixes the track order, and the metadata options below address the tracks by it:
    // a:0 is input 1, a:1 is input 2.
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000", "-f", "lavfi", "-i", "sine=frequency=880:sample_rate=48000",
                    "-i", srt, "-t", QString::number(seconds), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac",
                    "-c:s", "srt", "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=English",
                    "-metadata:s:a:1", "language=swe", "-metadata:s:a:1", "title=Svenska", "-metadata:s:s:0",
                    "language=eng", out}))
        return QString();
    return out;
}

QString MediaFolder::redOverBlue(const QString& name, int seconds)
{
    const QString out = filePath(name);
    if (!runFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=640x480:rate=25", "-vf",
                    "drawbox=x=0:y=240:w=640:h=240:color=blue:t=fill", "-t", QString::number(seconds), "-c:v",
                    "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "mpegts", out}))
        return QString();
    return out;
}

// Returns as soon as the process has started, so the playlist may not exist yet and a caller has
// to wait for it. Segments are cut at key frames, so -g 25 at 25 frames a second is what allows
// -hls_time 1 to hold. The stream ends by itself after 300 seconds.
bool MediaFolder::startLiveHls(const QString& dir)
{
    const QString folder = filePath(dir);
    QDir().mkpath(folder);
    auto p = std::make_unique<QProcess>();
    p->setWorkingDirectory(folder);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QStringLiteral("ffmpeg"),
             {"-hide_banner", "-loglevel", "error", "-nostdin", "-re", "-f", "lavfi", "-i",
              "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:v",
              "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", "25", "-pix_fmt", "yuv420p", "-c:a",
              "aac", "-f", "hls", "-hls_time", "1", "-hls_list_size", "20", "-t", "300", "live.m3u8"});
    if (!p->waitForStarted(5000))
        return false;
    live_.push_back(std::move(p));
    return true;
}

// Names match without regard to case and the first match wins. A missing header and one with an
// empty value both give an empty result.
QByteArray MediaHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return QByteArray();
}

// Does the socket work of MediaHttpServer and, after the move to the server's thread, runs there.
// As a friend it reads the owner's private members, taking the mutex for the log and the aliases.
class MediaHttpWorker : public QObject {
public:
    explicit MediaHttpWorker(MediaHttpServer* owner) : owner_(owner) {}

    // Has to run on the worker's thread, since the QTcpServer and its sockets belong to the thread
    // that creates them. Port 0 lets the system choose a free port; a result of 0 means that
    // listening failed.
    quint16 listen()
    {
        server_ = new QTcpServer(this);
        if (!server_->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server_, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = server_->nextPendingConnection())
                serve(s);
        });
        return server_->serverPort();
    }

private:
    struct Connection {
        QByteArray buffer;
        std::unique_ptr<QFile> file;
        qint64 remaining = 0;
    };

    // The connection state is shared by the lambdas attached to the socket, so it lives until the
    // socket is deleted after its disconnect.
    void serve(QTcpSocket* socket)
    {
        auto conn = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, conn]() {
            conn->buffer += socket->readAll();
            const qsizetype end = conn->buffer.indexOf("\r\n\r\n");
            // A head can arrive in several reads, so nothing happens until its blank line is
            // there. While a file is being sent, further input is only buffered.
            if (end < 0 || conn->file)
                return;
            const QByteArray head = conn->buffer.left(end);
            conn->buffer.remove(0, end + 4);
            respond(socket, conn, head);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, conn]() { pump(socket, *conn); });
    }

    // Keeps the socket's write queue bounded instead of loading the whole file. For a 1 MiB file
    // the first call queues two chunks of 256 KiB, then stops at the 512 KiB mark; later
    // bytesWritten signals bring it back for the rest. A null file marks the body as finished,
    // which the handler in respond() relies on.
    static void pump(QTcpSocket* socket, Connection& c)
    {
        while (c.file && c.remaining > 0 && socket->bytesToWrite() < 512 * 1024) {
            const QByteArray chunk = c.file->read(std::min<qint64>(c.remaining, 256 * 1024));
            // A read error or a file that became shorter ends the body here; otherwise the loop
            // would go on without progress.
            if (chunk.isEmpty()) {
                c.remaining = 0;
                break;
            }
            c.remaining -= chunk.size();
            socket->write(chunk);
        }
        if (c.file && c.remaining <= 0)
            c.file.reset();
    }

    void respond(QTcpSocket* socket, const std::shared_ptr<Connection>& conn, const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        MediaHttpServer::Request req;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            // The head is split at '\n' alone, so the '\r' of each line end is still there and is
            // cut off.
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.emplace_back(line.left(colon), line.mid(colon + 1).trimmed());
        }
        {
            // Logged before the file lookup, so requests answered with 404 or 416 are recorded
            // too. The path is kept as received, with its query and percent encoding.
            QMutexLocker lock(&owner_->mutex_);
            owner_->requests_.push_back(req);
        }
        QString path = QUrl::fromPercentEncoding(req.path.split('?').value(0));
        QString file;
        {
            QMutexLocker lock(&owner_->mutex_);
            // The loop runs to the end, so the latest alias for a path wins over earlier ones.
            // Aliases are compared with the decoded path without its query.
            for (const auto& [a, f] : owner_->aliases_)
                if (a == path)
                    file = f;
        }
        // Aliases come before the root folder, and a path containing ".." is only served if it is
        // an alias; otherwise the file name stays empty and the answer is 404.
        if (file.isEmpty() && !path.contains(QStringLiteral("..")))
            file = owner_->root_ + path;
        QFileInfo info(file);
        if (!info.isFile()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const qint64 size = info.size();
        qint64 from = 0, to = size - 1;
        bool ranged = false;
        const QByteArray range = req.header("Range");
        // Both ends are inclusive. For a file of 1000 bytes, "bytes=100-199" gives a length of
        // 100, and "bytes=900-" keeps the default end of 999, also 100 bytes. An end beyond the
        // file is clamped to its last byte.
        if (range.startsWith("bytes=")) {
            const QList<QByteArray> parts = range.mid(6).split('-');
            from = parts.value(0).toLongLong();
            if (!parts.value(1).isEmpty())
                to = std::min(size - 1, parts.value(1).toLongLong());
            ranged = true;
        }
        if (ranged && from >= size) {
            socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray type = path.endsWith(QStringLiteral(".m3u8")) ? "application/vnd.apple.mpegurl"
                                : path.endsWith(QStringLiteral(".ts")) ? "video/mp2t"
                                                                       : "application/octet-stream";
        QByteArray out = ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        out += "Content-Type: " + type + "\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
        out += "Content-Length: " + QByteArray::number(to - from + 1) + "\r\n";
        if (ranged)
            out += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                   + QByteArray::number(size) + "\r\n";
        out += "\r\n";
        socket->write(out);
        // HEAD gets the same headers as GET, including the length, but no body.
        // disconnectFromHost() sends what is still queued before it closes.
        if (req.method == "HEAD") {
            socket->disconnectFromHost();
            return;
        }
        conn->file = std::make_unique<QFile>(file);
        if (!conn->file->open(QIODevice::ReadOnly)) {
            socket->disconnectFromHost();
            return;
        }
        conn->file->seek(from);
        conn->remaining = to - from + 1;
        // Connected after the pump handler from serve(), so it runs second and sees the state that
        // pump() left. It closes the connection once the file is finished and the queue is empty,
        // which also covers an empty file, where only the headers are written.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, conn]() {
            if (!conn->file && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
        pump(socket, *conn);
    }

    MediaHttpServer* owner_;
    QTcpServer* server_ = nullptr;
};

MediaHttpServer::MediaHttpServer(QString root) : root_(std::move(root))
{
    auto* worker = new MediaHttpWorker(this);
    worker->moveToThread(&thread_);
    worker_ = worker;
    thread_.start();
    // The thread must already be running, or this blocking call would never return. Waiting for it
    // means that port_ is set before the constructor ends and url() can be used at once.
    QMetaObject::invokeMethod(worker, [this, worker]() { port_ = worker->listen(); }, Qt::BlockingQueuedConnection);
}

MediaHttpServer::~MediaHttpServer()
{
    // The worker is deleted on its own thread, where its server and sockets live. The call blocks,
    // so the worker is gone before the event loop is told to quit.
    QMetaObject::invokeMethod(worker_, [this]() { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString MediaHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path.startsWith(u'/') ? path : u'/' + path);
}

void MediaHttpServer::alias(const QString& path, const QString& file)
{
    QMutexLocker lock(&mutex_);
    aliases_.emplace_back(path.startsWith(u'/') ? path : u'/' + path, file);
}

std::vector<MediaHttpServer::Request> MediaHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

// Compares with the path as it was sent, minus the query, so a path with escaped characters has to
// be given in its percent-encoded form. It filters a copy, so the mutex is not held meanwhile.
std::vector<MediaHttpServer::Request> MediaHttpServer::requestsFor(const QString& path) const
{
    std::vector<Request> out;
    const QByteArray p = (path.startsWith(u'/') ? path : u'/' + path).toUtf8();
    for (const Request& r : requests())
        if (r.path.split('?').value(0) == p)
            out.push_back(r);
    return out;
}

void MediaHttpServer::clearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
}

// The system picks a free port for the probe; closing the probe leaves that port without a
// listener, so connections to it are refused.
quint16 refusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace nuvaro::test
