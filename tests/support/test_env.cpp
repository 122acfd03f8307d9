/*
 * Gives tests a private data folder, event-loop waiting, corpus file lists, memory figures and
 * output paths. The corpus helpers build on one another: a missing corpus folder gives an empty
 * root and thus an empty list.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace nuvaro::test {

TempDataDir::TempDataDir()
{
    // Remembered separately because an unset variable and an empty one both read as empty, and the
    // destructor has to restore the right one. Nested objects must end in reverse order.
    hadPrevious_ = qEnvironmentVariableIsSet("NUVARO_DATA_DIR");
    previous_ = qgetenv("NUVARO_DATA_DIR");
    qputenv("NUVARO_DATA_DIR", QFile::encodeName(dir_.path()));
}

TempDataDir::~TempDataDir()
{
    if (hadPrevious_)
        qputenv("NUVARO_DATA_DIR", previous_);
    else
        qunsetenv("NUVARO_DATA_DIR");
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
    return true;
}

QString corpusDir()
{
    const QString dir = QStringLiteral(NUVARO_CORPUS_DIR);
    if (QFileInfo(dir).isDir())
        return QFileInfo(dir).canonicalFilePath();
    return QString();
}

bool isExcludedCorpusPath(const QString& path)
{
    static const char* const excluded[] = {"/m3u/iptvnator", "/xtream/alessiocastro-iptv-webapp", "/xtream/xstreamflex"};
    for (const char* folder : excluded)
        if (path.contains(QLatin1String(folder)))
            return true;
    return false;
}

QStringList corpusFiles(const QString& subdir, const QStringList& nameFilters)
{
    QStringList out;
    const QString root = corpusDir();
    if (root.isEmpty())
        return out;
    QDirIterator it(root + QLatin1Char('/') + subdir, nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isExcludedCorpusPath(path))
            out << path;
    }
    // QDirIterator promises no order, so sorting makes runs repeatable.
    out.sort();
    return out;
}

static qint64 statusField(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(field);
    // The kernel reports kB: "VmRSS: 10240 kB" becomes 10240 * 1024 = 10485760 bytes. A result of
    // -1 means that the file or field was not available.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

qint64 currentRss() { return statusField("VmRSS:"); }
qint64 peakRss() { return statusField("VmHWM:"); }

QString sourcePath(const QString& relative) { return QStringLiteral(NUVARO_SOURCE_DIR "/") + relative; }

QString artifactsDir()
{
    const QString env = qEnvironmentVariable("NUVARO_TEST_ARTIFACTS");
    const QString dir = env.isEmpty() ? QStringLiteral(NUVARO_BINARY_DIR) + QStringLiteral("/test-artifacts") : env;
    QDir().mkpath(dir);
    return dir;
}

}  // namespace nuvaro::test
