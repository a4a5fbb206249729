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

// A file put under its path whole or not at all, written piece by piece:
// into a work file beside it (path + ".partial", owner-only), which commit()
// syncs, renames onto path and whose folder it syncs. Until then the work
// file is removed when the object goes; errors read "<path>: <reason>".
class WholeFile
{
public:
    explicit WholeFile(const QString &path);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    bool open(QString *error);
    bool write(const QByteArray &piece, QString *error);
    bool commit(QString *error);

private:
    bool fail(int code, QString *error);

    QString m_path;
    QByteArray m_work;
    int m_fd = -1;
    bool m_committed = false;
};

// Removes a file, then syncs its folder. A file already missing counts as
// removed.
bool Remove(const QString &path, QString *error);

} // namespace DurableFiles
