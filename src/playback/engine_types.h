#pragma once
// The values that cross the playback engine interface.

#include "playback/broadcast.h"

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <vector>

namespace nuvaro {

using TimeSpan = std::chrono::microseconds;

enum class TrackKind { Video, Audio, Subtitle };

// One track of the open stream as libmpv lists it, or one of the pseudo-tracks "auto" and "no".
struct TrackInfo {
    TrackKind kind = TrackKind::Video;
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;  // the tag exactly as the stream declares it
    std::optional<QString> codec;
    std::optional<double> frameRate;  // video tracks only
    QVariantMap details;              // everything else libmpv reports for the track

    static TrackInfo automatic(TrackKind kind) { return TrackInfo{kind, QStringLiteral("auto"), {}, {}, {}, {}, {}}; }
    static TrackInfo none(TrackKind kind) { return TrackInfo{kind, QStringLiteral("no"), {}, {}, {}, {}, {}}; }

    // Same kind and same id; nothing else takes part.
    friend bool operator==(const TrackInfo& a, const TrackInfo& b) { return a.kind == b.kind && a.id == b.id; }
};

struct TrackLists {
    std::vector<TrackInfo> video;
    std::vector<TrackInfo> audio;
    std::vector<TrackInfo> subtitle;

    // Each list holds only its "auto" and "no" pseudo-tracks.
    static TrackLists pseudoOnly();
    friend bool operator==(const TrackLists&, const TrackLists&) = default;
};

struct TrackSelection {
    TrackInfo video = TrackInfo::automatic(TrackKind::Video);
    TrackInfo audio = TrackInfo::automatic(TrackKind::Audio);
    TrackInfo subtitle = TrackInfo::automatic(TrackKind::Subtitle);
    friend bool operator==(const TrackSelection&, const TrackSelection&) = default;
};

struct EngineState {
    bool playing = false;
    TimeSpan position{0};
    TimeSpan duration{0};
    TimeSpan buffer{0};
    TrackLists tracks = TrackLists::pseudoOnly();
    TrackSelection track;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> pixelFormat;
    double rate = 1.0;
};

// The six change streams of an engine.
struct EngineStreams {
    Broadcast<bool> playing;
    Broadcast<bool> buffering;
    Broadcast<TimeSpan> position;
    Broadcast<TimeSpan> duration;
    Broadcast<TrackLists> tracks;
    Broadcast<QString> error;  // for diagnosis only: never shown, never logged
};

// The seekable window of a live stream kept in the cache, in whole milliseconds.
struct LiveWindow {
    qint64 startMs = 0;
    qint64 endMs = 0;
    qint64 positionMs = 0;
    qint64 lengthMs() const { return endMs > startMs ? endMs - startMs : 0; }
    friend bool operator==(const LiveWindow&, const LiveWindow&) = default;
};

// How the picture fills the view.
enum class PictureFit {
    Contain,  // whole picture inside the view, black bars where it does not reach
    Cover,    // the view is filled, the picture cropped
    Fill,     // stretched to the view
};

struct SubtitleStyle {
    qreal fontPixelSize = 44;
    QString fontFamily;
    QColor color = QColor(Qt::white);
    QColor outlineColor = QColor(Qt::black);
    qreal outlineWidth = 2;
    int fontWeight = 600;  // QFont::Weight
    QColor backgroundColor = QColor(Qt::transparent);  // a box behind each line
    qreal lineHeight = 0;  // times the font size; 0: the font's own line spacing
};

}  // namespace nuvaro
