#pragma once
// The platform services that the runner registers at start, in its fixed order, and that the
// application reaches by name. Each service is a QObject owned by the runner for the whole run.

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace nuvaro::platform {

namespace service {
inline constexpr const char* protectedKeyStore = "protected_key_store";
inline constexpr const char* mediaLibraries = "media_libraries";
inline constexpr const char* mediaVideoOutput = "media_video_output";
inline constexpr const char* screenInformation = "screen_information";
inline constexpr const char* urlLauncher = "url_launcher";
inline constexpr const char* windowManager = "window_manager";
}  // namespace service

class PlatformRegistry {
public:
    static PlatformRegistry& instance();

    // Registers (or replaces) a service under its name; the registry does not own it.
    void registerService(const QString& name, QObject* service);
    void unregisterService(const QString& name);
    QObject* service(const QString& name) const;
    template <typename T>
    T* get(const QString& name) const
    {
        return qobject_cast<T*>(service(name));
    }
    // Names in the order they were first registered.
    QStringList names() const;

private:
    PlatformRegistry() = default;
    std::vector<std::pair<QString, QObject*>> services_;
};

}  // namespace nuvaro::platform
