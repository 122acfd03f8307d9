#pragma once

class QQuickView;

namespace nuvaro::platform {

// Creates and registers the platform services, in this order: protected key store, media
// libraries, media video output, screen information, URL launcher, window manager. The
// services are children of the view and live as long as it does.
void registerPlatformServices(QQuickView* view);

}  // namespace nuvaro::platform
