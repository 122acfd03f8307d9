#pragma once

#include <cstdio>
#include <cstdlib>
// Media for playback tests and benchmarks, made with ffmpeg at run time into a private
// temporary folder, and a loopback HTTP server that serves a folder and records the request
// headers it received.

#include "support/test_env.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <clocale>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;

namespace nuvaro::test {

// Runs ffmpeg with the arguments (quietly, overwriting); false when it failed.
bool runFfmpeg(const QStringList& arguments, int timeoutMs = 60000);

// One folder of generated media; each maker returns the file's path or an empty text.
class MediaFolder {
public:
    MediaFolder();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    // H.264 + AAC in MPEG-TS, test picture of the size at 25 frames a second.
    QString transportStream(const QString& name, int width, int height, int seconds);
    // Matroska, 320x240, with audio tracks "eng" (title "English") and "swe" (title
    // "Svenska") and one subtitle track "eng" showing "Hello\nsubtitle world" throughout.
    QString matroskaWithTracks(const QString& name, int seconds);
    // A 640x480 (4:3) picture: red in the top half, blue in the bottom half.
    QString redOverBlue(const QString& name, int seconds);
    // Starts ffmpeg writing a live HLS stream (real time, 1 s segments) into sub-folder dir;
    // its playlist is dir/live.m3u8. The process ends with the folder.
    bool startLiveHls(const QString& dir);
    ~MediaFolder();

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> live_;
};

// A loopback HTTP/1.1 server on its own thread. GET and HEAD of files below its root, with
// byte ranges; aliases map further paths onto files.
class MediaHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::vector<std::pair<QByteArray, QByteArray>> headers;  // in the order received
        QByteArray header(const QByteArray& name) const;
    };

    explicit MediaHttpServer(QString root);
    ~MediaHttpServer();

    quint16 port() const { return port_; }
    QString url(const QString& path) const;
    void alias(const QString& path, const QString& file);
    std::vector<Request> requests() const;
    std::vector<Request> requestsFor(const QString& path) const;
    void clearRequests();

private:
    friend class MediaHttpWorker;
    QString root_;
    quint16 port_ = 0;
    QThread thread_;
    QObject* worker_ = nullptr;
    mutable QMutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::pair<QString, QString>> aliases_;
};

// A loopback port on which nothing listens.
quint16 refusedPort();

}  // namespace nuvaro::test

// The main() of a playback test: video is drawn through OpenGL in a shared context, and mpv
// needs the C locale for numbers.
#define NUVARO_MEDIA_TEST_MAIN(TestClass)                                  \
    int main(int argc, char** argv)                                        \
    {                                                                      \
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);        \
        QGuiApplication app(argc, argv);                                   \
        std::setlocale(LC_NUMERIC, "C");                                   \
        int status = 0;                                                    \
        {                                                                  \
            TestClass test;                                                \
            status = QTest::qExec(&test, argc, argv);                      \
        }                                                                  \
        /* Players a test left to a later deletion go now; then the process \
           ends without closing the X display under a video thread that may \
           still be drawing (the software renderer can deadlock there). */ \
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); \
        std::fflush(nullptr);                                              \
        std::_Exit(status);                                                \
    }
