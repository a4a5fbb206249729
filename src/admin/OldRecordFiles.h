#pragma once
#include "platform/FileIdentity.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// The files of the index records that a purge deletes. They are first moved
// aside, each in its own folder under its name with an ending of the
// program's own, while the records' deletion is not yet committed; then
// deleted once it is, or put back when it is not. So a purge whose records
// stay loses no file.
class OldRecordFiles
{
public:
    // The ending of a file moved aside ("s.pdf.tavelin-purged"); a purge
    // ended half-way may leave such files behind.
    static QString asideEnding();

    // Notes a path that a record kept by the purge names: its file stays,
    // however either path is spelt. When that path cannot be examined, the
    // old files of its name (or of the name its link points to) stay.
    void Keep(const QString &keptPath);
    // Moves aside the file of each old path (trimmed) that no kept path
    // names. A file already missing, or moved for an earlier path, counts as
    // gone; a file whose aside name is taken already is a failure. On failure
    // puts back what it moved and sets *error to "<path>: <reason>".
    bool MoveAside(const QStringList &oldPaths, QString *error);
    // Puts every moved file back; on failure *error has a line
    // "<path>: <reason>" for each file left aside.
    bool PutBack(QString *error);
    // Deletes the moved files; on failure *error has a line "<path>:
    // <reason>" for each file that stays.
    bool DeleteMoved(QString *error);

private:
    bool isKept(const QString &path, const FileIdentity::Identity &id) const;

    // The files that kept records name, by device and inode.
    QSet<std::pair<quint64, quint64>> m_keptFiles;
    // The names (case folded) of kept files that could not be examined.
    QSet<QString> m_unexaminedNames;
    // The old paths, and which of them were moved aside.
    QStringList m_paths;
    std::vector<int> m_moved;
};
