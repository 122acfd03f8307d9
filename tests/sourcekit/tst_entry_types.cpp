#include "sourcekit/channel.h"
#include "sourcekit/iptv_exception.h"
#include "sourcekit/xtream_credentials.h"

#include <QTest>

using namespace nuvaro;

class TestEntryTypes : public QObject {
    Q_OBJECT
private slots:
    void credentials_data();
    void credentials();
    void channelOwnsItsMaps();
    void textFormsHideSecrets();
};

void TestEntryTypes::credentials_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");  // empty when accepted

    QTest::newRow("port and path") << "http://panel.example:8080/sub/dir/" << "u" << "p" << "";
    QTest::newRow("https") << "https://panel.example" << "u" << "p" << "";
    QTest::newRow("blank user name is not trimmed away") << "http://panel.example" << " " << "p" << "";
    QTest::newRow("user information") << "http://me:pw@panel.example" << "u" << "p" << "invalid_server";
    QTest::newRow("query") << "http://panel.example/?a=1" << "u" << "p" << "invalid_server";
    QTest::newRow("bare question mark") << "http://panel.example/?" << "u" << "p" << "invalid_server";
    QTest::newRow("fragment") << "http://panel.example/#top" << "u" << "p" << "invalid_server";
    QTest::newRow("other scheme, server checked first") << "ftp://panel.example" << "" << "p" << "invalid_server";
    QTest::newRow("no host") << "http:///path" << "u" << "p" << "invalid_server";
    QTest::newRow("relative") << "panel.example" << "u" << "p" << "invalid_server";
    QTest::newRow("empty user name") << "http://panel.example" << "" << "p" << "missing_credentials";
    QTest::newRow("empty password") << "http://panel.example" << "u" << "" << "missing_credentials";
}

void TestEntryTypes::credentials()
{
    QFETCH(QString, server);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, error);
    try {
        XtreamCredentials c({.server = QUrl(server), .username = username, .password = password});
        QVERIFY2(error.isEmpty(), "accepted");
        QCOMPARE(c.server(), QUrl(server));
        QCOMPARE(c.username(), username);
        QCOMPARE(c.password(), password);
    } catch (const IptvException& e) {
        QCOMPARE(e.code(), error);
        QCOMPARE(e.toString(), QStringLiteral("IptvException(%1)").arg(error));
    }
}

void TestEntryTypes::channelOwnsItsMaps()
{
    TextMap attributes{{"tvg-id", "a"}};
    TextMap headers{{"User-Agent", "UA"}};
    Channel plain(QStringLiteral("A"), QUrl(QStringLiteral("http://x.example/1")), QStringLiteral("a"), std::nullopt,
                  std::nullopt, attributes, {.headers = headers, .drm = {}});
    attributes.set(QStringLiteral("tvg-id"), QStringLiteral("changed"));
    attributes.set(QStringLiteral("extra"), QStringLiteral("1"));
    headers.clear();
    QCOMPARE(plain.attributes(), (TextMap{{"tvg-id", "a"}}));
    QCOMPARE(plain.headers(), (TextMap{{"User-Agent", "UA"}}));
    QVERIFY(!plain.requiresDrm());

    Channel copy = plain;  // values: a copy is independent as well
    QCOMPARE(copy.attributes(), plain.attributes());

    Channel protectedStream(QStringLiteral("B"), QUrl(QStringLiteral("http://x.example/2")), std::nullopt, std::nullopt,
                            std::nullopt, {}, {.headers = {}, .drm = {{"inputstream.adaptive.license_key", "k"}}});
    QVERIFY(protectedStream.requiresDrm());
}

void TestEntryTypes::textFormsHideSecrets()
{
    Channel c(QStringLiteral("A"), QUrl(QStringLiteral("http://u:secret@x.example/1")), std::nullopt, std::nullopt,
              std::nullopt, {}, {.headers = {{"Authorization", "token"}}, .drm = {{"inputstream.adaptive.license_key", "k"}}});
    QCOMPARE(c.toString(), QStringLiteral("Channel([redacted])"));
    XtreamCredentials x({.server = QUrl(QStringLiteral("http://panel.example")), .username = QStringLiteral("me"),
                         .password = QStringLiteral("secret")});
    QCOMPARE(x.toString(), QStringLiteral("XtreamCredentials([redacted])"));
}

QTEST_GUILESS_MAIN(TestEntryTypes)
#include "tst_entry_types.moc"
