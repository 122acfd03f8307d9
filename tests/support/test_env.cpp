#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace nuvaro::test {

TempDataDir::TempDataDir()
{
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

static qint64 statusField(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(field);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

qint64 currentRss() { return statusField("VmRSS:"); }
qint64 peakRss() { return statusField("VmHWM:"); }

QString sourcePath(const QString& relative) { return QStringLiteral(NUVARO_SOURCE_DIR "/") + relative; }

}  // namespace nuvaro::test
