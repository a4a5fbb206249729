#pragma once
#include <QString>
#include <functional>

class QWidget;

// The file-open dialog and the folder dialog, replaceable by tests.
namespace FileDialogs {

// Returns the chosen file's full path, or the empty text on cancel.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &startFolder,
                        const QString &filter);

// Returns the chosen folder's full path, or the empty text on cancel. Only
// folders can be chosen; an empty title shows none. A start folder that
// exists opens selected; an empty or missing one opens the user's home
// folder with nothing selected.
QString getExistingDirectory(QWidget *parent, const QString &title, const QString &startFolder);

// Returns the full path of the file to write, or the empty text on cancel. The
// dialog asks before a file that exists is overwritten.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
                        const QString &filter);

using OpenHandler = std::function<QString(const QString &caption, const QString &startFolder, const QString &filter)>;
using FolderHandler = std::function<QString(const QString &title, const QString &startFolder)>;
using SaveHandler = std::function<QString(const QString &caption, const QString &startPath, const QString &filter)>;
void setOpenHandler(OpenHandler handler);
void setSaveHandler(SaveHandler handler);
void setFolderHandler(FolderHandler handler);

} // namespace FileDialogs
