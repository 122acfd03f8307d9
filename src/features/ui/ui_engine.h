#pragma once
// Prepares a QML engine for the application's module: the module's resource folder on the import
// path, the icon font available and the network pictures' access (network_pictures.h).

class QQmlEngine;

namespace nuvaro {

void prepareQmlEngine(QQmlEngine* engine);
// "qrc:/Nuvaro/" + file: where the module's QML files lie.
inline constexpr const char* qmlModuleRoot = "qrc:/Nuvaro/";

}  // namespace nuvaro
