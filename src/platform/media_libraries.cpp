/*
 * Loads libmpv at run time and collects its functions as pointers. load() does its work on the
 * first call and later repeats that result. functions_ is filled only when every symbol was found
 * and the interface's major version is 2, so callers need a true result before they call through
 * mpv().
 */
#include "platform/media_libraries.h"

#include <QLibrary>

namespace nuvaro::platform {

MediaLibraries::MediaLibraries(QObject* parent) : QObject(parent) {}

MediaLibraries& MediaLibraries::instance()
{
    static MediaLibraries* libraries = new MediaLibraries();
    return *libraries;
}

bool MediaLibraries::load()
{
    if (tried_)
        return loaded_;
    // Set before the attempt, so that a failure is remembered too and the library is not searched
    // for again.
    tried_ = true;
    // libmpv's client interface 2.x is the one the video output is written for.
    QLibrary library(QStringLiteral("mpv"), 2);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return false;
    auto get = [&library](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
        return fn != nullptr;
    };
    // Filled as a local first: a missing symbol ends the chain and leaves functions_ all null.
    MpvFunctions f;
    const bool all = get(f.renderContextCreate, "mpv_render_context_create")
                     && get(f.renderContextSetUpdateCallback, "mpv_render_context_set_update_callback")
                     && get(f.renderContextUpdate, "mpv_render_context_update")
                     && get(f.renderContextRender, "mpv_render_context_render")
                     && get(f.renderContextReportSwap, "mpv_render_context_report_swap")
                     && get(f.renderContextFree, "mpv_render_context_free")
                     && get(f.setPropertyString, "mpv_set_property_string")
                     && get(f.getProperty, "mpv_get_property")
                     && get(f.clientApiVersion, "mpv_client_api_version");
    // The major version sits above the low 16 bits: 0x20003 is 2.3. Testing `all` first avoids a
    // call through a null pointer.
    if (!all || (f.clientApiVersion() >> 16) != 2)
        return false;
    // The addresses outlive the local QLibrary, whose destructor does not unload the library.
    functions_ = f;
    loaded_ = true;
    return true;
}

QString MediaLibraries::clientApiVersion() const
{
    if (!loaded_)
        return QString();
    const unsigned long v = functions_.clientApiVersion();
    return QStringLiteral("%1.%2").arg(v >> 16).arg(v & 0xffff);
}

}  // namespace nuvaro::platform
