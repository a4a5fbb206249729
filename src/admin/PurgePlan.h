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
    struct File
    {
        QString path;             // as the records name it, trimmed
        quint64 device = 0;       // what is set aside (a link itself, not
        quint64 inode = 0;        // the file it points to)
        QList<qint32> indexIds;   // the records that named it
    };

    // Which database: the SQLite file by device and inode, a PostgreSQL
    // database by host, port and name as stored in the settings. name is
    // how a message names it.
    struct Database
    {
        QString key;
        QString name;
        bool isValid() const { return !key.isEmpty(); }
    };

    Database database;
    QDate cutoff;
    std::vector<File> files;

    // The database that the settings name; invalid (with *error) when its
    // file cannot be examined.
    static Database DatabaseOf(const DbSettings &settings, QString *error);

    // The folder of the plans: "Purges" in the data folder.
    static QString Folder();
    // The plan file of a database.
    static QString FileFor(const Database &database);
    // The plan files in the folder, in name order; one look at the folder,
    // nothing when it does not exist. On failure to read the folder sets
    // *error.
    static QStringList List(QString *error);

    // Writes the plan whole under its file: into a work file, synced,
    // renamed into place, the folder synced. On failure removes the work
    // file and sets *error ("<path>: <reason>").
    bool Write(QString *error) const;

    enum class ReadResult { Read, Missing, Unreadable };
    // Reads a plan file. Unreadable: cut short, damaged or of a version
    // this program does not know; *error says which.
    static ReadResult Read(const QString &file, PurgePlan *plan, QString *error);

    // Removes a plan file for good (the folder synced).
    static bool Remove(const QString &file, QString *error);
};
