#include "platform/FileDialogs.h"

#include <QFileDialog>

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
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace FileDialogs
