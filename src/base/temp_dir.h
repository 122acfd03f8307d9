#pragma once
// Private temporary folders: created with mkdtemp (mode 0700) under the user's temporary
// folder, removed with everything in them when the owner goes away.

#include <QString>

namespace nuvaro {

class PrivateTempDir {
public:
    // Creates a fresh folder named "<prefix>-XXXXXX"; throws CodedError("temp_unavailable").
    explicit PrivateTempDir(const QString& prefix = QStringLiteral("nuvaro"));
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    PrivateTempDir(PrivateTempDir&& other) noexcept;

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;
    // True when the path lies inside this folder (after resolving "." and "..").
    bool contains(const QString& filePath) const;
    // Removes the folder now; later calls do nothing.
    void remove();

private:
    QString path_;
};

// Creates a new file exclusively (O_CREAT|O_EXCL, mode 0600) inside the folder; returns its
// descriptor or throws CodedError("temp_unavailable").
int createExclusiveFile(const QString& path);

}  // namespace nuvaro
