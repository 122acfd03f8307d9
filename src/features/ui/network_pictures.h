#pragma once
// Network pictures for every QML engine of the program: one factory gives each engine (and each of
// its loader threads) an access manager that
// - loads http and https addresses only (any other scheme fails at once, nothing is fetched),
// - keeps a disk cache in the user's cache folder ("<cache>/pictures"),
// - gives up on a server that does not answer within the connect time-out, or that falls silent
//   for longer than the receive time-out,
// - stops a picture whose body grows beyond the byte cap (announced or received).
// A stopped or failed request ends with an error, so the Image shows nothing (or its fallback).
// Decoding sizes are the Images' own (`sourceSize`).

#include <QMutex>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

namespace nuvaro {

struct NetworkPictureLimits {
    int connectTimeoutMs = 15000;  // until the first answer of the server
    int receiveTimeoutMs = 30000;  // longest silence before or within the body
    qint64 maxBytes = 4 * 1024 * 1024;
    qint64 cacheBytes = 100 * 1024 * 1024;
};

class NetworkPictures : public QQmlNetworkAccessManagerFactory {
public:
    // The one factory of the process.
    static NetworkPictures* instance();
    // Gives the engine the factory unless it has one already; call before the engine loads anything.
    static void install(QQmlEngine* engine);

    // The disk cache's folder.
    static QString cacheFolder();

    // Limits for requests started from now on (tests shorten them).
    NetworkPictureLimits limits() const;
    void setLimits(const NetworkPictureLimits& limits);

    // Called by the engine, on any of its threads.
    QNetworkAccessManager* create(QObject* parent) override;

private:
    mutable QMutex mutex_;
    NetworkPictureLimits limits_;
};

// The access manager the factory makes: see the file's comment.
class PictureAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit PictureAccessManager(NetworkPictures* owner, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    NetworkPictures* owner_;
};

}  // namespace nuvaro
