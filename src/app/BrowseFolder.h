#pragma once
#include <QString>

class QWidget;

// The folder picker: opens the folder dialog with StartFolder selected (at
// the user's home folder, nothing selected, when it is empty or missing),
// over owner (nullptr for none), with Title above the folders (none when
// empty). Only folders can be chosen. Answers the chosen folder's full path,
// or the empty text when the user cancels.
QString BrowseForFolder(const QString &StartFolder, QWidget *owner, const QString &Title);
