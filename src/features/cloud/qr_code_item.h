#pragma once
// A QR code drawn from a text: error-correction level L in the smallest version that holds it,
// square black modules on white inside a quiet margin, each module a whole number of device
// pixels so that the code stays sharp at any size.

#include <QQuickPaintedItem>
#include <QString>
#include <QVector>

namespace nuvaro {

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
public:
    // The modules of a code, row by row (true is dark), and its side in modules; empty for a
    // text that cannot be encoded.
    struct Matrix {
        int side = 0;
        QVector<bool> dark;
    };
    static Matrix encode(const QString& text);

    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    qreal margin() const { return margin_; }
    void setMargin(qreal margin);
    int modules() const { return matrix_.side; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void marginChanged();

private:
    QString text_;
    qreal margin_ = 10;
    Matrix matrix_;
};

}  // namespace nuvaro
