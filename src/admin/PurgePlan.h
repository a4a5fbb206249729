#pragma once
#include "data/DbSettings.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// What a purge with files is about to do, written down before its first file
// is set aside: the database, the cut-off day and every file it sets aside
// with the records that name it. The plan lives in this workstation's data
// folder (the files are reached through this workstation's paths) until no
// file of it is left set aside, so that a purge ended at any moment is
// settled at the next login.
struct PurgePlan
{
    // A folder as it was when its files were set aside. A share mounted
    // again keeps both; the empty folder it is mounted on has others.
    struct FolderId
    {
        quint64 inode = 0;
        quint64 fileSystem = 0; // the file system's type (statfs)
    };

    struct File
    {
        QString path;          // as the records name it, trimmed
        // What is set aside (a link itself, not the file it points to), by
        // what a rename keeps and a remount does not change.
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0; // modification time, nanoseconds since 1970
        quint32 folder = 0;    // in folders
        QList<qint32> indexIds; // the records that named it
        // A plan of the first version knew a file by device and inode only,
        // and its folder not at all.
        quint64 device = 0;
    };

    // Which database: the identity it keeps inside itself where it has one;
    // the older key (a SQLite file by device and inode, a PostgreSQL
    // database by host, port and name as stored in the settings) and the
    // SQLite file's canonical path for a database without one. name is how
    // a message names it.
    struct Database
    {
        QString identity;
        QString key;
        QString path;
        QString name;
        bool isValid() const { return !key.isEmpty(); }
        // Whether a plan written for this database is one of current's.
        bool isOf(const Database &current) const;
    };

    // Tells a plan file from one written at the same path later.
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    quint32 version = 0; // as read; a plan is written in the latest
    Database database;
    QDate cutoff;
    std::vector<FolderId> folders;
    std::vector<File> files;
    Stamp stamp; // of the file read or written

    bool isFirstVersion() const { return version == 1; }

    // The database that the settings name, with the identity read from it
    // (empty: none); invalid (with *error) when its file cannot be examined.
    static Database DatabaseOf(const DbSettings &settings, const QString &identity, QString *error);

    // The folder of the plans: "Purges" in the data folder.
    static QString Folder();
    // The plan file of a database, and the work file of a plan being
    // written there.
    static QString FileFor(const Database &database);
    static QString WorkFileOf(const QString &planFile);
    // The plan files in the folder and the work files left by plans cut
    // short while being written, in name order; one look at the folder,
    // nothing when it does not exist. False with *error when the folder
    // cannot be read.
    static bool List(QStringList *plans, QStringList *workFiles, QString *error);

    // Writes the plan whole under FileFor(database): in pieces into its work
    // file, synced, renamed into place, the folder synced; sets stamp. On
    // failure removes the work file and sets *error ("<path>: <reason>").
    bool Write(QString *error);

    enum class ReadResult { Read, Missing, Unreadable };
    // Reads a plan file, or only its version and database. Unreadable: cut
    // short, damaged or of a version this program does not know; *error
    // says which. The header alone is not checked against the sum.
    enum class Part { Header, Whole };
    static ReadResult Read(const QString &file, PurgePlan *plan, QString *error, Part part = Part::Whole);

    // Removes a plan file for good (the folder synced), unless another plan
    // has been written there since it was stamped; a file already gone
    // counts as removed.
    static bool Remove(const QString &file, const Stamp &stamp, QString *error);
};
