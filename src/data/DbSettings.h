#pragma once
#include <QString>

// Where the database is and how to reach it: the settings group "Database".
struct DbSettings
{
    QString driver;   // "QSQLITE" or "QPSQL"
    QString file;     // SQLite file
    QString host;     // PostgreSQL server
    int port = 5432;
    QString name;     // PostgreSQL database
    QString user;     // database user
    QString password; // database password

    bool isPostgres() const { return driver == QLatin1String("QPSQL"); }

    // Reads the settings store, with the defaults for anything not set.
    static DbSettings load();
    // <data folder>/Database/Tavelin.db: the SQLite file when none is set.
    static QString defaultFile();
    // The folder "Backup" beside the SQLite file: where backups go unless
    // the user chooses another folder.
    QString backupFolder() const;
};
