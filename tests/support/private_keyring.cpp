/*
 * Decides whether the Secret Service on the session bus belongs to a private test session, and
 * words the refusal if not. The checks go from the process's own environment to the bus and then
 * to the service's process, and the first failure is returned as text. Only the bus daemon and
 * /proc are asked, so the Secret Service itself is not called.
 */
#include "support/private_keyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>

namespace nuvaro::test {

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// Canonical paths resolve symbolic links and are empty for a path that does not exist, which
// counts as not inside. The added slash keeps /tmp/ab from passing as part of /tmp/a; a folder is
// not inside itself.
bool inside(const QString& path, const QString& folder)
{
    const QString p = QDir(path).canonicalPath();
    const QString f = QDir(folder).canonicalPath();
    return !p.isEmpty() && !f.isEmpty() && p.startsWith(f + QLatin1Char('/'));
}

// Reads the environment the process was started with, as entries separated by NUL bytes. An
// unreadable file and an unset variable both give an empty text, which the caller treats as a
// reason to refuse.
QString environOf(uint pid, const QByteArray& variable)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& entry : f.readAll().split('\0'))
        if (entry.startsWith(variable + '='))
            return QString::fromLocal8Bit(entry.mid(variable.size() + 1));
    return QString();
}

QString parentCommandOf(uint pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    // "pid (comm) state ppid …": the command may hold blanks and parentheses, so read after the last ')'.
    const QByteArray line = stat.readAll();
    // For "812 (dbus-daemon) S 790 ..." the rest begins with "S", "790", so rest[1] is the
    // parent's process id.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 2)
        return QString();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(rest[1])));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

// Why this process must not touch the Secret Service it reaches; empty when it may.
}  // namespace

QString privateKeyringProblem()
{
    if (qEnvironmentVariable("NUVARO_HEADLESS_INNER") != QLatin1String("1"))
        return QStringLiteral("NUVARO_HEADLESS_INNER is not 1, so this is not the headless wrapper's session");
    const QString home = qEnvironmentVariable("HOME");
    const passwd* user = getpwuid(getuid());
    // Comparing with the account's entry in the user database also catches a HOME that reaches the
    // real home folder through a link.
    if (home.isEmpty() || (user && QDir(home).canonicalPath() == QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath()))
        return QStringLiteral("HOME is the user's own home folder");
    if (!inside(home, QDir::tempPath()))
        return QStringLiteral("HOME (%1) is not a private folder under %2").arg(home, QDir::tempPath());
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !inside(dataHome, home))
        return QStringLiteral("XDG_DATA_HOME is not inside the private HOME");

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("there is no D-Bus session");
    const uint busPid = bus.interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    // The kernel cuts command names to 15 characters, so the 16 of dbus-run-session appear without
    // the final "n".
    if (busPid == 0 || !parentCommandOf(busPid).startsWith(QLatin1String("dbus-run-sessio")))
        return QStringLiteral("the D-Bus session is not a private one of dbus-run-session");
    if (!bus.interface()->isServiceRegistered(kSecrets))
        return QStringLiteral("no Secret Service runs on the private D-Bus session");
    const uint keyringPid = bus.interface()->servicePid(kSecrets);
    const QString keyringHome = keyringPid ? environOf(keyringPid, "HOME") : QString();
    // A service on a private bus could still have been started with another HOME, so its own
    // environment is checked as well.
    if (keyringHome.isEmpty() || QDir(keyringHome).canonicalPath() != QDir(home).canonicalPath())
        return QStringLiteral("the Secret Service keeps its keyrings under another HOME (%1)").arg(keyringHome);
    return QString();
}

QString refusal(const QString& problem)
{
    return QStringLiteral("refusing to touch this Secret Service: %1. Run the key-store tests through "
                          "tests/support/run-headless (scripts/test does).")
        .arg(problem);
}

}  // namespace nuvaro::test
