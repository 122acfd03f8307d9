#pragma once
// CLDR cardinal plural categories of whole numbers for the thirteen languages of the catalogue.

#include "l10n/catalogue.h"

#include <QStringView>
#include <QtGlobal>

namespace nuvaro::l10n {

// The cardinal category of the integer n (no visible fraction digits) in `language`, one of the
// catalogue's codes. As in CLDR, the rules read the absolute value. Unknown languages give other.
PluralCategory cardinalCategory(QStringView language, qint64 n);

// The plural choice of the formatting operations, over the six form slots of one operation (by
// PluralCategory; a slot may be missing): an exact 0, 1 or 2 form first, then the form of n's category
// with its fall-backs (zero and one to other; two to few, then other; few and many to other).
// Returns the slot to use; other is always given.
PluralCategory choosePluralForm(QStringView language, qint64 n, const Form* forms);

}  // namespace nuvaro::l10n
