// tavelin-setup: creates a new Tavelin database with its first user.
//
//   tavelin-setup [--driver QSQLITE|QPSQL] [--file PATH]
//                 [--host HOST] [--port PORT] [--name DATABASE] [--user USER]
//
// Anything not given comes from the program's settings (group "Database").
// The database password (PostgreSQL) comes from the settings, or is asked for.
// The first user's name and password are asked for on the terminal, without
// echo for the password; when standard input is not a terminal they are read
// from it, one line each (the database password first when it is asked for,
// then the name and the password).
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/GenMod.h"
#include "data/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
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
    if (tty) {
        std::cerr << prompt << std::flush;
    }
    bool restore = false;
    if (tty && secret && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0) {
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        g_echoOff = 1;
        restore = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        if (!restore)
            g_echoOff = 0;
    }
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, restoreTerminalAndDie);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavelin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new Tavelin database with its first user."));
    parser.addHelpOption();
    const QCommandLineOption driverOpt(QStringLiteral("driver"), QStringLiteral("QSQLITE or QPSQL."), QStringLiteral("driver"));
    const QCommandLineOption fileOpt(QStringLiteral("file"), QStringLiteral("SQLite database file."), QStringLiteral("path"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("PostgreSQL server."), QStringLiteral("host"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("PostgreSQL port."), QStringLiteral("port"));
    const QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("PostgreSQL database."), QStringLiteral("name"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("user"));
    parser.addOptions({driverOpt, fileOpt, hostOpt, portOpt, nameOpt, userOpt});
    parser.process(app);

    DbSettings s = DbSettings::load();
    if (parser.isSet(driverOpt))
        s.driver = parser.value(driverOpt);
    if (s.driver != QLatin1String("QSQLITE") && s.driver != QLatin1String("QPSQL"))
        return fail(QStringLiteral("unknown driver %1").arg(s.driver));
    if (parser.isSet(fileOpt))
        s.file = QFileInfo(parser.value(fileOpt)).absoluteFilePath();
    if (parser.isSet(hostOpt))
        s.host = parser.value(hostOpt);
    if (parser.isSet(portOpt))
        s.port = parser.value(portOpt).toInt();
    if (parser.isSet(nameOpt))
        s.name = parser.value(nameOpt);
    if (parser.isSet(userOpt))
        s.user = parser.value(userOpt);

    QString error;
    // A new SQLite file is made only once the first user is known, so that an
    // interrupted or refused run leaves no empty database behind.
    const bool newFile = !s.isPostgres() && !QFileInfo::exists(s.file);
    if (s.isPostgres() && s.password.isEmpty()) {
        if (!readLine("Database password: ", true, &s.password))
            return fail(QStringLiteral("no database password given"));
    }

    auto connection = std::make_unique<DbConnection>();
    if (!newFile) {
        if (!connection->open(s, &error))
            return fail(error);
        bool has = false;
        if (!Schema::hasTables(*connection, &has, &error))
            return fail(error);
        if (has)
            return fail(QStringLiteral("the database already has tables; nothing was changed"));
        if (!Schema::checkServer(*connection, &error))
            return fail(error);
    }

    QString user, password, again;
    if (!readLine("First user name: ", false, &user))
        return fail(QStringLiteral("no user name given"));
    if (!readLine("Password: ", true, &password))
        return fail(QStringLiteral("no password given"));
    if (isatty(STDIN_FILENO)) {
        if (!readLine("Password again: ", true, &again) || again != password)
            return fail(QStringLiteral("the passwords differ"));
    }
    user = TrimSpaces(user);
    password = TrimSpaces(password);
    if (user.isEmpty() || user.size() > 25)
        return fail(QStringLiteral("the user name must have 1 to 25 characters"));
    if (password.isEmpty() || password.size() > 25)
        return fail(QStringLiteral("the password must have 1 to 25 characters"));

    if (newFile) {
        QDir().mkpath(QFileInfo(s.file).absolutePath());
        if (!Schema::createSqliteFile(s.file, &error))
            return fail(error);
        if (!connection->open(s, &error)) {
            connection.reset();
            removeSqliteFile(s.file);
            return fail(error);
        }
    }
    bool ok = connection->beginTrans(&error);
    if (ok && (!Schema::createTables(*connection, &error)
               || !Schema::addFirstUser(*connection, user, password, &error)
               || !connection->commitTrans(&error))) {
        connection->rollbackTrans();
        ok = false;
    }
    if (!ok) {
        connection.reset();
        if (newFile)
            removeSqliteFile(s.file);
        return fail(error);
    }
    std::cerr << "Database created: "
              << (s.isPostgres() ? QStringLiteral("%1 on %2:%3").arg(s.name, s.host).arg(s.port) : s.file).toStdString()
              << std::endl;
    return 0;
}
