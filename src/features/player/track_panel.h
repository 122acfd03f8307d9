#pragma once
// The track panel: a side panel over the player that lists one row per choice with the current
// one marked, optionally with a make-default switch under the list, and closes with the chosen
// row's value (nothing when it is dismissed). The panel stores nothing: the caller reads the
// switch after it has closed.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class QQuickItem;

namespace nuvaro {

// A truth value that tells when it changes (the make-default switch).
class BoolNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit BoolNotifier(bool value = false, QObject* parent = nullptr) : QObject(parent), value_(value) {}
    bool value() const { return value_; }
    void setValue(bool value)
    {
        if (value == value_)
            return;
        value_ = value;
        emit valueChanged();
    }

signals:
    void valueChanged();

private:
    bool value_;
};

// One row of the panel.
template <typename T>
struct TrackChoice {
    T value;
    QString label;
    std::optional<QString> sublabel;
};

// What the panel shows, without the values: rows as maps with "label" and "sublabel" (absent
// when none), the index of the selected row (-1 for none).
struct TrackPanelRequest {
    QVariantList rows;
    int selected = -1;
    QString hint;
    QString title;
    QPointer<BoolNotifier> makeDefault;
    std::optional<QString> makeDefaultLabel;
};

// Shows a request over the context's navigator; completes with the index of the chosen row.
using TrackPanelShower = std::function<QCoro::Task<std::optional<int>>(QQuickItem* context, TrackPanelRequest)>;
QCoro::Task<std::optional<int>> showTrackPanelRows(QQuickItem* context, TrackPanelRequest request);

// The selected row: the first whose value equals the current value, -1 when none does.
template <typename T>
int selectedChoice(const QList<TrackChoice<T>>& rows, const std::optional<T>& current)
{
    if (!current)
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].value == *current)
            return i;
    return -1;
}

template <typename T>
TrackPanelRequest trackPanelRequest(const QList<TrackChoice<T>>& rows, const QString& hint,
                                    const std::optional<T>& current, const QString& title,
                                    BoolNotifier* makeDefault, const std::optional<QString>& makeDefaultLabel)
{
    TrackPanelRequest request;
    for (const TrackChoice<T>& row : rows) {
        QVariantMap r{{QStringLiteral("label"), row.label}};
        if (row.sublabel)
            r.insert(QStringLiteral("sublabel"), *row.sublabel);
        request.rows.append(r);
    }
    request.selected = selectedChoice(rows, current);
    request.hint = hint;
    request.title = title;
    request.makeDefault = makeDefault;
    request.makeDefaultLabel = makeDefaultLabel;
    return request;
}

// The panel over the context's page: yields the chosen row's value, or nothing when the panel
// was closed without a choice. The make-default row shows only when both the switch and its
// label are given. A shower other than the real panel may be passed (tests script choices).
template <typename T>
QCoro::Task<std::optional<T>> showTrackPanel(QQuickItem* context, QList<TrackChoice<T>> rows, QString hint,
                                              std::optional<T> current, QString title,
                                              BoolNotifier* makeDefault = nullptr,
                                              std::optional<QString> makeDefaultLabel = std::nullopt,
                                              TrackPanelShower shower = {})
{
    TrackPanelRequest request = trackPanelRequest(rows, hint, current, title, makeDefault, makeDefaultLabel);
    auto shown = shower ? shower(context, std::move(request)) : showTrackPanelRows(context, std::move(request));
    const std::optional<int> index = co_await shown;
    if (!index || *index < 0 || *index >= rows.size())
        co_return std::nullopt;
    T chosen = rows[*index].value;
    co_return chosen;
}

}  // namespace nuvaro
