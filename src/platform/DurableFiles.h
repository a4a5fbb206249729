#pragma once
#include <QByteArray>
#include <QString>

// File operations that must survive the process being ended, or the machine
// losing power, between any two of them.
namespace DurableFiles {

// "<path>: <reason>" for a system error code.
QString SystemError(const QString &path, int code);

// Writes the file's data (or, for a folder, its entries) to the disk.
bool Sync(const QString &path, bool directory, QString *error);

// Renames from to to unless something is called to already (then answers
// EEXIST): a file already there is never replaced. 0 or the error code.
int RenameWithoutReplacing(const QByteArray &from, const QByteArray &to);

// Puts data under path whole or not at all: written to a work file beside
// it (path + ".partial", owner-only), synced, renamed onto path, the folder
// synced. On failure the work file goes and *error is "<path>: <reason>".
bool WriteWhole(const QString &path, const QByteArray &data, QString *error);

// Removes a file, then syncs its folder. A file already missing counts as
// removed.
bool Remove(const QString &path, QString *error);

} // namespace DurableFiles
