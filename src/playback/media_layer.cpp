/*
 * Prepares the process for libmpv and binds video outputs to players. Initialization comes first;
 * createVideoOutput then picks the registered service or a shared fallback, creates the output on
 * the player's handle and ties its release to the player's disposing signal.
 */
#include "playback/media_layer.h"

#include "base/errors.h"
#include "platform/media_libraries.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>

#include <clocale>

namespace nuvaro {

bool initializeMediaLayer()
{
    std::setlocale(LC_NUMERIC, "C");
    return platform::MediaLibraries::instance().load();
}

platform::VideoOutput* createVideoOutput(MpvPlayer* player, const platform::VideoOutputConfiguration& configuration)
{
    if (!player || player->isDisposed())
        throw CodedError(QStringLiteral("player_disposed"));
    auto* service = platform::PlatformRegistry::instance().get<platform::VideoOutputService>(
        QString::fromLatin1(platform::service::mediaVideoOutput));
    static platform::VideoOutputService* fallback = nullptr;
    if (!service) {
        if (!fallback)
            fallback = new platform::VideoOutputService(platform::MediaLibraries::instance(), qApp);
        service = fallback;
    }
    platform::VideoOutput* output = service->create(player->handle(), configuration, player);
    if (!output)
        throw CodedError(QStringLiteral("video_output_unavailable"));
    // The player emits disposing before it destroys its libmpv handle, so the output lets go while
    // that handle is still valid.
    QObject::connect(player, &MpvPlayer::disposing, output, &platform::VideoOutput::release);
    return output;
}

}  // namespace nuvaro
