// The device identity over the real Secret Service: gnome-keyring in the private D-Bus session
// with a private HOME that tests/support/run-headless sets up. It removes and writes the
// program's identity items, so it refuses to run against any other keyring (a desktop session's
// keyring holds the user's real link).

#include "cloud/device_link.h"
#include "cloud/install_id.h"
#include "data/keychain_store.h"
#include "platform/platform_registry.h"
#include "platform/secret_service_store.h"
#include "support/private_keyring.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using namespace nuvaro;
using nuvaro::test::privateKeyringProblem;
using nuvaro::test::refusal;
using nuvaro::test::runTask;

namespace {

void registerPlatformStore()
{
    static platform::SecretServiceStore store;
    platform::PlatformRegistry::instance().registerService(QString::fromLatin1(platform::service::protectedKeyStore),
                                                          &store);
}

const QString kToken = QString::fromLatin1(DeviceLink::kTokenItem);
const QString kId = QString::fromLatin1(DeviceLink::kIdItem);
const QString kInstall = QString::fromLatin1(InstallId::kItem);

// Second run: the install-id hash as another start of the program computes it.
int childHash()
{
    if (const QString problem = privateKeyringProblem(); !problem.isEmpty()) {
        std::printf("error=%s\n", qPrintable(refusal(problem)));
        return 1;
    }
    registerPlatformStore();
    const auto hash = runTask(InstallId(KeychainStore::platform()).hash());
    std::printf("hash=%s\n", hash ? qPrintable(*hash) : "none");
    return 0;
}

QString childField(const QString& name)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-hash")});
    if (!p.waitForFinished(60'000))
        return QStringLiteral("timeout");
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    return QString();
}

}  // namespace

class TestKeyringCloudIdentity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void linkRoundTripsAndClears();
    void halfALinkIsNoLink();
    void installIdIsMadeOnceAndKeptAcrossRuns();
};

void TestKeyringCloudIdentity::initTestCase()
{
    if (const QString problem = privateKeyringProblem(); !problem.isEmpty())
        QFAIL(qPrintable(refusal(problem)));
    registerPlatformStore();
}

void TestKeyringCloudIdentity::cleanupTestCase()
{
    if (!privateKeyringProblem().isEmpty())
        return;
    KeychainStore& keychain = KeychainStore::platform();
    for (const QString& item : {kToken, kId, kInstall})
        runTask(keychain.remove(item));
}

void TestKeyringCloudIdentity::linkRoundTripsAndClears()
{
    KeychainStore& keychain = KeychainStore::platform();
    const DeviceLink link(keychain);
    runTask(link.clear());  // also when there is nothing to clear
    QVERIFY(!runTask(link.load()));

    runTask(link.save(QStringLiteral("device-42"), QStringLiteral("tok-\u00e9-secret")));
    const auto loaded = runTask(DeviceLink(keychain).load());
    QVERIFY(loaded);
    QCOMPARE(loaded->deviceId, QStringLiteral("device-42"));
    QCOMPARE(loaded->deviceToken, QStringLiteral("tok-\u00e9-secret"));
    QCOMPARE(runTask(keychain.read(kToken)), std::optional<QString>(QStringLiteral("tok-\u00e9-secret")));

    // Saving again replaces both items in place.
    runTask(link.save(QStringLiteral("device-43"), QStringLiteral("tok-2")));
    QCOMPARE(runTask(link.load())->deviceId, QStringLiteral("device-43"));

    runTask(link.clear());
    QVERIFY(!runTask(keychain.read(kToken)));
    QVERIFY(!runTask(keychain.read(kId)));
    QVERIFY(!runTask(link.load()));
}

void TestKeyringCloudIdentity::halfALinkIsNoLink()
{
    KeychainStore& keychain = KeychainStore::platform();
    const DeviceLink link(keychain);
    runTask(link.clear());
    runTask(keychain.write(kToken, QStringLiteral("orphan")));
    runTask(keychain.write(kId, QString()));
    QVERIFY(!runTask(link.load()));
    QCOMPARE(runTask(keychain.read(kToken)), std::optional<QString>(QStringLiteral("orphan")));  // stays until clear
    runTask(link.clear());
    QVERIFY(!runTask(keychain.read(kToken)));
}

void TestKeyringCloudIdentity::installIdIsMadeOnceAndKeptAcrossRuns()
{
    KeychainStore& keychain = KeychainStore::platform();
    runTask(keychain.remove(kInstall));

    // Two first uses at once agree on one id.
    auto first = InstallId(keychain).hash();
    auto second = InstallId(keychain).hash();
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    QVERIFY(a);
    QCOMPARE(a, b);
    const auto stored = runTask(keychain.read(kInstall));
    QVERIFY(stored);
    QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(*stored).hasMatch(), qPrintable(*stored));

    // Another start of the program reads the same id and gives the same hash.
    QCOMPARE(childField(QStringLiteral("hash")), *a);
    QCOMPARE(runTask(keychain.read(kInstall)), stored);

    // A stored id that is too short is replaced.
    runTask(keychain.write(kInstall, QString(31, QLatin1Char('0'))));
    const auto replaced = runTask(InstallId(keychain).hash());
    QVERIFY(replaced && *replaced != *a);
    QCOMPARE(runTask(keychain.read(kInstall))->size(), 64);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--child-hash")))
        return childHash();
    TestKeyringCloudIdentity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring_cloud_identity.moc"
