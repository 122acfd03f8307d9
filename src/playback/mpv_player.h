#pragma once
// One libmpv player: its handle, its current state and its change streams. libmpv delivers
// events on its own thread; the player wakes the Qt thread and reads them there, so every
// state change and every stream value happens on the thread that made the player.

#include "base/temp_dir.h"
#include "playback/broadcast.h"
#include "playback/engine_types.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

namespace nuvaro {

// HTTP headers in the order they are sent.
using HttpHeaders = std::vector<std::pair<QString, QString>>;

// The creation settings of a player that its creator chooses; everything else is fixed.
struct PlayerConfiguration {
    int bufferMiB = 32;
    QStringList protocols = {QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("tcp"),
                             QStringLiteral("tls"), QStringLiteral("data"), QStringLiteral("file"),
                             QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
    QString logLevel = QStringLiteral("error");
    QString audioOutput;  // empty: libmpv's own choice
};

// What one opening plays.
struct MediaItem {
    QString address;
    HttpHeaders headers;
    std::optional<TimeSpan> start;
};

// The schemes a stream may use; anything else (local files, libmpv's own protocols) is refused.
bool isPlayableAddress(const QString& address);
// The headers that are sent: entries whose name or value holds CR, LF or NUL are left out.
HttpHeaders sendableHeaders(const HttpHeaders& headers);
// The "protocol_whitelist" entry of "demuxer-lavf-o" for an address: for http and https the
// nested protocols exclude "file", so a remote playlist cannot make the player read local files.
QString demuxerOptionsFor(const QStringList& protocols, const QString& address);

// One option a player is created with. A safety option (what a stream may open, no scripts,
// no download helper) must take: without it the player is not made. A tuning option that
// this libmpv does not know is left out.
struct PlayerOption {
    enum Need { Tuning, Required };
    const char* name;
    QString value;
    Need need = Tuning;
};
// Every option a new player is created with, in order.
std::vector<PlayerOption> creationOptions(const PlayerConfiguration& configuration, const QString& cacheDir);
// Sets the options on a player that is not initialised yet; throws
// CodedError("player_unavailable") when libmpv refuses one that must take.
void setCreationOptions(mpv_handle* handle, const std::vector<PlayerOption>& options);

// The seekable window from the text of "demuxer-cache-state" (JSON) and of "time-pos".
std::optional<LiveWindow> liveWindowFrom(const QByteArray& cacheStateJson, const QByteArray& timePosText);

class MpvPlayer : public QObject {
    Q_OBJECT
public:
    // Creates and initialises the libmpv player; throws CodedError("player_unavailable").
    explicit MpvPlayer(const PlayerConfiguration& configuration = {}, QObject* parent = nullptr);
    ~MpvPlayer() override;

    mpv_handle* handle() const { return handle_; }
    bool isDisposed() const { return handle_ == nullptr; }
    const PlayerConfiguration& configuration() const { return configuration_; }

    // Current state, as last reported by libmpv.
    bool playing() const { return playing_; }
    bool buffering() const { return buffering_; }
    TimeSpan position() const { return position_; }
    TimeSpan duration() const { return duration_; }
    TimeSpan buffer() const { return buffer_; }
    const TrackLists& tracks() const { return tracks_; }
    TrackSelection selection() const;
    std::optional<QSize> pictureSize() const { return pictureSize_; }
    std::optional<QString> pixelFormat() const { return pixelFormat_; }
    const QString& subtitleText() const { return subText_; }
    bool endReached() const { return eofReached_; }

    // Change streams; each emits only values that differ from its previous one, except error.
    BroadcastController<bool> playingStream;
    BroadcastController<bool> bufferingStream;
    BroadcastController<TimeSpan> positionStream;
    BroadcastController<TimeSpan> durationStream;
    BroadcastController<TrackLists> tracksStream;
    BroadcastController<QString> errorStream;

    // Stops what plays and loads the item, which starts playing. Throws
    // CodedError("unsupported_address") for an address of another scheme.
    void open(const MediaItem& item);
    // Stops playback and unloads the stream.
    void stop();

    // Property and command access; failures throw CodedError("mpv_<error name>"), whose
    // text never carries the address.
    void setProperty(const char* name, const QString& value);
    void setFlag(const char* name, bool value);
    void command(const QStringList& args);
    std::optional<QByteArray> propertyText(const char* name) const;

    // Shuts the player down and releases it; the object deletes itself afterwards. Video
    // outputs bound to the player let go of it first (disposing()).
    QCoro::Task<> dispose();

signals:
    void disposing();
    void playingChanged(bool playing);
    void subtitleTextChanged(const QString& text);
    void pictureSizeChanged();
    // Playback (re)started after a load or a seek.
    void playbackRestarted();

private:
    void ensureAlive() const;
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handlePropertyChange(const char* name, int format, void* data);
    void handleHook(const char* name, quint64 id);
    void handleLog(const char* prefix, const char* level, const char* text);
    void setPlaying(bool playing);
    void updateBuffering();
    void setTracks(TrackLists tracks);

    PlayerConfiguration configuration_;
    mpv_handle* handle_ = nullptr;
    std::unique_ptr<PrivateTempDir> cacheDir_;
    std::shared_ptr<std::atomic<bool>> wakeupPending_;

    std::map<QString, HttpHeaders> headersByAddress_;
    std::optional<MediaItem> current_;
    qint64 currentEntryId_ = -1;
    bool stopIssued_ = false;

    bool playing_ = false;
    bool pause_ = true;
    bool buffering_ = false;
    bool pausedForCache_ = false;
    bool coreIdle_ = true;
    bool eofReached_ = false;
    TimeSpan position_{0};
    TimeSpan duration_{0};
    TimeSpan buffer_{0};
    TrackLists tracks_ = TrackLists::pseudoOnly();
    QString vid_ = QStringLiteral("no"), aid_ = QStringLiteral("auto"), sid_ = QStringLiteral("auto");
    std::optional<QSize> pictureSize_;
    std::optional<QString> pixelFormat_;
    QString subText_;

    // What each stream emitted last; a stream starts from the state of an empty player.
    bool lastPlaying_ = false, lastBuffering_ = false;
    TimeSpan lastPosition_{0}, lastDuration_{0};
    TrackLists lastTracks_ = TrackLists::pseudoOnly();
};

}  // namespace nuvaro
