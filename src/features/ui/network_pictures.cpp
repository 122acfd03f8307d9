#include "features/ui/network_pictures.h"

#include <QDir>
#include <QMutexLocker>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimer>

namespace nuvaro {

namespace {

// A reply that fails at once: the answer to an address of a scheme that is not loaded.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        setError(QNetworkReply::ProtocolUnknownError, QStringLiteral("only http and https pictures are loaded"));
        open(QIODevice::ReadOnly);
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(QNetworkReply::ProtocolUnknownError);
                emit finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

bool loadedScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

NetworkPictures* NetworkPictures::instance()
{
    // Engines do not own their factory and may outlive any owner here: the factory lives as long
    // as the process.
    static NetworkPictures* const factory = new NetworkPictures;
    return factory;
}

void NetworkPictures::install(QQmlEngine* engine)
{
    if (engine && !engine->networkAccessManagerFactory())
        engine->setNetworkAccessManagerFactory(instance());
}

QString NetworkPictures::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pictures");
}

NetworkPictureLimits NetworkPictures::limits() const
{
    QMutexLocker lock(&mutex_);
    return limits_;
}

void NetworkPictures::setLimits(const NetworkPictureLimits& limits)
{
    QMutexLocker lock(&mutex_);
    limits_ = limits;
}

QNetworkAccessManager* NetworkPictures::create(QObject* parent)
{
    auto* manager = new PictureAccessManager(this, parent);
    const QString folder = cacheFolder();
    if (QDir().mkpath(folder)) {
        auto* cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(folder);
        cache->setMaximumCacheSize(limits().cacheBytes);
        manager->setCache(cache);
    }
    return manager;
}

PictureAccessManager::PictureAccessManager(NetworkPictures* owner, QObject* parent)
    : QNetworkAccessManager(parent), owner_(owner)
{
    // Redirects are followed only to http or https and never from https down to http.
    setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QNetworkReply* PictureAccessManager::createRequest(Operation op, const QNetworkRequest& original, QIODevice* outgoingData)
{
    if (!loadedScheme(original.url()))
        return new RefusedReply(op, original, this);

    const NetworkPictureLimits limits = owner_->limits();
    QNetworkRequest request(original);
    request.setTransferTimeout(limits.receiveTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoingData);

    // Until the server first answers: the connect time-out.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connectTimer->setInterval(limits.connectTimeoutMs);
    QPointer<QNetworkReply> guarded(reply);
    auto stop = [guarded] {
        if (guarded && guarded->isRunning())
            guarded->abort();
    };
    connect(connectTimer, &QTimer::timeout, reply, stop);
    auto answered = [connectTimer] { connectTimer->stop(); };
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, answered);
    connect(reply, &QNetworkReply::redirected, connectTimer, answered);
    connect(reply, &QNetworkReply::downloadProgress, connectTimer, answered);
    connect(reply, &QNetworkReply::finished, connectTimer, answered);
    connectTimer->start();

    // The byte cap: an announced length over it, or more bytes than it received.
    const qint64 cap = limits.maxBytes;
    connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, cap, stop] {
        if (!guarded)
            return;
        bool ok = false;
        const qint64 length = guarded->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        const int status = guarded->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool redirect = status >= 300 && status < 400;
        if (ok && length > cap && !redirect)
            stop();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [cap, stop](qint64 received, qint64 total) {
        if (received > cap || total > cap)
            stop();
    });
    // The progress signal is held back to a few a second, so a fast server can deliver the whole
    // body between two of them: every arrival counts too, as the bytes waiting to be read (a picture
    // is read only when it is complete).
    connect(reply, &QNetworkReply::readyRead, reply, [guarded, cap, stop] {
        if (guarded && guarded->bytesAvailable() > cap)
            stop();
    });
    return reply;
}

}  // namespace nuvaro
