#pragma once
// The arithmetic of the shared list components: which logo addresses may be loaded, how long a
// marquee takes to reach the end of its text, and where a page growing out of a tile is drawn.

#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QString>

namespace nuvaro {

class CommonUi : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CommonUi* create(QQmlEngine*, QJSEngine*) { return new CommonUi; }

    // The trimmed address in its normalised form when it is http or https with a host and no
    // user information; "" otherwise (nothing is then loaded).
    Q_INVOKABLE static QString usableImageAddress(const QString& address);
    // 25 ms per pixel that does not fit, at least 500 and at most 9000 ms.
    Q_INVOKABLE static int marqueeScrollMs(qreal extent);
    // The rectangle a page of the window's size covers at eased progress t (0: the source
    // rectangle, 1: the whole window).
    Q_INVOKABLE static QRectF growRect(const QRectF& from, qreal windowWidth, qreal windowHeight, qreal t);
    // The text reads right to left: its first strong character is of a right-to-left script.
    Q_INVOKABLE static bool rightToLeftText(const QString& text) { return text.isRightToLeft(); }
    // The ease-in-out cubic curve.
    Q_INVOKABLE static qreal easeInOutCubic(qreal x);
};

}  // namespace nuvaro
