/*
 * Turns a text into a matrix of modules and paints it. setText() encodes once and keeps the
 * result, so paint() only reads matrix_; both setters skip an equal value and otherwise signal the
 * change and ask for a repaint.
 */
#include "features/cloud/qr_code_item.h"

#include <QPainter>
#include <QQuickWindow>

#include <qrencode.h>

#include <cmath>

namespace nuvaro {

QrCodeItem::Matrix QrCodeItem::encode(const QString& text)
{
    Matrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest that holds the text; byte mode keeps the letters' case.
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
    if (!code)
        return matrix;
    matrix.side = code->width;
    matrix.dark.resize(code->width * code->width);
    // The library marks a dark module in the lowest bit of each byte; the other bits are masked
    // off.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return matrix;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setOpaquePainting(true);
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString& text)
{
    if (text_ == text)
        return;
    text_ = text;
    // Must be replaced before the signal: the modules property shares textChanged() and is read
    // from matrix_.
    matrix_ = encode(text);
    emit textChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin)
{
    if (qFuzzyCompare(margin_, margin))
        return;
    margin_ = margin;
    emit marginChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const qreal side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    if (matrix_.side <= 0)
        return;
    // Work in device pixels so that every module covers whole pixels.
    painter->save();
    painter->scale(1.0 / dpr, 1.0 / dpr);
    // For 200 × 200 units, margin 10 and a ratio of 2, available is 360; a side of 25 then gives
    // modules of 14 pixels, an extent of 350 and an offset of (400 - 350) / 2 = 25.
    const int available = int(std::floor((side - 2 * margin_) * dpr));
    const int module = std::max(1, available / matrix_.side);
    const int extent = module * matrix_.side;
    const int left = int(std::lround((width() * dpr - extent) / 2));
    const int top = int(std::lround((height() * dpr - extent) / 2));
    for (int y = 0; y < matrix_.side; ++y)
        for (int x = 0; x < matrix_.side; ++x)
            if (matrix_.dark[y * matrix_.side + x])
                painter->fillRect(QRect(left + x * module, top + y * module, module, module), Qt::black);
    painter->restore();
}

}  // namespace nuvaro
