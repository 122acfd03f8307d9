#pragma once
// The file picker: the desktop's file dialog for one file, reached through the desktop portal's
// file chooser on the session bus. Tests register their own picker under the service name.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace nuvaro::platform {

namespace service {
inline constexpr const char* filePicker = "file_picker";
}

class FilePicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the dialog for one file whose name ends in one of the extensions (without dots);
    // completes with its local path, or nothing when the user cancelled or no dialog could be
    // shown.
    virtual QCoro::Task<std::optional<QString>> pickFile(QStringList extensions);

    // The registered picker, else the process's desktop picker.
    static FilePicker* current();
};

namespace detail {
// Receives the one Response signal of a portal request.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool done = false;
    QString picked;
public slots:
    void response(uint code, const QVariantMap& results);
signals:
    void finished(const QString& path);
};
}  // namespace detail

}  // namespace nuvaro::platform
