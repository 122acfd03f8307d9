#pragma once
// The choice sheet of the settings: a modal bottom sheet over the page with a header (icon and
// title) and one entry per option; the current option is marked and has the first focus.
// Activating an option closes the sheet with its value; closing it any other way gives none.

#include "features/settings/settings_tables.h"

#include <QCoroTask>
#include <QQuickItem>

#include <optional>

namespace nuvaro {

// The index of the option whose value equals `value`, or -1.
int currentOptionIndex(const QList<SettingsOption>& options, const QVariant& value);

// Opens the sheet over the navigator of `context`; completes with the picked option's value,
// or none when the sheet was dismissed (or could not be shown).
QCoro::Task<std::optional<QVariant>> showSettingsChoice(QQuickItem* context, QString icon,
                                                        QList<SettingsOption> options, QString title,
                                                        QVariant value);

}  // namespace nuvaro
