/*
 * Moves frames from libmpv to views through three buffers. The libmpv callback queues
 * renderPending on the render thread, which draws into a free buffer, publishes it as front_ and
 * emits frameReady; a view then calls acquireFrame, which marks that texture as held. mutex_
 * guards what both sides touch: front_, frontImage_, frameSize_, serial_, live_ and inUse_. The
 * flags frameWaiting_ and retryScheduled_ belong to the render thread alone and need no lock.
 * VideoOutputService hands out only outputs whose setup succeeded.
 */
#include "platform/video_output.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QThread>
#include <QTimer>

#include <vector>

namespace nuvaro::platform {

namespace {

// Looks names up in the current context, so libmpv gets nullptr unless the caller has made one
// current, as createRenderContext does.
void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

}  // namespace

VideoOutput::VideoOutput(mpv_handle* player, const MpvFunctions& mpv, const VideoOutputConfiguration& configuration,
                         QObject* parent)
    : QObject(parent), player_(player), mpv_(mpv), update_(std::make_shared<UpdateSignal>())
{
    update_->output = this;
    if (!player_ || !mpv_.renderContextCreate)
        return;

    // The context and its surface are made here, on the UI thread; the context then moves to
    // the render thread, which alone makes it current.
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    auto context = std::make_unique<QOpenGLContext>();
    if (share) {
        context->setShareContext(share);
        context->setFormat(share->format());
    }
    if (!context->create())
        return;
    // Asks Qt whether sharing really took effect; the result decides between handing out textures
    // and reading frames back.
    shared_ = share && QOpenGLContext::areSharing(context.get(), share);
    surface_ = std::make_unique<QOffscreenSurface>();
    surface_->setFormat(context->format());
    surface_->create();
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        display_ = x11->display();

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("video-output"));
    renderer_ = new QObject;
    renderer_->moveToThread(thread_.get());
    // The renderer lives on the render thread, so it is deleted as that thread finishes, not by
    // the UI thread.
    connect(thread_.get(), &QThread::finished, renderer_, &QObject::deleteLater);
    // Ownership leaves the unique_ptr here: from now on freeRenderContext deletes the context, on
    // the render thread.
    context_ = context.release();
    context_->moveToThread(thread_.get());
    // Set before the render context exists, because the update callback reads it from libmpv's
    // threads.
    update_->renderer = renderer_;
    thread_->start();

    bool created = false;
    // Blocks until the render thread has answered, which is why the lambda may write to a local by
    // reference.
    QMetaObject::invokeMethod(renderer_, [this, &created]() { created = createRenderContext(); },
                              Qt::BlockingQueuedConnection);
    if (!created) {
        release();
        return;
    }
    valid_ = true;
    // Set only after the render context exists, since the "libmpv" video output draws through it.
    mpv_.setPropertyString(player_, "vo", "libmpv");
    mpv_.setPropertyString(player_, "hwdec", configuration.hardwareAcceleration ? "auto" : "no");
    mpv_.setPropertyString(player_, "vid", "auto");
}

VideoOutput::~VideoOutput() { release(); }

bool VideoOutput::createRenderContext()
{
    if (!context_->makeCurrent(surface_.get()))
        return false;
    mpv_opengl_init_params glInit{procAddress, nullptr};
    int advanced = 0;
    std::vector<mpv_render_param> params = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
    };
    // libmpv's hardware decoders reach the picture through the window system's display.
    if (display_)
        params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, display_});
    // libmpv reads the list up to this terminator, so any further parameter has to be pushed
    // before it.
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
    mpv_render_context* rc = nullptr;
    const int created = mpv_.renderContextCreate(&rc, player_, params.data());
    context_->doneCurrent();
    if (created < 0)
        return false;
    renderContext_ = rc;
    {
        std::lock_guard lock(mutex_);
        live_ = true;
    }

    // libmpv calls this on its own threads: only wake the render thread, once until the frame
    // is drawn.
    mpv_.renderContextSetUpdateCallback(
        renderContext_,
        [](void* data) {
            auto* u = static_cast<UpdateSignal*>(data);
            // exchange returns the old value: the first update finds false and queues a render,
            // and further ones find true and leave it to the queued one.
            if (u->pending.exchange(true))
                return;
            QMetaObject::invokeMethod(u->renderer, [o = u->output]() { o->renderPending(); }, Qt::QueuedConnection);
        },
        update_.get());
    return true;
}

void VideoOutput::freeRenderContext()
{
    {
        // Withdraws the front frame first, so acquireFrame hands out nothing while the textures
        // are being deleted.
        std::lock_guard lock(mutex_);
        live_ = false;
        front_ = -1;
        frontImage_ = QImage();
    }
    // Freeing libmpv's render context and the buffers takes OpenGL calls, which need this context
    // current.
    const bool current = context_->makeCurrent(surface_.get());
    if (renderContext_) {
        // Once the callback is unset libmpv calls it no more; a render already queued finds
        // no context and does nothing.
        mpv_.renderContextSetUpdateCallback(renderContext_, nullptr, nullptr);
        mpv_.renderContextFree(std::exchange(renderContext_, nullptr));
    }
    if (current) {
        deleteBuffers();
        context_->doneCurrent();
    }
    delete std::exchange(context_, nullptr);
}

// Also serves the destructor and a failed constructor. A repeated call finds no thread and only
// resets members. The order matters: the render context is freed on its thread, then the thread
// ends, and only then do the surface and player_ go, as render work uses both.
void VideoOutput::release()
{
    if (thread_) {
        if (thread_->isRunning()) {
            QMetaObject::invokeMethod(renderer_, [this]() { freeRenderContext(); }, Qt::BlockingQueuedConnection);
            thread_->quit();
            thread_->wait();
        }
        thread_.reset();
        renderer_ = nullptr;
    }
    surface_.reset();
    player_ = nullptr;
    valid_ = false;
}

QSize VideoOutput::frameSize() const
{
    std::lock_guard lock(mutex_);
    return frameSize_;
}

void VideoOutput::deleteBuffers()
{
    QOpenGLFunctions* gl = QOpenGLContext::currentContext() ? QOpenGLContext::currentContext()->functions() : nullptr;
    for (Buffer& b : buffers_) {
        if (gl && b.fbo)
            gl->glDeleteFramebuffers(1, &b.fbo);
        if (gl && b.texture)
            gl->glDeleteTextures(1, &b.texture);
        b = Buffer{};
    }
    bufferSize_ = QSize();
}

// Returns false, leaving the old buffers intact, while a view holds a texture; the caller then
// retries. On success the lock is kept to the end, so no view can acquire a texture that is being
// replaced.
bool VideoOutput::ensureBuffers(const QSize& size)
{
    if (size == bufferSize_)
        return true;
    // A texture a view still shows must not disappear under it: a resize waits until no view
    // holds one of the old textures.
    std::lock_guard lock(mutex_);
    for (const auto& [consumer, texture] : inUse_)
        if (texture != 0)
            return false;
    deleteBuffers();
    QOpenGLFunctions* gl = context_->functions();
    for (Buffer& b : buffers_) {
        gl->glGenTextures(1, &b.texture);
        gl->glBindTexture(GL_TEXTURE_2D, b.texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glGenFramebuffers(1, &b.fbo);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture, 0);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    bufferSize_ = size;
    // The new textures have no content yet, so no frame is on offer until the next one is drawn.
    front_ = -1;
    return true;
}

void VideoOutput::renderPending()
{
    // Cleared before any work, so an update that arrives during drawing queues another pass and is
    // not lost.
    update_->pending.store(false);
    if (!renderContext_ || !context_ || !context_->makeCurrent(surface_.get()))
        return;
    const uint64_t flags = mpv_.renderContextUpdate(renderContext_);
    // Kept in a member because a pass may end without drawing; the retry must still know a frame
    // is due even if libmpv does not report it again.
    if (flags & MPV_RENDER_UPDATE_FRAME)
        frameWaiting_ = true;
    if (!frameWaiting_) {
        context_->doneCurrent();
        return;
    }
    // Stay 0 when the player has no size to report; the empty size then ends this pass without a
    // retry.
    int64_t w = 0, h = 0;
    mpv_.getProperty(player_, "dwidth", MPV_FORMAT_INT64, &w);
    mpv_.getProperty(player_, "dheight", MPV_FORMAT_INT64, &h);
    const QSize size{int(w), int(h)};
    if (size.isEmpty() || !ensureBuffers(size)) {
        context_->doneCurrent();
        if (!size.isEmpty())
            retryLater();  // once the views let go of the old size
        return;
    }
    // A buffer neither shown last nor held by a view.
    int target = -1;
    // With front_ at 1 and a view holding buffer 0, the choice is 2. The lock can be dropped
    // before drawing because views acquire only front_, and the target is not front_. If views
    // hold the other two buffers, none is free and the pass is retried.
    std::unique_lock lock(mutex_);
    for (int i = 0; i < int(buffers_.size()); ++i) {
        bool held = i == front_;
        for (const auto& [consumer, texture] : inUse_)
            held = held || texture == buffers_[size_t(i)].texture;
        if (!held) {
            target = i;
            break;
        }
    }
    lock.unlock();
    if (target < 0) {
        context_->doneCurrent();
        retryLater();
        return;
    }
    frameWaiting_ = false;
    Buffer& b = buffers_[size_t(target)];
    mpv_opengl_fbo fbo{int(b.fbo), size.width(), size.height(), 0};
    int flipY = 0;  // drawn into a framebuffer object: upright as it is
    // Tells libmpv not to wait for the frame's display time, which would hold up the render
    // thread.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_.renderContextRender(renderContext_, params);
    QOpenGLFunctions* gl = context_->functions();
    QImage image;
    if (shared_) {
        // Views draw from other contexts: the frame must be complete before they sample it.
        // This waits on the render thread only.
        gl->glFinish();
    } else {
        // Four bytes per pixel keep rows aligned to 4, so OpenGL's default packing matches the
        // image's layout: 1920 pixels take 7680 bytes in both.
        image = QImage(size, QImage::Format_RGBA8888);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, b.fbo);
        gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    mpv_.renderContextReportSwap(renderContext_);
    context_->doneCurrent();
    {
        // Published only once the drawing is complete, with index, size and serial changed
        // together so a view never sees a mix.
        std::lock_guard done(mutex_);
        front_ = target;
        frameSize_ = size;
        if (!shared_)
            frontImage_ = std::move(image);
        ++serial_;
    }
    rendered_.fetch_add(1);
    emit frameReady();  // queued to the views' thread
}

void VideoOutput::retryLater()
{
    // One timer at a time: failed passes that follow each other within the 4 ms share a single
    // retry.
    if (retryScheduled_)
        return;
    retryScheduled_ = true;
    QTimer::singleShot(4, renderer_, [this]() {
        retryScheduled_ = false;
        renderPending();
    });
}

// Each call replaces the consumer's earlier hold, which frees the old buffer for drawing. With no
// frame to give, the hold is dropped and an empty Frame returned. Read-back images need no hold,
// since a QImage shares its pixels by reference count.
VideoOutput::Frame VideoOutput::acquireFrame(const void* consumer)
{
    std::lock_guard lock(mutex_);
    Frame frame;
    if (front_ < 0 || !live_) {
        inUse_.erase(consumer);
        return frame;
    }
    frame.size = frameSize_;
    frame.serial = serial_;
    if (shared_) {
        frame.texture = buffers_[size_t(front_)].texture;
        inUse_[consumer] = frame.texture;
    } else {
        frame.image = frontImage_;
    }
    return frame;
}

// A view must call this when it goes away: an entry left behind keeps its buffer out of use and
// makes ensureBuffers refuse every new size.
void VideoOutput::releaseConsumer(const void* consumer)
{
    std::lock_guard lock(mutex_);
    inUse_.erase(consumer);
}

VideoOutputService::VideoOutputService(MediaLibraries& libraries, QObject* parent)
    : QObject(parent), libraries_(libraries)
{
}

VideoOutput* VideoOutputService::create(mpv_handle* player, const VideoOutputConfiguration& configuration,
                                        QObject* parent)
{
    // Loading comes first, as the function table passed to the output is taken from the loaded
    // libraries.
    if (!libraries_.load())
        return nullptr;
    auto* output = new VideoOutput(player, libraries_.mpv(), configuration, parent);
    if (!output->isValid()) {
        delete output;
        return nullptr;
    }
    return output;
}

}  // namespace nuvaro::platform
