/*
 * Creates the services around the main view and enters them in the process-wide registry. The
 * objects made here have the view as parent and are deleted with it; MediaLibraries is the
 * exception, a process-wide instance that the video output service receives as well.
 */
#include "platform/platform_services.h"

#include "platform/file_picker.h"
#include "platform/media_libraries.h"
#include "platform/platform_registry.h"
#include "platform/screen_information.h"
#include "platform/secret_service_store.h"
#include "platform/url_launcher.h"
#include "platform/video_output.h"
#include "platform/window_manager.h"

#include <QQuickView>

namespace nuvaro::platform {

// A second call replaces the entries by name and keeps their order, while the earlier objects stay
// with their own view.
void registerPlatformServices(QQuickView* view)
{
    // The picker registered last is the one FilePicker::current() finds, ahead of its own
    // fallback.
    auto& registry = PlatformRegistry::instance();
    // 1. protected key store
    registry.registerService(QString::fromLatin1(service::protectedKeyStore), new SecretServiceStore(view));
    // 2. media libraries
    registry.registerService(QString::fromLatin1(service::mediaLibraries), &MediaLibraries::instance());
    // 3. media video output
    registry.registerService(QString::fromLatin1(service::mediaVideoOutput),
                             new VideoOutputService(MediaLibraries::instance(), view));
    // 4. screen information
    registry.registerService(QString::fromLatin1(service::screenInformation), new ScreenInformation(view, view));
    // 5. URL launcher
    registry.registerService(QString::fromLatin1(service::urlLauncher), new UrlLauncher(view));
    // 6. window manager
    registry.registerService(QString::fromLatin1(service::windowManager), new WindowManager(view, view));
    // The desktop's file dialog, for local playlists and guide files.
    registry.registerService(QString::fromLatin1(service::filePicker), new FilePicker(view));
}

}  // namespace nuvaro::platform
