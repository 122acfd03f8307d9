// Runs against the real Secret Service: gnome-keyring in a private D-Bus session with a private
// HOME, as tests/support/run-headless sets up, and in keyrings of their own that the cases start.
// It deletes, locks and replaces the program's key item, so it refuses to run against any other
// keyring (a desktop session's keyring holds the user's real vault key).

#include "base/errors.h"
#include "data/library_store.h"
#include "platform/platform_registry.h"
#include "platform/secret_service_store.h"
#include "support/private_keyring.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using namespace nuvaro;
using nuvaro::test::privateKeyringProblem;
using nuvaro::test::refusal;
using nuvaro::test::runTask;

namespace {

const char* kProbeContext = "keyring-probe";
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

QString keyItem() { return QString::fromLatin1(SecretVault::kKeyItem); }

// ---- Secret Service calls for the set-up (gnome-keyring's own interface makes collections
// with a password, which the standard interface can only do through a prompt on the screen).

struct DBusSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

}  // namespace

Q_DECLARE_METATYPE(DBusSecret)

QDBusArgument& operator<<(QDBusArgument& a, const DBusSecret& s)
{
    a.beginStructure();
    a << s.session << s.parameters << s.value << s.contentType;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, DBusSecret& s)
{
    a.beginStructure();
    a >> s.session >> s.parameters >> s.value >> s.contentType;
    a.endStructure();
    return a;
}

namespace {

using StringMap = QMap<QString, QString>;

class Keyring {
public:
    Keyring()
    {
        qDBusRegisterMetaType<DBusSecret>();
        qDBusRegisterMetaType<StringMap>();
        const QDBusMessage reply =
            service().call(QStringLiteral("OpenSession"), QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())));
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
            session_ = reply.arguments().at(1).value<QDBusObjectPath>();
    }

    QDBusInterface service() const
    {
        return QDBusInterface(kSecrets, kSecretsPath, kServiceInterface, QDBusConnection::sessionBus());
    }

    // A new collection with its own password; its object path.
    QString createCollection(const QString& label, const QByteArray& password)
    {
        QDBusInterface internal(kSecrets, kSecretsPath,
                                QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                QDBusConnection::sessionBus());
        const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), label}};
        QDBusReply<QDBusObjectPath> path = internal.call(QStringLiteral("CreateWithMasterPassword"), properties,
                                                         QVariant::fromValue(secret(password)));
        return path.isValid() ? path.value().path() : QString();
    }

    bool unlock(const QString& collection, const QByteArray& password)
    {
        QDBusInterface internal(kSecrets, kSecretsPath,
                                QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                QDBusConnection::sessionBus());
        const QDBusMessage reply = internal.call(QStringLiteral("UnlockWithMasterPassword"),
                                                 QVariant::fromValue(QDBusObjectPath(collection)),
                                                 QVariant::fromValue(secret(password)));
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("unlock: %s", qPrintable(reply.errorMessage()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool lock(const QString& collection)
    {
        return service()
                   .call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)}))
                   .type() == QDBusMessage::ReplyMessage;
    }

    QString alias(const QString& name)
    {
        QDBusReply<QDBusObjectPath> path = service().call(QStringLiteral("ReadAlias"), name);
        return path.isValid() ? path.value().path() : QString();
    }

    bool setDefault(const QString& collection)
    {
        return service()
                   .call(QStringLiteral("SetAlias"), QStringLiteral("default"),
                         QVariant::fromValue(QDBusObjectPath(collection)))
                   .type() == QDBusMessage::ReplyMessage;
    }

    // Puts a program item straight into a collection, as the program itself would have made it.
    bool putItem(const QString& collection, const QString& name, const QString& text)
    {
        QDBusInterface c(kSecrets, collection, QStringLiteral("org.freedesktop.Secret.Collection"),
                         QDBusConnection::sessionBus());
        const QVariantMap properties{
            {QStringLiteral("org.freedesktop.Secret.Item.Label"), QStringLiteral("Nuvaro: ") + name},
            {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes(name))}};
        return c.call(QStringLiteral("CreateItem"), properties, QVariant::fromValue(secret(text.toUtf8())), true).type() ==
               QDBusMessage::ReplyMessage;
    }

    // The collections that hold a program item of the name, as the service reports them.
    QStringList holders(const QString& name)
    {
        const QDBusMessage reply = service().call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes(name)));
        QStringList out;
        for (const QVariant& list : reply.arguments())
            for (const QDBusObjectPath& item : qdbus_cast<QList<QDBusObjectPath>>(list))
                out << item.path().section(QLatin1Char('/'), 0, -2);
        out.sort();
        return out;
    }

private:
    static StringMap attributes(const QString& name)
    {
        return {{QStringLiteral("name"), name}, {QStringLiteral("xdg:schema"), QStringLiteral("org.quillbay.Nuvaro.Item")}};
    }
    DBusSecret secret(const QByteArray& value) const { return {session_, {}, value, QStringLiteral("text/plain")}; }

    QDBusObjectPath session_;
};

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

QString codeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CodedError& e) {
        return e.code();
    } catch (const platform::KeyStoreError& e) {
        return QString::fromLatin1(e.code());
    }
    return QStringLiteral("none");
}

// Second run: opens the library store the way the program does and prints a sealed probe.
int childSeal()
{
    if (const QString problem = privateKeyringProblem(); !problem.isEmpty()) {
        std::printf("error=%s\n", qPrintable(refusal(problem)));
        return 1;
    }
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

// Locks the default collection and checks that the key store, and so the vault, fail instead of
// answering "no item".
int childLocked()
{
    int status = 0;
    try {
        platform::SecretServiceStore direct;
        direct.write(keyItem(), QString::fromLatin1(QByteArray(32, 'k').toBase64()));
        Keyring keyring;
        if (!keyring.lock(keyring.alias(QStringLiteral("default")))) {
            std::printf("could not lock\n");
            return 2;
        }
        std::printf("read=%s\n", qPrintable(codeOf([&] { direct.read(keyItem()); })));
        std::printf("vault=%s\n", qPrintable(codeOf([&] { runTask(SecretVault::load(KeychainStore::platform())); })));
    } catch (const platform::KeyStoreError& e) {
        std::printf("setup=%s\n", e.code());
        status = 5;
    }
    return status;
}

// What the user's own keyring would see: the program's key item is there before the key-store
// tests are started the wrong way (see rows of refusesOtherKeyrings), and must still be there after.
int childDesktop(const QString& row)
{
    const QString usersKey = QString::fromLatin1(QByteArray(32, 'u').toBase64());
    platform::SecretServiceStore direct;
    try {
        direct.write(keyItem(), usersKey);
    } catch (const platform::KeyStoreError& e) {
        std::printf("setup=%s\n", e.code());
        return 5;
    }
    QTemporaryDir otherHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (row == QLatin1String("bare")) {
        env.remove(QStringLiteral("NUVARO_HEADLESS_INNER"));
    } else {
        // Private-looking folders of its own, but the keyring it reaches keeps its files elsewhere.
        env.insert(QStringLiteral("HOME"), otherHome.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), otherHome.filePath(QStringLiteral("data")));
        QDir().mkpath(otherHome.filePath(QStringLiteral("data")));
    }
    QProcess tests;
    tests.setProcessEnvironment(env);
    tests.start(QCoreApplication::applicationFilePath(), {QStringLiteral("keyItemIsCreatedOnceAndReadBack")});
    const bool finished = tests.waitForFinished(120'000);
    const QString output = QString::fromUtf8(tests.readAllStandardOutput());
    std::printf("finished=%d\nexit=%d\nsaid-why=%d\n", finished ? 1 : 0, tests.exitCode(),
                output.contains(QLatin1String("tests/support/run-headless")) ? 1 : 0);
    try {
        std::printf("intact=%d\n", direct.read(keyItem()) == usersKey ? 1 : 0);
    } catch (const platform::KeyStoreError& e) {
        std::printf("intact=%s\n", e.code());
    }
    return 0;
}

int childCollections(int argc, char** argv);

// Entry of a child started by runInOwnKeyring: waits for its keyring daemon, checks that it may
// touch it, runs the mode and ends the daemon.
int childInOwnKeyring(int argc, char** argv, const QStringList& args)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QElapsedTimer waited;
    waited.start();
    // The daemon takes its bus name a little after it returns, and its login keyring a little later.
    while (waited.elapsed() < 10'000 &&
           !(bus.interface()->isServiceRegistered(kSecrets) && !Keyring().alias(QStringLiteral("default")).isEmpty() &&
             Keyring().alias(QStringLiteral("default")) != QLatin1String("/")))
        QThread::msleep(50);
    if (const QString problem = privateKeyringProblem(); !problem.isEmpty()) {
        std::printf("guard=%s\n", qPrintable(refusal(problem)));
        return 7;
    }
    const uint daemonPid = bus.interface()->servicePid(kSecrets);
    registerPlatformStore();
    const QString mode = args.value(args.indexOf(QStringLiteral("--in-own-keyring")) + 1);
    int status = 6;
    if (mode == QLatin1String("locked"))
        status = childLocked();
    else if (mode == QLatin1String("desktop"))
        status = childDesktop(args.value(args.indexOf(QStringLiteral("--in-own-keyring")) + 2));
    else if (mode == QLatin1String("collections"))
        status = childCollections(argc, argv);
    std::fflush(stdout);
    if (daemonPid > 0)
        ::kill(pid_t(daemonPid), SIGTERM);
    return status;
}

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs this program in a D-Bus session and gnome-keyring of its own, with a private HOME, so that
// what it locks, moves or deletes disturbs no other test.
ChildRun runInOwnKeyring(const QStringList& args)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath("run"));
    QDir().mkpath(home.filePath("data"));
    QDir().mkpath(home.filePath("run"));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("dbus-run-session"),
            QStringList{"--", "sh", "-c",
                        "printf '\\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$@\"",
                        "sh", QCoreApplication::applicationFilePath(), "--in-own-keyring"} +
                args);
    if (!p.waitForFinished(180'000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QStringLiteral("timeout\n") + QString::fromUtf8(p.readAll())};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString runChild(const QString& mode)
{
    QProcess p;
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

// The cases that need a keyring of their own: each runs in a fresh one (see runInOwnKeyring).
class TestKeyringCollections : public QObject {
    Q_OBJECT
private slots:
    void init();
    void keyFollowsTheUserToAnotherDefault();
    void lockedCollectionIsNeverAbsent();
    void newItemsGoToTheDefaultCollection();

private:
    Keyring keyring_;
    QString login_;
};

void TestKeyringCollections::init()
{
    login_ = keyring_.alias(QStringLiteral("default"));
    QVERIFY2(login_.startsWith(QLatin1String("/org/freedesktop/secrets/collection/")), qPrintable(login_));
}

// The user makes another keyring the default one: the key stays where it is and is still used.
void TestKeyringCollections::keyFollowsTheUserToAnotherDefault()
{
    KeychainStore& keychain = KeychainStore::platform();
    const QString old = keyring_.createCollection(QStringLiteral("Old"), "old-password");
    QVERIFY(!old.isEmpty());
    QVERIFY(keyring_.setDefault(old));
    CountingKeychain first;
    auto vault = runTask(SecretVault::load(first));
    QCOMPARE(first.writes, 1);
    const QString sealed = vault->sealNow(QStringLiteral("probe"), kProbeContext);
    const std::optional<QString> key = runTask(keychain.read(keyItem()));
    QVERIFY(key);
    QCOMPARE(keyring_.holders(keyItem()), QStringList{old});

    const QString fresh = keyring_.createCollection(QStringLiteral("New"), "new-password");
    QVERIFY(!fresh.isEmpty());
    QVERIFY(keyring_.setDefault(fresh));
    QCOMPARE(keyring_.alias(QStringLiteral("default")), fresh);

    CountingKeychain again;
    auto reopened = runTask(SecretVault::load(again));
    QCOMPARE(again.writes, 0);
    QCOMPARE(reopened->unsealNow(sealed, kProbeContext), QStringLiteral("probe"));
    QCOMPARE(runTask(keychain.read(keyItem())), key);
    QCOMPARE(keyring_.holders(keyItem()), QStringList{old});

    // The old keyring locked: the key is out of reach, not gone, and no new key is made.
    QVERIFY(keyring_.lock(old));
    QCOMPARE(codeOf([&] { runTask(keychain.read(keyItem())); }), QStringLiteral("keychain_locked"));
    CountingKeychain locked;
    QCOMPARE(codeOf([&] { runTask(SecretVault::load(locked)); }), QStringLiteral("keychain_locked"));
    QCOMPARE(locked.writes, 0);
    QCOMPARE(keyring_.holders(keyItem()), QStringList{old});

    // Unlocked again, the same key comes back.
    QVERIFY(keyring_.unlock(old, "old-password"));
    QCOMPARE(runTask(keychain.read(keyItem())), key);
}

// An item in a locked collection that is not the default one: read, the vault, write and remove
// all fail with keychain_locked until it is unlocked, and nothing is made in its place.
void TestKeyringCollections::lockedCollectionIsNeverAbsent()
{
    KeychainStore& keychain = KeychainStore::platform();
    const QString second = keyring_.createCollection(QStringLiteral("Second"), "second-password");
    QVERIFY(!second.isEmpty());
    const QString key = QString::fromLatin1(QByteArray(32, 's').toBase64());
    QVERIFY(keyring_.putItem(second, keyItem(), key));
    QCOMPARE(runTask(keychain.read(keyItem())), std::optional<QString>(key));

    QVERIFY(keyring_.lock(second));
    QCOMPARE(codeOf([&] { runTask(keychain.read(keyItem())); }), QStringLiteral("keychain_locked"));
    CountingKeychain counting;
    QCOMPARE(codeOf([&] { runTask(SecretVault::load(counting)); }), QStringLiteral("keychain_locked"));
    QCOMPARE(counting.writes, 0);
    QCOMPARE(codeOf([&] { runTask(keychain.write(keyItem(), QStringLiteral("other"))); }),
             QStringLiteral("keychain_locked"));
    QCOMPARE(codeOf([&] { runTask(keychain.remove(keyItem())); }), QStringLiteral("keychain_locked"));
    QCOMPARE(keyring_.holders(keyItem()), QStringList{second});

    QVERIFY(keyring_.unlock(second, "second-password"));
    QCOMPARE(runTask(keychain.read(keyItem())), std::optional<QString>(key));
    runTask(keychain.remove(keyItem()));
    QCOMPARE(keyring_.holders(keyItem()), QStringList());
    QCOMPARE(runTask(keychain.read(keyItem())), std::nullopt);
}

// A key is made only when no collection holds one, and then in the default collection; an item
// is replaced where it lies; when two collections hold one, the default collection's counts.
void TestKeyringCollections::newItemsGoToTheDefaultCollection()
{
    KeychainStore& keychain = KeychainStore::platform();
    const QString second = keyring_.createCollection(QStringLiteral("Second"), "second-password");
    QVERIFY(!second.isEmpty());
    QVERIFY(keyring_.setDefault(second));

    CountingKeychain counting;
    runTask(SecretVault::load(counting));
    QCOMPARE(counting.writes, 1);
    QCOMPARE(keyring_.holders(keyItem()), QStringList{second});

    // Another item that lies in the old keyring is replaced there.
    const QString token = QStringLiteral("nuvaro.device.token.v1");
    QVERIFY(keyring_.putItem(login_, token, QStringLiteral("old")));
    runTask(keychain.write(token, QStringLiteral("new")));
    QCOMPARE(keyring_.holders(token), QStringList{login_});
    QCOMPARE(runTask(keychain.read(token)), std::optional<QString>(QStringLiteral("new")));

    // Both keyrings hold it: the default one's is read, whichever that is.
    QVERIFY(keyring_.putItem(second, token, QStringLiteral("in second")));
    QCOMPARE(runTask(keychain.read(token)), std::optional<QString>(QStringLiteral("in second")));
    QVERIFY(keyring_.setDefault(login_));
    QCOMPARE(runTask(keychain.read(token)), std::optional<QString>(QStringLiteral("new")));
    runTask(keychain.remove(token));
    QCOMPARE(keyring_.holders(token), QStringList());
}

namespace {

int childCollections(int argc, char** argv)
{
    // Qt Test reads the case names after the mode's own arguments.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int at = args.indexOf(QStringLiteral("--in-own-keyring"));
    std::vector<char*> testArgs{argv[0]};
    for (int i = at + 2; i < argc; ++i)
        testArgs.push_back(argv[i]);
    TestKeyringCollections test;
    return QTest::qExec(&test, int(testArgs.size()), testArgs.data());
}

}  // namespace

class TestKeyringSecretService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyItemIsCreatedOnceAndReadBack();
    void lockedKeyringFailsTheOpen();
    void collections_data();
    void collections();
    void refusesOtherKeyrings_data();
    void refusesOtherKeyrings();
};

void TestKeyringSecretService::initTestCase()
{
    if (const QString problem = privateKeyringProblem(); !problem.isEmpty())
        QFAIL(qPrintable(refusal(problem)));
    registerPlatformStore();
}

void TestKeyringSecretService::keyItemIsCreatedOnceAndReadBack()
{
    KeychainStore& keychain = KeychainStore::platform();
    const QString item = keyItem();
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
    const ChildRun run = runInOwnKeyring({QStringLiteral("locked")});
    QCOMPARE(field(run.output, "read"), QStringLiteral("keychain_locked"));
    QCOMPARE(field(run.output, "vault"), QStringLiteral("keychain_locked"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

void TestKeyringSecretService::collections_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"keyFollowsTheUserToAnotherDefault", "lockedCollectionIsNeverAbsent",
                             "newItemsGoToTheDefaultCollection"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestKeyringSecretService::collections()
{
    QFETCH(QString, name);
    const ChildRun run = runInOwnKeyring({QStringLiteral("collections"), name});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("PASS   : TestKeyringCollections::") + name), qPrintable(run.output));
}

void TestKeyringSecretService::refusesOtherKeyrings_data()
{
    QTest::addColumn<QString>("row");
    // ctest run bare in a desktop session, and the wrapper's flag set by hand in one.
    QTest::newRow("run bare") << QStringLiteral("bare");
    QTest::newRow("flag set by hand") << QStringLiteral("flag");
}

// Started against a keyring that is not the wrapper's own, the key-store tests fail, say why and
// leave the program's key item alone.
void TestKeyringSecretService::refusesOtherKeyrings()
{
    QFETCH(QString, row);
    const ChildRun run = runInOwnKeyring({QStringLiteral("desktop"), row});
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QCOMPARE(field(run.output, "finished"), QStringLiteral("1"));
    QVERIFY2(field(run.output, "exit") != QLatin1String("0"), qPrintable(run.output));
    QCOMPARE(field(run.output, "said-why"), QStringLiteral("1"));
    QCOMPARE(field(run.output, "intact"), QStringLiteral("1"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--child-seal")))
        return childSeal();
    if (args.contains(QStringLiteral("--in-own-keyring")))
        return childInOwnKeyring(argc, argv, args);
    TestKeyringSecretService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyring_secret_service.moc"
