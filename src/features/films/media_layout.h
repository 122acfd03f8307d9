#pragma once
// The arithmetic of the films and series pages, kept here so that QML only binds to it: the
// catalogue grid's columns, the shelves' poster and hero sizes, how far a shelf scrolls to show a
// poster, the clock text of a stored position, and the category column's layout, labels and
// up/down moves.

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <optional>

namespace nuvaro {

namespace catalogue {
inline constexpr qreal spacing = 12;
inline constexpr qreal sideInset = 24;
// 160 from a width of 700, else 190.
qreal tileWidthLimit(qreal width);
// 230 from a width of 700, else 270.
qreal tileHeight(qreal width);
// ceil((W − 48) / (limit + 12)), within 1 … 1000.
int columns(qreal width);
// A tile of the first column leaves the grid to the left.
inline bool firstColumn(int index, int columns) { return columns <= 1 || index % columns == 0; }
}  // namespace catalogue

namespace shelves {
inline constexpr qreal posterGap = 14;
inline constexpr qreal leadingInset = 4;
inline constexpr qreal trailingInset = 24;
// 200 when compact, else floor((H − 96) / 2) within 140 … 210.
qreal posterHeight(qreal height, bool compact);
inline qreal posterWidth(qreal posterHeight) { return 0.7 * posterHeight; }
// H − 24 within 300 … 1000; on a portrait screen no more than 1.05 × W (at least 300).
qreal heroHeight(qreal height, qreal width);
// Where a shelf scrolls so that poster i is shown whole, or none when it already is. The target
// is clamped to 0 … maxOffset.
std::optional<qreal> revealTarget(int index, qreal posterWidth, qreal offset, qreal viewWidth, qreal maxOffset);
}  // namespace shelves

// The part of a picture of sw × sh that covers a box of w × h (cropped, centred across and at
// alignY down: 0 top, 0.5 centre), as an offset and a scale of texture coordinates. The whole
// picture (0, 0, 1, 1) when a size is unknown.
QRectF coverCrop(qreal sw, qreal sh, qreal w, qreal h, qreal alignY);

// A stored position as the resume question shows it: "12 min" under an hour, else "1:02:05".
QString positionClock(qint64 positionMs);

namespace categories {
enum class Layout { Column, Chips, Button };
Layout layout(bool compact, bool wide, qreal width);
// none → the all-groups text, "" → the ungrouped text, else the name itself.
QString label(const std::optional<QString>& group, const QString& allGroups, const QString& ungrouped);
// Up or down from the current row among the rows' rectangles: the first row whose centre lies
// more than 1 px below (down) or the last whose centre lies more than 1 px above (up), by the
// rows' top edges; -1 at the end of the list.
int step(const QList<QRectF>& rows, const QRectF& current, bool down);
// The marker of "nothing selected yet" (no group and not all groups either).
inline QString noneMarker() { return QStringLiteral(u"\u0000none"); }
}  // namespace categories

// QML's view of the rules above.
class MediaLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MediaLayout* create(QQmlEngine*, QJSEngine*) { return new MediaLayout; }

    Q_INVOKABLE static int catalogueColumns(qreal width) { return catalogue::columns(width); }
    Q_INVOKABLE static qreal catalogueTileWidthLimit(qreal width) { return catalogue::tileWidthLimit(width); }
    Q_INVOKABLE static qreal catalogueTileHeight(qreal width) { return catalogue::tileHeight(width); }
    Q_INVOKABLE static bool catalogueFirstColumn(int index, int columns) { return catalogue::firstColumn(index, columns); }
    Q_INVOKABLE static qreal posterHeight(qreal height, bool compact) { return shelves::posterHeight(height, compact); }
    Q_INVOKABLE static qreal posterWidth(qreal posterHeight) { return shelves::posterWidth(posterHeight); }
    Q_INVOKABLE static qreal heroHeight(qreal height, qreal width) { return shelves::heroHeight(height, width); }
    // The scroll target, or -1 when the poster is shown already.
    Q_INVOKABLE static qreal revealTarget(int index, qreal posterWidth, qreal offset, qreal viewWidth, qreal maxOffset)
    {
        return shelves::revealTarget(index, posterWidth, offset, viewWidth, maxOffset).value_or(-1);
    }
    Q_INVOKABLE static QRectF coverCrop(qreal sw, qreal sh, qreal w, qreal h, qreal alignY)
    {
        return nuvaro::coverCrop(sw, sh, w, h, alignY);
    }
    Q_INVOKABLE static QString positionClock(double positionMs) { return nuvaro::positionClock(qint64(positionMs)); }
    Q_INVOKABLE static QString categoryLabel(bool all, const QString& group, const QString& allGroups,
                                             const QString& ungrouped)
    {
        return categories::label(all ? std::nullopt : std::optional<QString>(group), allGroups, ungrouped);
    }
};

}  // namespace nuvaro
