/*
 * Builds a DbSettings from the settings group "Database", using a default for each key left unset,
 * and derives the default SQLite file and the backup folder from paths.
 */
#include "data/DbSettings.h"

#include "platform/Environment.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>

QString DbSettings::defaultFile()
{
    return QDir(Env::dataFolder()).filePath(QStringLiteral("Database/Tavelin.db"));
}

QString DbSettings::backupFolder() const
{
    // The folder sits beside the file, resolved to an absolute path: for /data/Database/Tavelin.db
    // it is /data/Database/Backup.
    return QDir(QFileInfo(file).absolutePath()).filePath(QStringLiteral("Backup"));
}

DbSettings DbSettings::load()
{
    DbSettings s;
    s.driver = AppSettings::value(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE")).toString();
    // Any other value, whether empty or misspelled, falls back to SQLite.
    if (s.driver != QLatin1String("QPSQL"))
        s.driver = QStringLiteral("QSQLITE");
    s.file = AppSettings::value(QStringLiteral("Database/File")).toString();
    // An empty File setting counts as unset.
    if (s.file.isEmpty())
        s.file = defaultFile();
    s.host = AppSettings::value(QStringLiteral("Database/Host"), QStringLiteral("localhost")).toString();
    s.port = AppSettings::value(QStringLiteral("Database/Port"), 5432).toInt();
    s.name = AppSettings::value(QStringLiteral("Database/Name"), QStringLiteral("tavelin")).toString();
    s.user = AppSettings::value(QStringLiteral("Database/User"), QStringLiteral("Admin")).toString();
    s.password = AppSettings::value(QStringLiteral("Database/Password")).toString();
    return s;
}
