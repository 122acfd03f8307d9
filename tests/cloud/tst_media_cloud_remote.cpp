// Remote commands from the cloud account in the real shell with real libmpv: an "open_item"
// for a live channel of an account playlist (served from loopback) opens the player on that
// channel and plays it, a "pause" then pauses it, and the service gets both acknowledged.

#include "features/tst_opening_shell.h"

#include "cloud/device_link.h"
#include "playback/media_layer.h"
#include "support/fake_cloud_service.h"
#include "support/shell_cloud_fixtures.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <clocale>

using namespace nuvaro;
using namespace nuvaro::test;

namespace {

const QString kPlaylist = QStringLiteral("6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b");
const QString kSource = QStringLiteral("cloud-") + kPlaylist;

using Acks = QList<std::pair<QString, QString>>;

}  // namespace

class TestMediaCloudRemote : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(clip_.start()); }
    void init()
    {
        fake_ = std::make_unique<FakeCloudService>();
        data_ = std::make_unique<TempDataDir>();
        keychain_ = std::make_unique<MemoryKeychainStore>();
        useShellCloudKeychain(keychain_.get());
        qputenv("NUVARO_CLOUD_BASE_URL", fake_->baseAddress().toUtf8());
        qputenv("NUVARO_MAKER_SITE_URL", "off");
    }
    void cleanup()
    {
        qputenv("NUVARO_CLOUD_BASE_URL", "off");
        useShellCloudKeychain(nullptr);
        data_.reset();
        fake_.reset();
        keychain_.reset();
    }

    void openItemPlaysTheChannelAndPausePausesIt();

private:
    std::unique_ptr<FakeCloudService> fake_;
    std::unique_ptr<TempDataDir> data_;
    std::unique_ptr<MemoryKeychainStore> keychain_;
    ServedClip clip_;
};

void TestMediaCloudRemote::openItemPlaysTheChannelAndPausePausesIt()
{
    // A linked device whose account assigns one playlist of two live channels.
    const QByteArray clip = clip_.url().toUtf8();
    fake_->http().route("/hotel.m3u", HttpTestResponse::text("#EXTM3U\n#EXTINF:-1 tvg-id=\"lobby\",Lobby\n" + clip +
                                                             "\n#EXTINF:-1 tvg-id=\"news\",Hotel News\n" + clip + "\n"));
    fake_->setPlaylists({FakeCloudService::m3uPlaylist(kPlaylist, QStringLiteral("Hotel"), fake_->url("/hotel.m3u"))});
    fake_->addDevice(QStringLiteral("token-r"), QStringLiteral("device-r"));
    runTask(DeviceLink(*keychain_).save(QStringLiteral("device-r"), QStringLiteral("token-r")));

    ShellApp app(*keychain_);
    QVERIFY(app.settled());
    QVERIFY(waitUntil([&] { return shellCloudLinked(app.state()); }, 10'000));
    // The start imports the account's playlist; the second channel is the one asked for, so an
    // open that fell back to the first entry would show.
    QList<LibraryChannel> channels;
    QVERIFY(waitUntil([&] {
        channels = runTask(app.state()->store()->channels({.kind = QStringLiteral("live"), .sourceId = kSource}));
        return channels.size() == 2;
    }, 15'000));
    const auto news = std::find_if(channels.begin(), channels.end(),
                                   [](const LibraryChannel& c) { return c.name == QStringLiteral("Hotel News"); });
    QVERIFY(news != channels.end());
    const QString newsId = news->id;
    QVERIFY(waitUntil([&] { return fake_->waitingPolls() > 0; }, 10'000));
    QCOMPARE(app.depth(), 1);

    fake_->queueCommand({{"id", "open-1"},
                         {"command", "open_item"},
                         {"payload", {{"playlist_id", kPlaylist.toStdString()},
                                      {"item_type", "live"},
                                      {"item_ref", newsId.toStdString()}}}});
    QVERIFY2(waitUntil([&] { return !fake_->commandAcks().isEmpty(); }, 30'000), "the open was not acknowledged");
    QCOMPARE(fake_->commandAcks(), (Acks{{QStringLiteral("open-1"), QStringLiteral("acked")}}));
    QCOMPARE(app.depth(), 2);
    PlayerPageController* player = app.topPlayer();
    QVERIFY(player);
    QCOMPARE(player->current().id, newsId);
    QVERIFY(waitUntil([&] { return player->playing(); }, 15'000));
    QVERIFY(waitUntil([&] { return player->switcher()->mpvInner()->videoOutput()->framesRendered() > 0; }, 10'000));

    QPointer<PlayerPageController> alive(player);
    fake_->queueCommand({{"id", "pause-1"}, {"command", "pause"}});
    QVERIFY2(waitUntil([&] { return fake_->commandAcks().size() == 2; }, 30'000), "the pause was not acknowledged");
    QCOMPARE(fake_->commandAcks().last(), (std::pair<QString, QString>(QStringLiteral("pause-1"), QStringLiteral("acked"))));
    QVERIFY(alive);
    QVERIFY(waitUntil([&] { return !alive->playing(); }));
    // It stays paused: no later report from the engine starts it again.
    QTest::qWait(500);
    QVERIFY(!alive->playing());
    QCOMPARE(app.topPlayer(), alive.data());
}

NUVARO_MEDIA_TEST_MAIN(TestMediaCloudRemote)
#include "tst_media_cloud_remote.moc"
