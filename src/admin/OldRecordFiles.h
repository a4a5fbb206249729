#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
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

    // Moves aside the file of each old path (trimmed) that no kept path names,
    // however either is spelt; a kept path that cannot be examined keeps the
    // old files of its name. A file already missing, or moved for an earlier
    // path, counts as gone. On failure puts back what it moved and sets
    // *error to "<path>: <reason>".
    bool MoveAside(const QStringList &oldPaths, const QStringList &keptPaths, QString *error);
    // Puts every moved file back; on failure *error has a line
    // "<path>: <reason>" for each file left aside.
    bool PutBack(QString *error);
    // Deletes the moved files; on failure *error has a line "<path>:
    // <reason>" for each file that stays.
    bool DeleteMoved(QString *error);

    int movedCount() const { return int(m_moved.size()); }

private:
    // (the path, the path aside), as the system spells them.
    std::vector<std::pair<QByteArray, QByteArray>> m_moved;
};
