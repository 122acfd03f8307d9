#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWindow>

class QWindow;

namespace nuvaro::platform {

// Facts about the screen that shows the main window.
class ScreenInformation : public QObject {
    Q_OBJECT
public:
    explicit ScreenInformation(QWindow* window, QObject* parent = nullptr);
    // Logical size of the screen under the window.
    QSizeF logicalSize() const;
    qreal devicePixelRatio() const;

private:
    QPointer<QWindow> window_;
};

}  // namespace nuvaro::platform
