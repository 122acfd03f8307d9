// The labels of the track panel's rows, and which addresses the external-player hand-off sends
// over the application's native channel.

#include "features/player/external_player.h"
#include "features/player/track_labels.h"
#include "l10n/app_localizations.h"
#include "platform/method_channel.h"
#include "platform/platform_registry.h"
#include "support/test_env.h"

#include <QTest>

using namespace nuvaro;
using namespace nuvaro::test;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

namespace {

OptText opt(const char* s) { return s ? OptText(QString::fromUtf8(s)) : std::nullopt; }

// The native side of a platform that answers: records each call and answers as told.
class ScriptedHandler final : public platform::MethodCallHandler {
public:
    QString method;
    QVariant arguments;
    int calls = 0;
    QVariant answer = true;
    std::optional<QString> failWith;  // a channel error code, or "other" for a plain failure

    QCoro::Task<QVariant> handle(QString m, QVariant a) override
    {
        ++calls;
        method = m;
        arguments = a;
        if (failWith == u"other")
            throw std::runtime_error("broken");
        if (failWith)
            throw platform::MethodChannelError(*failWith, QStringLiteral("native failure"));
        co_return answer;
    }
};

const QString channelName = QString::fromLatin1(platform::service::platformChannel);

}  // namespace

class TestTrackLabels : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { platform::PlatformRegistry::instance().unregisterService(channelName); }

    void labels_data()
    {
        QTest::addColumn<QString>("ui");
        QTest::addColumn<QString>("id");
        QTest::addColumn<OptText>("language");
        QTest::addColumn<OptText>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<OptText>("sublabel");
        // The pseudo-tracks, whatever they carry.
        QTest::newRow("auto") << "en" << "auto" << opt("eng") << opt("English") << "Automatic" << opt(nullptr);
        QTest::newRow("off") << "en" << "no" << opt(nullptr) << opt(nullptr) << "Off" << opt(nullptr);
        QTest::newRow("auto in Swedish") << "sv" << "auto" << opt(nullptr) << opt(nullptr) << "Automatiskt"
                                         << opt(nullptr);
        // A language name, with the rest of the title under it.
        QTest::newRow("English SDH") << "en" << "2" << opt("eng") << opt("English SDH") << "English" << opt("SDH");
        QTest::newRow("English SDH, Swedish UI") << "sv" << "2" << opt("eng") << opt("English SDH") << "Engelska"
                                                 << opt("SDH");
        QTest::newRow("Swedish name cut first") << "en" << "3" << opt("swe") << opt("svenska  Forced ")
                                                << "Swedish" << opt("Forced");
        QTest::newRow("only one name cut") << "en" << "3" << opt("eng") << opt("English Swedish commentary")
                                           << "English" << opt("Swedish commentary");
        QTest::newRow("title is the tag") << "en" << "1" << opt("eng") << opt("eng") << "English" << opt(nullptr);
        QTest::newRow("remainder is a tag") << "en" << "1" << opt("eng") << opt("English de") << "English"
                                            << opt(nullptr);
        QTest::newRow("title is the name") << "en" << "1" << opt("swe") << opt("Svenska") << "Swedish"
                                           << opt(nullptr);
        QTest::newRow("title of white space") << "en" << "1" << opt("fin") << opt("   ") << "Finnish" << opt(nullptr);
        QTest::newRow("region tag") << "en" << "1" << opt("pt-BR") << opt(nullptr) << "Portuguese" << opt(nullptr);
        QTest::newRow("underscore tag") << "sv" << "1" << opt("nb_NO") << opt(nullptr) << "Norska" << opt(nullptr);
        QTest::newRow("three letters") << "en" << "1" << opt("por") << opt(nullptr) << "Portuguese" << opt(nullptr);
        QTest::newRow("bibliographic code") << "sv" << "1" << opt("ger") << opt(nullptr) << "Tyska" << opt(nullptr);
        QTest::newRow("Dutch in Swedish") << "sv" << "1" << opt("dut") << opt(nullptr) << "Nederländska"
                                          << opt(nullptr);
        // No language name: the title, then the tag, then the id.
        QTest::newRow("und with a title") << "en" << "4" << opt("und") << opt("  Director's cut ")
                                          << "Director's cut" << opt(nullptr);
        QTest::newRow("unknown tag") << "en" << "4" << opt("xx") << opt(nullptr) << "xx" << opt(nullptr);
        QTest::newRow("unknown tag as declared") << "en" << "4" << opt("Xx-YY") << opt(nullptr) << "Xx-YY"
                                                 << opt(nullptr);
        QTest::newRow("unknown three letters") << "en" << "4" << opt("xyz") << opt("") << "xyz" << opt(nullptr);
        QTest::newRow("nothing but the id") << "en" << "7" << opt(nullptr) << opt(nullptr) << "7" << opt(nullptr);
        QTest::newRow("a word is no tag") << "en" << "5" << opt("english") << opt(nullptr) << "english"
                                          << opt(nullptr);
        QTest::newRow("other UI languages use English") << "de" << "1" << opt("swe") << opt(nullptr) << "Swedish"
                                                        << opt(nullptr);
    }
    void labels()
    {
        QFETCH(QString, ui);
        QFETCH(QString, id);
        QFETCH(OptText, language);
        QFETCH(OptText, title);
        QFETCH(QString, label);
        QFETCH(OptText, sublabel);
        const auto texts = lookupAppLocalizations(ui == u"sv" ? u"sv" : u"en");
        const TrackLabel got = describeTrack(*texts, ui, id, language, title);
        QCOMPARE(got.label, label);
        QCOMPARE(got.sublabel, sublabel);
    }

    void languageNames_data()
    {
        QTest::addColumn<OptText>("tag");
        QTest::addColumn<QString>("ui");
        QTest::addColumn<OptText>("name");
        QTest::newRow("upper case with spaces") << opt(" EN ") << "en" << opt("English");
        QTest::newRow("a word") << opt("english") << "en" << opt(nullptr);
        QTest::newRow("three letters missing") << opt("qqq") << "en" << opt(nullptr);
        QTest::newRow("no tag") << opt(nullptr) << "en" << opt(nullptr);
        QTest::newRow("empty") << opt("  ") << "en" << opt(nullptr);
        QTest::newRow("und") << opt("UND") << "en" << opt(nullptr);
        QTest::newRow("mis") << opt("mis") << "sv" << opt(nullptr);
        QTest::newRow("nob in Swedish") << opt("nob") << "sv" << opt("Norska");
        QTest::newRow("last row") << opt("mac") << "en" << opt("Macedonian");
        QTest::newRow("Hebrew") << opt("heb") << "sv" << opt("Hebreiska");
        QTest::newRow("Chinese with script") << opt("zh-Hant") << "en" << opt("Chinese");
    }
    void languageNames()
    {
        QFETCH(OptText, tag);
        QFETCH(QString, ui);
        QFETCH(OptText, name);
        QCOMPARE(languageName(tag, ui), name);
    }

    void uiLanguageOfTheTable()
    {
        QCOMPARE(uiLanguageCode(*lookupAppLocalizations(u"sv")), QStringLiteral("sv"));
        QCOMPARE(uiLanguageCode(*lookupAppLocalizations(u"nb")), QStringLiteral("nb"));
    }

    void externalAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("playable");
        const QString base = QStringLiteral("http://127.0.0.1/");
        QTest::newRow("http") << "http://example.com/live/1.ts" << true;
        QTest::newRow("https with port and query") << "https://example.com:8443/a.m3u8?token=x@y" << true;
        QTest::newRow("exactly 8192") << base + QString(8192 - base.size(), u'a') << true;
        QTest::newRow("8193") << base + QString(8193 - base.size(), u'a') << false;
        QTest::newRow("user before the host") << "https://user@example.com/a.ts" << false;
        QTest::newRow("user and password") << "http://user:secret@example.com/a.ts" << false;
        QTest::newRow("rtsp") << "rtsp://example.com/stream" << false;
        QTest::newRow("rtmp") << "rtmp://example.com/live" << false;
        QTest::newRow("udp") << "udp://239.0.0.1:1234" << false;
        QTest::newRow("local file") << "file:///home/user/film.mkv" << false;
        QTest::newRow("no host") << "http:///path" << false;
        QTest::newRow("not an address") << "http://exa mple.com/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void externalAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, playable);
        QCOMPARE(playableExternalUrl(address), playable);
    }

    void externalHandOffWithoutHandlerIsUnavailable()
    {
        // The desktop runner answers nothing on the channel.
        QVERIFY(!platform::PlatformRegistry::instance().service(channelName));
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), QStringLiteral("A film"))));
        try {
            runTask(platform::MethodChannel(channelName).invokeMethod(QStringLiteral("isTv")));
            QFAIL("a call without a handler succeeded");
        } catch (const platform::MethodChannelError& e) {
            QCOMPARE(e.code(), QStringLiteral("missing_handler"));
        }
    }

    void externalHandOffThroughAHandler()
    {
        ScriptedHandler handler;
        platform::PlatformRegistry::instance().registerService(channelName, &handler);
        const QString title = QString(120, u'x') + QString(130, u'y');
        QVERIFY(runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), title)));
        QCOMPARE(handler.method, QStringLiteral("openExternalPlayer"));
        const QVariantMap sent = handler.arguments.toMap();
        QCOMPARE(sent.keys(), (QStringList{QStringLiteral("title"), QStringLiteral("url")}));
        QCOMPARE(sent.value(QStringLiteral("url")).toString(), QStringLiteral("https://example.com/a.ts"));
        QCOMPARE(sent.value(QStringLiteral("title")).toString(), title.left(200));

        // A refused address is never sent.
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("rtsp://example.com/a"), QStringLiteral("A"))));
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://u:p@example.com/a"), QStringLiteral("A"))));
        QCOMPARE(handler.calls, 1);

        // An absent or non-boolean answer counts as false.
        handler.answer = QVariant();
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), QStringLiteral("A"))));
        handler.answer = QStringLiteral("yes");
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), QStringLiteral("A"))));
        handler.answer = false;
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), QStringLiteral("A"))));

        // A platform failure is "unavailable"; any other failure passes on.
        handler.failWith = QStringLiteral("platform_error");
        QVERIFY(!runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), QStringLiteral("A"))));
        handler.failWith = QStringLiteral("other");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"),
                                                            QStringLiteral("A"))));
        QCOMPARE(handler.calls, 6);
    }

    void titleCutKeepsWholeCharacters()
    {
        ScriptedHandler handler;
        platform::PlatformRegistry::instance().registerService(channelName, &handler);
        // A character outside the basic plane straddles the 200th unit.
        const QString title = QString(199, u'a') + QString::fromUcs4(U"\U0001F3AC") + QStringLiteral("tail");
        QVERIFY(runTask(openExternalPlayer(QStringLiteral("https://example.com/a.ts"), title)));
        QCOMPARE(handler.arguments.toMap().value(QStringLiteral("title")).toString(), QString(199, u'a'));
    }

    void onlyPlainValuesCross()
    {
        ScriptedHandler handler;
        platform::PlatformRegistry::instance().registerService(channelName, &handler);
        platform::MethodChannel channel(channelName);
        handler.answer = QVariantMap{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), true}}};
        const QVariant answer = runTask(channel.invokeMethod(QStringLiteral("m"), QVariantList{1.5, QString()}));
        QCOMPARE(handler.arguments.toList(), (QVariantList{1.5, QString()}));
        QCOMPARE(answer.toMap().value(QStringLiteral("list")).toList(), (QVariantList{1, QStringLiteral("two"), true}));
        try {
            runTask(channel.invokeMethod(QStringLiteral("m"), QVariant::fromValue<QObject*>(&handler)));
            QFAIL("an object crossed the channel");
        } catch (const platform::MethodChannelError& e) {
            QCOMPARE(e.code(), QStringLiteral("bad_message"));
        }
        QCOMPARE(handler.calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestTrackLabels)
#include "tst_track_labels.moc"
