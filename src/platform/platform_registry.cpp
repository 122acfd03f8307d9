/*
 * Keeps the process's named services as plain pointers in a vector that is searched from the
 * front. A name occurs once at most, because registering it again overwrites the pointer in place,
 * which also keeps its position in names().
 */
#include "platform/platform_registry.h"

#include <QThread>

namespace nuvaro::platform {

PlatformRegistry& PlatformRegistry::instance()
{
    static PlatformRegistry registry;
    return registry;
}

void PlatformRegistry::registerService(const QString& name, QObject* service)
{
    for (auto& entry : services_) {
        if (entry.first == name) {
            entry.second = service;
            return;
        }
    }
    services_.emplace_back(name, service);
}

void PlatformRegistry::unregisterService(const QString& name)
{
    for (auto it = services_.begin(); it != services_.end(); ++it) {
        if (it->first == name) {
            // erase() invalidates the iterator, so the loop must end here.
            services_.erase(it);
            return;
        }
    }
}

QObject* PlatformRegistry::service(const QString& name) const
{
    for (const auto& entry : services_)
        if (entry.first == name)
            return entry.second;
    // An unknown name gives null, which get() passes on through its cast.
    return nullptr;
}

QStringList PlatformRegistry::names() const
{
    QStringList out;
    for (const auto& entry : services_)
        out << entry.first;
    return out;
}

}  // namespace nuvaro::platform
