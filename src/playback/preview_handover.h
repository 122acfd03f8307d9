#pragma once
// The live-TV preview's player and its lending to the full-screen player page.

#include "platform/video_output.h"
#include "playback/mpv_player.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace nuvaro {

// The shell's owner of the preview player. All three fields are empty while no preview runs.
class LivePreviewHolder {
public:
    LivePreviewHolder() = default;
    ~LivePreviewHolder();
    LivePreviewHolder(const LivePreviewHolder&) = delete;
    LivePreviewHolder& operator=(const LivePreviewHolder&) = delete;

    QPointer<MpvPlayer> player;
    QPointer<platform::VideoOutput> videoController;
    std::optional<QString> channelId;

    // Empties the holder first, so that a preview started meanwhile makes its own player,
    // then disposes of the player that was held. Safe when nothing is held.
    QCoro::Task<> close();
};

// A running preview player lent to one player page. It never owns the player: the holder does.
struct SharedPlayback {
    QPointer<MpvPlayer> player;
    QPointer<platform::VideoOutput> videoController;
    // At hand-over the entry the player shows; after the page closed, the one it showed last.
    QString channelId;
};

}  // namespace nuvaro
