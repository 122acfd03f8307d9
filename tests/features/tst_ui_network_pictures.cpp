// Network pictures in the real QML engine: channel logos load from a loopback server, and every
// address that must not or cannot give a picture (missing, broken, over the byte cap, not http)
// leaves the product's mark in the tile; the engine's access manager refuses other schemes, gives
// up on silent servers and keeps pictures in its disk cache across engines.

#include "tst_ui_kit_scene.h"

#include "features/ui/network_pictures.h"
#include "support/http_test_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

// A PNG of the size; noisy pictures are stored without compression so their files are large.
QByteArray png(int width, int height, bool noise = false)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(30, 160, 90));
    if (noise) {
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < width * 3; ++x)
                line[x] = uchar(random.bounded(256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", noise ? 0 : -1);
    return bytes;
}

HttpTestResponse picture(const QByteArray& body)
{
    return HttpTestResponse::text(body, "image/png");
}

int imageStatus(QQuickItem* image) { return image->property("status").toInt(); }
constexpr int imageReady = 1, imageError = 3;

}  // namespace

class TestUiNetworkPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void logoOrMark_data();
    void logoOrMark();
    void managerRefusesOtherSchemes_data();
    void managerRefusesOtherSchemes();
    void silentServersFail_data();
    void silentServersFail();
    void cacheServesTheNextEngine();

private:
    QTemporaryDir cacheHome_;
    QTemporaryDir files_;
    HttpTestServer server_;
    QString localPng_;
};

void TestUiNetworkPictures::initTestCase()
{
    // The disk cache goes to a private cache folder.
    QVERIFY(cacheHome_.isValid() && files_.isValid());
    qputenv("XDG_CACHE_HOME", cacheHome_.path().toLocal8Bit());
    QVERIFY(NetworkPictures::cacheFolder().startsWith(cacheHome_.path()));

    server_.route("/logo.png", picture(png(600, 300)));
    server_.route("/broken.png", picture("this is no picture"));
    server_.route("/large.png", picture(png(1000, 1000, true)));  // about 3 MiB: under the cap
    const QByteArray tooLarge = png(1400, 1400, true);              // about 5.6 MiB: over it
    QVERIFY(tooLarge.size() > 4 * 1024 * 1024);
    server_.route("/too-large.png", picture(tooLarge));
    HttpTestResponse chunked = picture(tooLarge);
    chunked.chunked = true;  // no announced length: the received bytes count
    server_.route("/too-large-chunked.png", chunked);

    localPng_ = files_.filePath("logo.png");
    QFile file(localPng_);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png(64, 64)) > 0);
}

void TestUiNetworkPictures::cleanup()
{
    NetworkPictures::instance()->setLimits(NetworkPictureLimits());
}

void TestUiNetworkPictures::logoOrMark_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("path");  // the route asked for; empty: no request at all
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("decodedWidth");

    const QString base = server_.url("/").toString();
    const QByteArray dataPng = "data:image/png;base64," + png(32, 32).toBase64();
    QTest::newRow("logo, decoded at 144") << "  " + base + "logo.png " << QByteArray("/logo.png") << true << 144;
    QTest::newRow("large logo under the cap") << base + "large.png" << QByteArray("/large.png") << true << 144;
    QTest::newRow("missing (404)") << base + "missing.png" << QByteArray("/missing.png") << false << 0;
    QTest::newRow("broken body") << base + "broken.png" << QByteArray("/broken.png") << false << 0;
    QTest::newRow("over the cap, announced") << base + "too-large.png" << QByteArray("/too-large.png") << false << 0;
    QTest::newRow("over the cap, chunked") << base + "too-large-chunked.png" << QByteArray("/too-large-chunked.png")
                                          << false << 0;
    QTest::newRow("file address of a real picture") << QUrl::fromLocalFile(localPng_).toString() << QByteArray() << false
                                                    << 0;
    QTest::newRow("data address of a real picture") << QString::fromLatin1(dataPng) << QByteArray() << false << 0;
    QTest::newRow("user before the host") << server_.url("/logo.png").toString().replace("http://", "http://u:p@")
                                          << QByteArray() << false << 0;
    QTest::newRow("empty") << QString() << QByteArray() << false << 0;
}

void TestUiNetworkPictures::logoOrMark()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, path);
    QFETCH(bool, loads);
    QFETCH(int, decodedWidth);

    const int before = server_.requests().size();
    const int pathBefore = path.isEmpty() ? 0 : server_.requestCount(path);
    Scene scene;
    QVERIFY(scene.load("Item { property alias logo: logo\n ChannelLogo { id: logo; objectName: \"logo\" } }"));
    QQuickItem* logo = scene.item("logo");
    QVERIFY(logo);
    logo->setProperty("address", address);
    QVERIFY(scene.show());
    QQuickItem* image = FocusRegistry::find(logo, "channelLogo.picture");  // visible items only
    QQuickItem* mark = FocusRegistry::find(logo, "channelLogo.mark");

    if (!path.isEmpty()) {
        QVERIFY(waitUntil([&] { return server_.requestCount(path) == pathBefore + 1; }));
        QVERIFY(waitUntil([&] { return logo->property("showsPicture").toBool() == loads; }, 10000));
        // The outcome is final: the picture neither arrives late nor goes away.
        QTest::qWait(300);
    } else {
        QTest::qWait(300);
        QCOMPARE(server_.requests().size(), before);  // nothing was asked for
    }
    QCOMPARE(logo->property("showsPicture").toBool(), loads);
    image = FocusRegistry::find(logo, "channelLogo.picture");
    mark = FocusRegistry::find(logo, "channelLogo.mark");
    QCOMPARE(image != nullptr, loads);
    QCOMPARE(mark != nullptr, !loads);
    if (loads) {
        QCOMPARE(int(image->implicitWidth()), decodedWidth);
        QCOMPARE(image->width(), 40.0);  // 4 pixels of space on every side
    } else {
        // The mark fills the tile, its picture decoded at three times its size.
        QCOMPARE(mark->width(), 48.0);
        QQuickItem* markPicture = FocusRegistry::find(mark, "broviaMark.picture");
        QVERIFY(markPicture);
        QCOMPARE(imageStatus(markPicture), imageReady);
        QCOMPARE(int(markPicture->implicitWidth()), 144);
        // Drawn, not a hole: the centre of the tile is the mark's light letter or its blue ground.
        const QImage shot = scene.view.grabWindow();
        const QPoint centre = logo->mapToScene(QPointF(24, 30)).toPoint();
        QVERIFY(shot.pixelColor(centre) != QColor(Qt::black));
    }
}

void TestUiNetworkPictures::managerRefusesOtherSchemes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loads");
    QTest::newRow("http") << server_.url("/logo.png").toString() << true;
    QTest::newRow("file") << QUrl::fromLocalFile(localPng_).toString() << false;
    QTest::newRow("data") << QString::fromLatin1("data:image/png;base64," + png(8, 8).toBase64()) << false;
    QTest::newRow("qrc") << QStringLiteral("qrc:/assets/brand/brovia-mark.png") << false;
}

// The access manager of every engine the program makes: only http and https reach the network
// or any file, whoever asks (an Image, a request from script).
void TestUiNetworkPictures::managerRefusesOtherSchemes()
{
    QFETCH(QString, address);
    QFETCH(bool, loads);
    Scene scene;
    QCOMPARE(scene.view.engine()->networkAccessManagerFactory(), NetworkPictures::instance());
    QNetworkAccessManager* manager = scene.view.engine()->networkAccessManager();
    QVERIFY(qobject_cast<PictureAccessManager*>(manager));
    QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(address)));
    QVERIFY(waitUntil([&] { return reply->isFinished(); }));
    QCOMPARE(reply->error() == QNetworkReply::NoError, loads);
    if (!loads)
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
    QCOMPARE(reply->readAll().isEmpty(), !loads);
    reply->deleteLater();
}

void TestUiNetworkPictures::silentServersFail_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("connection never accepted") << "connect";
    QTest::newRow("no answer") << "headers";
    QTest::newRow("silence within the body") << "body";
}

void TestUiNetworkPictures::silentServersFail()
{
    QFETCH(QString, kind);
    NetworkPictureLimits limits;
    limits.connectTimeoutMs = 600;
    limits.receiveTimeoutMs = 900;
    NetworkPictures::instance()->setLimits(limits);

    NonAcceptingPort closed;
    HttpTestServer silent;
    HttpTestResponse stalled = picture(png(200, 200));
    stalled.stallBeforeHeaders = true;
    silent.route("/headers.png", stalled);
    stalled.stallBeforeHeaders = false;
    stalled.stallAfterBytes = 40;
    silent.route("/body.png", stalled);
    const QUrl url = kind == "connect" ? closed.url("/logo.png") : silent.url("/" + kind + ".png");

    Scene scene;
    QVERIFY(scene.load("Image { objectName: \"image\"; asynchronous: true }"));
    QQuickItem* image = scene.item("image");
    QVERIFY(scene.show());
    QElapsedTimer clock;
    clock.start();
    image->setProperty("source", url);
    QVERIFY(waitUntil([&] { return imageStatus(image) == imageError; }, 8000));
    // Given up by the short limits, long before the platform's own time-outs.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(clock.elapsed() >= 500);
}

// A picture kept by the disk cache comes from it in a later engine, with no second request.
void TestUiNetworkPictures::cacheServesTheNextEngine()
{
    HttpTestResponse cached = picture(png(300, 300));
    cached.headers.append(std::pair<QByteArray, QByteArray>("Cache-Control", "max-age=3600"));
    server_.route("/cached.png", cached);
    // Not from the process's picture memory: from the network or the disk.
    const QString qml = "Image { objectName: \"image\"; asynchronous: true; cache: false; sourceSize.width: 144;"
                        " source: \"%1\" }";
    for (int round = 0; round < 2; ++round) {
        Scene scene;
        QVERIFY(scene.load(qml.arg(server_.url("/cached.png").toString()).toUtf8()));
        QVERIFY(scene.show());
        QQuickItem* image = scene.item("image");
        QVERIFY(waitUntil([&] { return imageStatus(image) == imageReady; }));
        QCOMPARE(server_.requestCount("/cached.png"), 1);
    }
    int files = 0;
    for (QDirIterator it(NetworkPictures::cacheFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    QVERIFY(files > 0);
}

QTEST_MAIN(TestUiNetworkPictures)
#include "tst_ui_network_pictures.moc"
