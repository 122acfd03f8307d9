#pragma once
// Prepares a QML engine for the application's module: the module's resource folder on the import
// path and the icon font available.

class QQmlEngine;

namespace nuvaro {

void prepareQmlEngine(QQmlEngine* engine);
// "qrc:/Nuvaro/" + file: where the module's QML files lie.
inline constexpr const char* qmlModuleRoot = "qrc:/Nuvaro/";

}  // namespace nuvaro
