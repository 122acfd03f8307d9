#pragma once
// Temporary copies of files the user picked (a playlist or guide file to import).

#include <QCoroTask>
#include <QString>
#include <optional>

namespace nuvaro {

// The program's own private temporary folder for picked copies (mkdtemp, mode 0700), made on
// first use and kept for the run. Whoever copies a picked file for import puts the copy here.
QString pickedCopyFolder();

// Removes a copy made in pickedCopyFolder(). Any other path, a file the user picked included,
// is left alone wherever it lies; every failure is ignored.
QCoro::Task<> deletePickedCopy(std::optional<QString> path);

}  // namespace nuvaro
