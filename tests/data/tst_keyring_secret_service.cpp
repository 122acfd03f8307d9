// Runs against the real Secret Service (gnome-keyring in a private D-Bus session, as
// tests/support/run-headless sets up).

#include "base/errors.h"
#include "data/library_store.h"
#include "platform/platform_registry.h"
#include "platform/secret_service_store.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

using namespace nuvaro;
using nuvaro::test::runTask;

namespace {

const char* kProbeContext = "keyring-probe";

void registerPlatformStore()
{
    static platform::SecretServiceStore store;
    platform::PlatformRegistry::instance().registerService(QString::fromLatin1(platform::service::protectedKeyStore),
                                                          &store);
}

// Counts the writes that reach the platform's store.
class CountingKeychain : public KeychainStore {
public:
    QCoro::Task<std::optional<QString>> read(QString name) override { return KeychainStore::platform().read(name); }
    QCoro::Task<> write(QString name, QString text) override
    {
        ++writes;
        return KeychainStore::platform().write(name, text);
    }
    QCoro::Task<> remove(QString name) override { return KeychainStore::platform().remove(name); }
    int writes = 0;
};

// Second run: opens the library store the way the program does and prints a sealed probe.
int childSeal()
{
    registerPlatformStore();
    nuvaro::test::TempDataDir dir;
    CountingKeychain counting;
    try {
        auto store = runTask(LibraryStore::open({&counting, nullptr}));
        std::printf("writes=%d\nsealed=%s\n", counting.writes,
                    qPrintable(store->vault().sealNow("probe", kProbeContext)));
        return 0;
    } catch (const CodedError& e) {
        std::printf("error=%s\n", qPrintable(e.code()));
        return 1;
    }
}

// In a keyring of its own: locks the default collection and checks that the key store, and so
// the vault, fail instead of answering "no item". Ends its own keyring daemon.
int childLocked()
{
    registerPlatformStore();
    auto bus = QDBusConnection::sessionBus();
    const uint daemonPid = bus.interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
    int status = 0;
    try {
        platform::SecretServiceStore direct;
        direct.write(QString::fromLatin1(SecretVault::kKeyItem), QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"), bus);
        QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        QDBusMessage locked = service.call(QStringLiteral("Lock"),
                                           QVariant::fromValue(QList<QDBusObjectPath>{alias.value()}));
        if (!alias.isValid() || locked.type() == QDBusMessage::ErrorMessage) {
            std::printf("could not lock\n");
            status = 2;
        } else {
            try {
                direct.read(QString::fromLatin1(SecretVault::kKeyItem));
                std::printf("read answered\n");
                status = 3;
            } catch (const platform::KeyStoreError& e) {
                std::printf("read=%s\n", e.code());
            }
            try {
                runTask(SecretVault::load(KeychainStore::platform()));
                std::printf("vault opened\n");
                status = 4;
            } catch (const CodedError& e) {
                std::printf("vault=%s\n", qPrintable(e.code()));
            }
        }
    } catch (const platform::KeyStoreError& e) {
        std::printf("setup=%s\n", e.code());
        status = 5;
    }
    if (daemonPid > 0)
        ::kill(pid_t(daemonPid), SIGTERM);
    return status;
}

QString runChild(const QString& mode, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {mode});
    if (!p.waitForFinished(60'000))
        return QStringLiteral("timeout");
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString field(const QString& output, const QString& name)
{
    for (const QString& line : output.split('\n'))
        if (line.startsWith(name + '='))
            return line.mid(name.size() + 1);
    return QString();
}

}  // namespace

class TestKeyringSecretService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyItemIsCreatedOnceAndReadBack();
    void lockedKeyringFailsTheOpen();
};

void TestKeyringSecretService::initTestCase()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QFAIL("no D-Bus session: run through tests/support/run-headless");
    registerPlatformStore();
}

void TestKeyringSecretService::keyItemIsCreatedOnceAndReadBack()
{
    KeychainStore& keychain = KeychainStore::platform();
    const QString item = QString::fromLatin1(SecretVault::kKeyItem);
    runTask(keychain.remove(item));
    QVERIFY(!runTask(keychain.read(item)));

    // First run: no item, so the vault makes the key and writes it first.
    CountingKeychain counting;
    auto vault = runTask(SecretVault::load(counting));
    QCOMPARE(counting.writes, 1);
    const auto stored = runTask(keychain.read(item));
    QVERIFY(stored);
    QCOMPARE(stored->size(), 44);

    // Second run, another process: reads the same key and writes nothing.
    const QString output = runChild(QStringLiteral("--child-seal"));
    QCOMPARE(field(output, "writes"), QStringLiteral("0"));
    const QString sealed = field(output, "sealed");
    QVERIFY2(!sealed.isEmpty(), qPrintable(output));
    QCOMPARE(vault->unsealNow(sealed, kProbeContext), QStringLiteral("probe"));
    QCOMPARE(runTask(keychain.read(item)), stored);

    runTask(keychain.remove(item));
    QVERIFY(!runTask(keychain.read(item)));
}

void TestKeyringSecretService::lockedKeyringFailsTheOpen()
{
    // A private session bus and keyring, so that locking it disturbs no other test.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("run"));
    QDir().mkpath(home.filePath("run"));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("dbus-run-session"),
            {"--", "sh", "-c",
             "printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$0\" --child-locked",
             QCoreApplication::applicationFilePath()});
    QVERIFY(p.waitForFinished(60'000));
    const QString output = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(field(output, "read"), QStringLiteral("keychain_locked"));
    QCOMPARE(field(output, "vault"), QStringLiteral("keychain_locked"));
    QCOMPARE(p.exitCode(), 0);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--child-seal")))
        return childSeal();
    if (args.contains(QStringLiteral("--child-locked")))
        return childLocked();
    TestKeyringSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring_secret_service.moc"
