#include "playback/preview_handover.h"

namespace nuvaro {

LivePreviewHolder::~LivePreviewHolder()
{
    // A holder that goes without close() still releases its player.
    if (MpvPlayer* p = player.data())
        delete p;
}

QCoro::Task<> LivePreviewHolder::close()
{
    QPointer<MpvPlayer> held = player;
    player.clear();
    videoController.clear();
    channelId.reset();
    if (held)
        co_await held->dispose();
}

}  // namespace nuvaro
