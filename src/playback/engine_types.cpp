/*
 * Builds the track lists of a stream with no known tracks: "auto" first, then "no", ahead of
 * tracks that parsing appends.
 */
#include "playback/engine_types.h"

namespace nuvaro {

TrackLists TrackLists::pseudoOnly()
{
    TrackLists lists;
    lists.video = {TrackInfo::automatic(TrackKind::Video), TrackInfo::none(TrackKind::Video)};
    lists.audio = {TrackInfo::automatic(TrackKind::Audio), TrackInfo::none(TrackKind::Audio)};
    lists.subtitle = {TrackInfo::automatic(TrackKind::Subtitle), TrackInfo::none(TrackKind::Subtitle)};
    return lists;
}

}  // namespace nuvaro
