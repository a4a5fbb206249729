#include "platform/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace FileDialogs {
namespace {
OpenHandler g_open;
FolderHandler g_folder;
SaveHandler g_save;
} // namespace

void setOpenHandler(OpenHandler h) { g_open = std::move(h); }
void setFolderHandler(FolderHandler h) { g_folder = std::move(h); }
void setSaveHandler(SaveHandler h) { g_save = std::move(h); }

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &startFolder,
                        const QString &filter)
{
    if (g_open)
        return g_open(caption, startFolder, filter);
    QFileDialog dialog(parent, caption, startFolder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &startPath,
                        const QString &filter)
{
    if (g_save)
        return g_save(caption, startPath, filter);
    QFileDialog dialog(parent, caption, startPath, filter);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString getExistingDirectory(QWidget *parent, const QString &title, const QString &startFolder)
{
    if (g_folder)
        return g_folder(title, startFolder);
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // A start folder that exists opens selected, among the folders beside it,
    // so that Choose takes it at once. An empty or missing one opens the
    // user's home folder with nothing chosen: the dialog would otherwise open
    // in the working folder and offer the missing name, which it then refuses.
    const QFileInfo start(startFolder);
    if (!startFolder.isEmpty() && start.isDir()) {
        const QString path = QDir::cleanPath(start.absoluteFilePath());
        if (QDir(path).isRoot()) {
            dialog.setDirectory(path);
        } else {
            dialog.setDirectory(QFileInfo(path).absolutePath());
            dialog.selectFile(path);
        }
    } else {
        dialog.setDirectory(QDir::homePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace FileDialogs
