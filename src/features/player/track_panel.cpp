/*
 * Turns a panel request into a dialog route and the route's result back into a row index. The
 * coroutine ends with nothing when the context has no navigator.
 */
#include "features/player/track_panel.h"

#include "features/ui/navigator.h"

#include <QQuickItem>
#include <QUrl>

namespace nuvaro {

QCoro::Task<std::optional<int>> showTrackPanelRows(QQuickItem* context, TrackPanelRequest request)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    // A switch without its label, or a label without its switch, gives neither to the panel.
    const bool withSwitch = request.makeDefault && request.makeDefaultLabel;
    QVariantMap properties{
        {QStringLiteral("rows"), request.rows},
        {QStringLiteral("selectedIndex"), request.selected},
        {QStringLiteral("hint"), request.hint},
        {QStringLiteral("title"), request.title},
        {QStringLiteral("makeDefault"), withSwitch ? QVariant::fromValue<QObject*>(request.makeDefault.data()) : QVariant()},
        {QStringLiteral("makeDefaultLabel"), withSwitch ? *request.makeDefaultLabel : QString()},
    };
    auto shown = navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/TrackPanel.qml")), properties, Route::Dialog);
    const QVariant result = co_await shown;
    bool ok = false;
    const int index = result.toInt(&ok);
    // Index 0 is a real choice, so dismissal is told by an invalid or non-numeric result, not by
    // zero.
    if (!result.isValid() || !ok)
        co_return std::nullopt;
    co_return index;
}

}  // namespace nuvaro
