// tavelin-setup: creates a new Tavelin database with its first user.
//
//   tavelin-setup [--driver QSQLITE|QPSQL] [--file PATH]
//                 [--host HOST] [--port PORT] [--name DATABASE] [--user USER]
//   tavelin-setup --print-file
//
// Anything not given comes from the program's settings (group "Database"); a
// SQLite file not set anywhere is the default one in the user's data folder.
// The database password (PostgreSQL) comes from the settings, or is asked for.
// The first user's name and password are asked for on the terminal, without
// echo for the password; when standard input is not a terminal they are read
// from it, one line each (the database password first when it is asked for,
// then the name and the password).
//
// Once the database is made, and when the connection settings used differ from
// the stored ones, it asks whether to store them, password included, in this
// user's settings (a line "y" or "yes" on standard input when that is not a
// terminal; anything else, or nothing, stores nothing). Either way, each
// viewer program not set yet becomes the desktop's opener, xdg-open, when it
// is on PATH.
//
// Everything it creates (the database folder with its Backup folder, the
// SQLite file, the settings file) is readable by its owner only.
//
// A database that already has the program's tables is refused, and nothing in
// it changes, unless it has no identity yet (a database made by an older
// version): then it gets its identity (see DatabaseIdentity), in a
// transaction of its own, and nothing more is asked or changed.
//
// --print-file prints the SQLite file that the program opens, and nothing
// when the settings name a PostgreSQL database; it makes nothing.
#include "data/Connection.h"
#include "data/DatabaseIdentity.h"
#include "data/DbSettings.h"
#include "data/GenMod.h"
#include "data/Schema.h"
#include "platform/FileIdentity.h"
#include "platform/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while a password is read without echo, so that an
// interrupt gives the terminal its echo back.
termios g_savedTerminal {};
volatile sig_atomic_t g_echoOff = 0;

void restoreTerminalAndDie(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool readLine(const char *prompt, bool secret, QString *out)
{
    const bool tty = isatty(STDIN_FILENO);
    // Echo goes off before the prompt shows, so that nothing typed at once
    // after it can appear on the screen.
    bool restore = false;
    if (tty && secret && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        g_echoOff = 1;
        restore = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        if (!restore)
            g_echoOff = 0;
    }
    if (tty)
        std::cerr << prompt << std::flush;
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (restore) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        g_echoOff = 0;
        std::cerr << std::endl;
    }
    if (!ok)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromStdString(line);
    return true;
}

// Removes a database file that this run made, with SQLite's side files.
void removeSqliteFile(const QString &file)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

int fail(const QString &message)
{
    std::cerr << "tavelin-setup: " << message.toStdString() << std::endl;
    return 1;
}

// The settings in the store, overridden by the command line's options.
// *printFile tells whether only the database file is asked for.
bool readSettings(const QCoreApplication &app, DbSettings *s, bool *printFile, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new Tavelin database with its first user."));
    parser.addHelpOption();
    const QCommandLineOption driverOpt(QStringLiteral("driver"), QStringLiteral("QSQLITE or QPSQL."), QStringLiteral("driver"));
    const QCommandLineOption fileOpt(QStringLiteral("file"), QStringLiteral("SQLite database file."), QStringLiteral("path"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("PostgreSQL server."), QStringLiteral("host"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"));
    const QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("PostgreSQL database."), QStringLiteral("name"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("user"));
    const QCommandLineOption printOpt(QStringLiteral("print-file"),
                                      QStringLiteral("Print the SQLite file that the program opens, and make nothing."));
    parser.addOptions({driverOpt, fileOpt, hostOpt, portOpt, nameOpt, userOpt, printOpt});
    parser.process(app);
    *printFile = parser.isSet(printOpt);

    *s = DbSettings::load();
    if (parser.isSet(driverOpt))
        s->driver = parser.value(driverOpt);
    if (s->driver != QLatin1String("QSQLITE") && s->driver != QLatin1String("QPSQL")) {
        *error = QStringLiteral("unknown driver %1").arg(s->driver);
        return false;
    }
    if (parser.isSet(fileOpt))
        s->file = QFileInfo(parser.value(fileOpt)).absoluteFilePath();
    if (parser.isSet(hostOpt))
        s->host = parser.value(hostOpt);
    if (parser.isSet(portOpt))
        s->port = parser.value(portOpt).toInt();
    if (parser.isSet(nameOpt))
        s->name = parser.value(nameOpt);
    if (parser.isSet(userOpt))
        s->user = parser.value(userOpt);
    return true;
}

QString hasTablesRefusal() { return QStringLiteral("the database already has tables; nothing was changed"); }

// An existing database may be used for a new start only when it has none of
// the program's tables yet and its server can hold them. *hasTables tells
// whether it has some of them; the caller then decides.
bool checkExistingDatabase(DbConnection &connection, const DbSettings &s, bool *hasTables, QString *error)
{
    if (!connection.open(s, error))
        return false;
    if (!Schema::hasTables(connection, hasTables, error))
        return false;
    return *hasTables || Schema::checkServer(connection, error);
}

// A database with all of the program's tables and no identity (made by an
// older version) gets its identity in a transaction of its own; any other
// database with tables is refused as it is.
bool giveIdentity(const DbSettings &s, QString *error)
{
    DbConnection connection;
    QString why;
    if (!connection.open(s, &why, nullptr, DbConnection::Expect::ProgramTables)) {
        *error = hasTablesRefusal() + QStringLiteral(": ") + why;
        return false;
    }
    if (!connection.beginTrans(error))
        return false;
    QString identity;
    bool ok = DatabaseIdentity::Read(connection, &identity, error);
    if (ok && !identity.isEmpty()) {
        *error = hasTablesRefusal();
        ok = false;
    }
    if (!ok || !DatabaseIdentity::Create(connection, error) || !connection.commitTrans(error)) {
        connection.rollbackTrans();
        return false;
    }
    return true;
}

struct FirstUser
{
    QString name;
    QString password;
};

bool askFirstUser(FirstUser *user, QString *error)
{
    QString again;
    if (!readLine("First user name: ", false, &user->name)) {
        *error = QStringLiteral("no user name given");
        return false;
    }
    if (!readLine("Password: ", true, &user->password)) {
        *error = QStringLiteral("no password given");
        return false;
    }
    if (isatty(STDIN_FILENO)) {
        if (!readLine("Password again: ", true, &again) || again != user->password) {
            *error = QStringLiteral("the passwords differ");
            return false;
        }
    }
    user->name = TrimSpaces(user->name);
    user->password = TrimSpaces(user->password);
    if (user->name.isEmpty() || user->name.size() > 25) {
        *error = QStringLiteral("the user name must have 1 to 25 characters");
        return false;
    }
    if (user->password.isEmpty() || user->password.size() > 25) {
        *error = QStringLiteral("the password must have 1 to 25 characters");
        return false;
    }
    return true;
}

// Makes the new SQLite file, its folder and the Backup folder in it, where
// the backup window puts its copies; the process's umask keeps them all for
// their owner.
bool createSqliteFile(const DbSettings &s, QString *error)
{
    for (const QString &folder : {QFileInfo(s.file).absolutePath(), s.backupFolder()}) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    return Schema::createSqliteFile(s.file, error);
}

// Creates the tables and the first user in one transaction. A SQLite file
// that this run made is removed again when anything after its making fails.
bool createDatabase(std::unique_ptr<DbConnection> &connection, const DbSettings &s, bool newFile,
                    const FirstUser &user, QString *error)
{
    if (newFile && !createSqliteFile(s, error))
        return false;
    bool ok = !newFile || connection->open(s, error);
    ok = ok && connection->beginTrans(error);
    if (ok && (!Schema::createTables(*connection, error)
               || !Schema::addFirstUser(*connection, user.name, user.password, error)
               || !connection->commitTrans(error))) {
        connection->rollbackTrans();
        ok = false;
    }
    if (!ok) {
        connection.reset();
        if (newFile)
            removeSqliteFile(s.file);
    }
    return ok;
}

// Whether the program, reading the settings store, would reach the database
// that was used.
bool sameConnection(const DbSettings &a, const DbSettings &b)
{
    if (a.driver != b.driver)
        return false;
    if (!a.isPostgres())
        return FileIdentity::SameFile(a.file, b.file);
    return a.host == b.host && a.port == b.port && a.name == b.name && a.user == b.user
        && a.password == b.password;
}

// Stores the connection settings used, the password included, in this user's
// settings file, which stays readable by its owner only.
bool storeSettings(const DbSettings &s, QString *fileName, QString *error)
{
    *fileName = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavelin"),
                          QStringLiteral("Tavelin"))
                    .fileName();
    // An existing file keeps its mode when rewritten: make it owner-only
    // before the password goes into it.
    if (QFile::exists(*fileName)
        && !QFile::setPermissions(*fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("cannot make %1 readable by its owner only").arg(*fileName);
        return false;
    }
    AppSettings::setValue(QStringLiteral("Database/Driver"), s.driver);
    if (s.isPostgres()) {
        AppSettings::setValue(QStringLiteral("Database/Host"), s.host);
        AppSettings::setValue(QStringLiteral("Database/Port"), s.port);
        AppSettings::setValue(QStringLiteral("Database/Name"), s.name);
        AppSettings::setValue(QStringLiteral("Database/User"), s.user);
        AppSettings::setValue(QStringLiteral("Database/Password"), s.password);
    } else {
        AppSettings::setValue(QStringLiteral("Database/File"), s.file);
    }
    if (!AppSettings::sync() || !sameConnection(DbSettings::load(), s)) {
        *error = QStringLiteral("the settings could not be written to %1").arg(*fileName);
        return false;
    }
    return true;
}

bool offerToStoreSettings(const DbSettings &used, const DbSettings &stored, QString *error)
{
    if (sameConnection(used, stored))
        return true;
    QString answer;
    if (!readLine("Store these connection settings, password included, in your settings? [y/N] ", false,
                  &answer))
        return true;
    answer = answer.trimmed().toLower();
    if (answer != QLatin1String("y") && answer != QLatin1String("yes"))
        return true;
    QString fileName;
    if (!storeSettings(used, &fileName, error))
        return false;
    std::cerr << "Settings stored in " << fileName.toStdString() << " (readable by you only)." << std::endl;
    return true;
}

// Names the desktop's opener as the viewer of each kind of document that has
// none yet, so that a found document opens in the desktop's own program.
// Nothing is stored when xdg-open is not on PATH.
bool storeDefaultViewers(QString *error)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return true;
    bool changed = false;
    for (const char *kind : AppSettings::ViewerKinds) {
        const QString key = QStringLiteral("Settings/") + QLatin1String(kind);
        if (TrimSpaces(AppSettings::value(key).toString()).isEmpty()) {
            AppSettings::setValue(key, QFileInfo(opener).absoluteFilePath());
            changed = true;
        }
    }
    if (changed && !AppSettings::sync()) {
        *error = QStringLiteral("the viewer programs could not be stored in your settings");
        return false;
    }
    return true;
}

QString describe(const DbSettings &s)
{
    return s.isPostgres() ? QStringLiteral("%1 on %2:%3").arg(s.name, s.host).arg(s.port) : s.file;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing this run creates is for other users' eyes.
    umask(077);
    QCoreApplication app(argc, argv);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, restoreTerminalAndDie);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavelin"));

    const DbSettings stored = DbSettings::load();
    DbSettings s;
    QString error;
    bool printFile = false;
    if (!readSettings(app, &s, &printFile, &error))
        return fail(error);
    if (printFile) {
        if (!s.isPostgres())
            std::cout << s.file.toStdString() << std::endl;
        return 0;
    }

    // A new SQLite file is made only once the first user is known, so that an
    // interrupted or refused run leaves no empty database behind.
    const bool newFile = !s.isPostgres() && !QFileInfo::exists(s.file);
    if (s.isPostgres() && s.password.isEmpty() && !readLine("Database password: ", true, &s.password))
        return fail(QStringLiteral("no database password given"));

    auto connection = std::make_unique<DbConnection>();
    bool hasTables = false;
    if (!newFile && !checkExistingDatabase(*connection, s, &hasTables, &error))
        return fail(error);
    if (hasTables) {
        connection.reset();
        if (!giveIdentity(s, &error))
            return fail(error);
        std::cerr << "The database already has its tables; it now has the identity that a purge's records know "
                     "it by: "
                  << describe(s).toStdString() << std::endl;
        return 0;
    }

    FirstUser user;
    if (!askFirstUser(&user, &error))
        return fail(error);
    if (!createDatabase(connection, s, newFile, user, &error))
        return fail(error);
    connection.reset();
    std::cerr << "Database created: " << describe(s).toStdString() << std::endl;

    if (!offerToStoreSettings(s, stored, &error) || !storeDefaultViewers(&error))
        return fail(QStringLiteral("the database was made, but %1").arg(error));
    return 0;
}
