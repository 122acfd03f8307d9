#include "data/picked_copy.h"

#include "base/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>

namespace nuvaro {

namespace {
std::mutex folderMutex;
std::unique_ptr<PrivateTempDir> folder;
}  // namespace

QString pickedCopyFolder()
{
    std::lock_guard lock(folderMutex);
    if (!folder) {
        try {
            folder = std::make_unique<PrivateTempDir>(QStringLiteral("nuvaro-picked"));
        } catch (...) {
            return QString();
        }
    }
    return folder->path();
}

QCoro::Task<> deletePickedCopy(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return;
    QString own;
    {
        std::lock_guard lock(folderMutex);
        if (!folder)
            co_return;  // no copy was ever made in this run
        own = QFileInfo(folder->path()).canonicalFilePath();
    }
    // Canonical forms resolve "..", "." and links, so a link inside the folder that points at a
    // file elsewhere is judged by where it points.
    const QFileInfo info(*path);
    const QString canonical = info.canonicalFilePath();
    if (own.isEmpty() || canonical.isEmpty() || !canonical.startsWith(own + QLatin1Char('/')))
        co_return;
    if (!QFileInfo(canonical).isFile())
        co_return;
    QFile::remove(canonical);
}

}  // namespace nuvaro
