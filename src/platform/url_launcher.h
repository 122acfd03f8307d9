#pragma once

#include <QObject>
#include <QUrl>

namespace nuvaro::platform {

// Opens web addresses in the desktop's browser. Only http and https addresses are opened.
class UrlLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when the desktop accepted the address.
    virtual bool launch(const QUrl& url);
};

}  // namespace nuvaro::platform
