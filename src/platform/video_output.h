#pragma once
// The media video output: renders one libmpv player's frames through libmpv's OpenGL render
// interface into textures that any Qt Quick item may show. Each output owns its render
// context and a private OpenGL context of its own, so it exists before any view does and
// outlives the views that show it: a preview and a full-screen page can show the same running
// player one after the other.
//
// Frames are rendered on a thread of the output's own, never on the UI thread: libmpv's drawing
// and the wait for each frame to be complete stay off the event loop. The output is made and
// released on the UI thread. When the application shares OpenGL contexts
// (Qt::AA_ShareOpenGLContexts), views sample the output's textures directly; otherwise each
// frame is read back into an image that views upload themselves.

#include "platform/media_libraries.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QOpenGLContext;
class QOffscreenSurface;
class QThread;

namespace nuvaro::platform {

struct VideoOutputConfiguration {
    bool hardwareAcceleration = true;
};

class VideoOutput : public QObject {
    Q_OBJECT
public:
    // Binds to the player: creates the render context, then sets "vo" to "libmpv", "hwdec"
    // to "auto" (or "no" without hardware acceleration) and "vid" to "auto". isValid() is
    // false when that failed.
    VideoOutput(mpv_handle* player, const MpvFunctions& mpv, const VideoOutputConfiguration& configuration,
                QObject* parent = nullptr);
    ~VideoOutput() override;

    bool isValid() const { return valid_; }
    bool sharesTextures() const { return shared_; }
    // The X11 display handed to libmpv (for hardware decoding), nullptr on other window systems.
    void* windowSystemDisplay() const { return display_; }

    struct Frame {
        unsigned int texture = 0;  // OpenGL texture name, 0 when none (or when read back)
        QImage image;              // the read-back frame when textures are not shared
        QSize size;
        quint64 serial = 0;        // grows with every new frame
    };
    // The newest complete frame. The consumer (a view) keeps using its texture until it asks
    // again or lets go; the output does not draw into it meanwhile.
    Frame acquireFrame(const void* consumer);
    void releaseConsumer(const void* consumer);

    QSize frameSize() const;
    quint64 framesRendered() const { return rendered_.load(); }

    // Lets go of the player: frees the render context and ends the render thread. Called on
    // the UI thread before the player is destroyed.
    void release();

signals:
    void frameReady();

private:
    // These run on the render thread.
    bool createRenderContext();
    void freeRenderContext();
    void retryLater();
    void renderPending();
    bool ensureBuffers(const QSize& size);
    void deleteBuffers();

    mpv_handle* player_ = nullptr;
    MpvFunctions mpv_;
    std::unique_ptr<QThread> thread_;
    QObject* renderer_ = nullptr;  // lives on thread_: render work is queued to it
    QOpenGLContext* context_ = nullptr;  // belongs to thread_
    std::unique_ptr<QOffscreenSurface> surface_;
    mpv_render_context* renderContext_ = nullptr;
    void* display_ = nullptr;
    bool valid_ = false;
    bool shared_ = false;

    struct Buffer {
        unsigned int fbo = 0;
        unsigned int texture = 0;
    };
    std::array<Buffer, 3> buffers_{};
    QSize bufferSize_;
    int front_ = -1;
    QImage frontImage_;
    std::map<const void*, unsigned int> inUse_;
    QSize frameSize_;
    quint64 serial_ = 0;
    std::atomic<quint64> rendered_{0};
    bool live_ = false;  // the render context exists; guarded by mutex_
    bool frameWaiting_ = false;
    bool retryScheduled_ = false;
    mutable std::mutex mutex_;  // front buffer and the textures held by views

    struct UpdateSignal {
        std::atomic<bool> pending{false};
        VideoOutput* output = nullptr;
        QObject* renderer = nullptr;
    };
    std::shared_ptr<UpdateSignal> update_;
};

// The "media video output" service: makes video outputs for players.
class VideoOutputService : public QObject {
    Q_OBJECT
public:
    explicit VideoOutputService(MediaLibraries& libraries, QObject* parent = nullptr);
    // A new output bound to the player, or nullptr when libmpv or OpenGL is not available.
    VideoOutput* create(mpv_handle* player, const VideoOutputConfiguration& configuration, QObject* parent);

private:
    MediaLibraries& libraries_;
};

}  // namespace nuvaro::platform
