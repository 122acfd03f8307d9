/*
 * A list of options is shown in a modal sheet and the index that comes back is turned into the
 * value of the option picked. Only labels and icons go to the sheet; the values stay in this
 * coroutine's own copy of the list, so the index still fits when the sheet closes.
 */
#include "features/settings/settings_choice.h"

#include "features/ui/navigator.h"

#include <QPointer>
#include <QUrl>

namespace nuvaro {

int currentOptionIndex(const QList<SettingsOption>& options, const QVariant& value)
{
    // With duplicate values the first one wins.
    for (int i = 0; i < options.size(); ++i)
        if (options[i].value == value)
            return i;
    return -1;
}

QCoro::Task<std::optional<QVariant>> showSettingsChoice(QQuickItem* context, QString icon,
                                                        QList<SettingsOption> options, QString title,
                                                        QVariant value)
{
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    QVariantList shown;
    for (const SettingsOption& option : options)
        shown.append(QVariantMap{{QStringLiteral("label"), option.label},
                                 {QStringLiteral("icon"), settings::iconGlyph(option.icon)}});
    const QVariantMap properties{{QStringLiteral("icon"), settings::iconGlyph(icon)},
                                 {QStringLiteral("title"), title},
                                 {QStringLiteral("options"), shown},
                                 {QStringLiteral("currentIndex"), currentOptionIndex(options, value)}};
    // The sheet closes with the index of the activated option; anything else is a dismissal.
    const QVariant result = co_await navigator->pushForResult(QUrl(QStringLiteral("qrc:/Nuvaro/SettingsChoiceSheet.qml")),
                                                              properties, Route::Sheet);
    bool ok = false;
    // A dismissal gives an invalid result and so -1. With three options 0 to 2 are accepted; 3 or
    // something that is no number counts as no choice.
    const int index = result.isValid() ? result.toInt(&ok) : -1;
    if (!ok || index < 0 || index >= options.size())
        co_return std::nullopt;
    co_return options[index].value;
}

}  // namespace nuvaro
