#pragma once
// The media libraries: locates and loads the libmpv that the platform's video output draws
// with, and holds the entry points it uses. One per process, registered by the runner.

#include <QObject>
#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace nuvaro::platform {

struct MpvFunctions {
    decltype(&mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    decltype(&mpv_render_context_update) renderContextUpdate = nullptr;
    decltype(&mpv_render_context_render) renderContextRender = nullptr;
    decltype(&mpv_render_context_report_swap) renderContextReportSwap = nullptr;
    decltype(&mpv_render_context_free) renderContextFree = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_get_property) getProperty = nullptr;
    decltype(&mpv_client_api_version) clientApiVersion = nullptr;
};

class MediaLibraries : public QObject {
    Q_OBJECT
public:
    explicit MediaLibraries(QObject* parent = nullptr);

    // The process's one instance, made on first use; the runner registers it.
    static MediaLibraries& instance();

    // Loads libmpv once; false when it is missing or too old (its entry points stay empty).
    bool load();
    bool isLoaded() const { return loaded_; }
    const MpvFunctions& mpv() const { return functions_; }
    // "major.minor" of libmpv's client interface, empty when not loaded.
    QString clientApiVersion() const;

private:
    bool tried_ = false;
    bool loaded_ = false;
    MpvFunctions functions_;
};

}  // namespace nuvaro::platform
