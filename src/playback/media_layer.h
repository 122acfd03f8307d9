#pragma once
// The media layer: its one-time process set-up and the pairing of a player with the video
// output of the platform's "media video output" service.

#include "platform/video_output.h"
#include "playback/mpv_player.h"

namespace nuvaro {

// Once per process, after the application object exists and before any player: numbers in
// the C locale (libmpv requires it) and the media libraries loaded. False when libmpv is
// not usable.
bool initializeMediaLayer();

// A video output for the player, made by the registered video output service (or one of this
// library's own when the service is not registered, as in tests). The output belongs to the
// player and lets go of it when the player is disposed. Throws
// CodedError("video_output_unavailable").
platform::VideoOutput* createVideoOutput(MpvPlayer* player, const platform::VideoOutputConfiguration& configuration = {});

}  // namespace nuvaro
