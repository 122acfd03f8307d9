#pragma once
// Small helpers shared by the dialogs: whether a screen is still shown, and a short message at
// the bottom of a window.

#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace nuvaro {

// True while the item exists, lies in a window and its route (if any) has not closed.
bool stillShown(const QPointer<QQuickItem>& item);

// Shows a snack bar with the text at the bottom of the item's window; it removes itself once
// hidden. Does nothing without a window.
void showSnackBar(QQuickItem* context, const QString& text);

}  // namespace nuvaro
