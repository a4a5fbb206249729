/*
 * Lets the user pick an existing folder through the platform's dialog.
 */
#include "app/BrowseFolder.h"

#include "platform/FileDialogs.h"

QString BrowseForFolder(const QString &StartFolder, QWidget *owner, const QString &Title)
{
    return FileDialogs::getExistingDirectory(owner, Title, StartFolder);
}
