#pragma once
// A real Qt Quick window for the screen tests: QML from text or a file of the module, shown,
// activated (Xvfb has no window manager) and searched by object name.

#include "features/ui/focus_registry.h"
#include "features/ui/ui_engine.h"
#include "support/test_env.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace nuvaro::test {

class Scene {
public:
    explicit Scene(QSize size = QSize(1280, 720))
    {
        prepareQmlEngine(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setColor(Qt::black);
    }

    // Loads a root made of QML text (the module is imported); false with a warning on errors.
    bool load(const QByteArray& qml)
    {
        auto* component = new QQmlComponent(view.engine(), &view);
        component->setData("import QtQuick\nimport QtQuick.Templates as T\nimport Nuvaro\n" + qml,
                           QUrl(QStringLiteral("qrc:/Nuvaro/TestScene.qml")));
        return finish(component);
    }
    bool loadUrl(const QUrl& url)
    {
        auto* component = new QQmlComponent(view.engine(), url, &view);
        return finish(component);
    }

    bool show()
    {
        view.show();
        view.requestActivate();
        return QTest::qWaitForWindowActive(&view) && QTest::qWaitForWindowExposed(&view);
    }

    QQuickItem* root() const { return view.rootObject(); }
    QQuickItem* item(const QString& name) const { return FocusRegistry::find(const_cast<QQuickView*>(&view), name); }
    QString focused() const { return FocusRegistry::focusedName(const_cast<QQuickView*>(&view)); }
    QQuickItem* focusItem() const { return view.activeFocusItem(); }

    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, Qt::Key(key), mods); }
    // A press and release delivered straight to the window (as a remote's key arrives), optionally
    // marked as a key repeat.
    void sendKey(int key, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QGuiApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QGuiApplication::sendEvent(&view, &release);
    }
    QPoint centreOf(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(&view, b, Qt::NoModifier, p); }

    // Saves a grab of the window in the test pictures' folder; returns the path.
    QString saveGrab(const QString& name)
    {
        const QString path = ::nuvaro::test::artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        const QImage image = view.grabWindow();
        image.save(path);
        return image.isNull() ? QString() : path;
    }

    QQuickView view;

private:
    bool finish(QQmlComponent* component)
    {
        if (component->isError()) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        QObject* obj = component->create();
        if (!obj) {
            qWarning("%s", qPrintable(component->errorString()));
            return false;
        }
        view.setContent(component->url(), component, obj);
        return true;
    }
};

}  // namespace nuvaro::test
