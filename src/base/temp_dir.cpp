/*
 * Owns a uniquely named folder through path_, where an empty path means nothing is owned; the
 * destructor, remove() and moves all rely on that.
 */
#include "base/temp_dir.h"

#include "base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nuvaro {

PrivateTempDir::PrivateTempDir(const QString& prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX"));
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw CodedError(QStringLiteral("temp_unavailable"));
    path_ = QFile::decodeName(pattern);
}

PrivateTempDir::PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_))
{
    // The moved-from object must own nothing, or its destructor would delete the folder under the
    // new owner.
    other.path_.clear();
}

PrivateTempDir::~PrivateTempDir() { remove(); }

QString PrivateTempDir::filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

bool PrivateTempDir::contains(const QString& filePath) const
{
    if (path_.isEmpty() || filePath.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    // The added slash keeps "/tmp/a-1" from matching "/tmp/a-12/x"; the folder itself does not
    // count as inside.
    return clean.startsWith(path_ + QLatin1Char('/'));
}

void PrivateTempDir::remove()
{
    if (path_.isEmpty())
        return;
    QDir(path_).removeRecursively();
    path_.clear();
}

int createExclusiveFile(const QString& path)
{
    int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw CodedError(QStringLiteral("temp_unavailable"));
    return fd;
}

}  // namespace nuvaro
