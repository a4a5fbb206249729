// tavelin-setup: creates a new Tavelin database with its first user.
//
//   tavelin-setup [--driver QSQLITE|QPSQL] [--file PATH]
//                 [--host HOST] [--port PORT] [--name DATABASE] [--user USER]
//
// Anything not given comes from the program's settings (group "Database").
// The database password (PostgreSQL) comes from the settings, or is asked for.
// The first user's name and password are asked for on the terminal, without
// echo for the password; when standard input is not a terminal they are read
// from it, one line each (name, password).
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/GenMod.h"
#include "data/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

bool readLine(const char *prompt, bool secret, QString *out)
{
    const bool tty = isatty(STDIN_FILENO);
    if (tty) {
        std::cerr << prompt << std::flush;
    }
    termios old {};
    bool restore = false;
    if (tty && secret && tcgetattr(STDIN_FILENO, &old) == 0) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        restore = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (restore) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << std::endl;
    }
    if (!ok)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *out = QString::fromStdString(line);
    return true;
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
    if (!s.isPostgres()) {
        if (!QFileInfo::exists(s.file)) {
            QDir().mkpath(QFileInfo(s.file).absolutePath());
            if (!Schema::createSqliteFile(s.file, &error))
                return fail(error);
        }
    } else if (s.password.isEmpty()) {
        if (!readLine("Database password: ", true, &s.password))
            return fail(QStringLiteral("no database password given"));
    }

    DbConnection connection;
    if (!connection.open(s, &error))
        return fail(error);
    bool has = false;
    if (!Schema::hasTables(connection, &has, &error))
        return fail(error);
    if (has)
        return fail(QStringLiteral("the database already has tables; nothing was changed"));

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

    if (!connection.beginTrans(&error))
        return fail(error);
    if (!Schema::createTables(connection, &error) || !Schema::addFirstUser(connection, user, password, &error)) {
        connection.rollbackTrans();
        return fail(error);
    }
    if (!connection.commitTrans(&error)) {
        connection.rollbackTrans();
        return fail(error);
    }
    std::cerr << "Database created: "
              << (s.isPostgres() ? QStringLiteral("%1 on %2:%3").arg(s.name, s.host).arg(s.port) : s.file).toStdString()
              << std::endl;
    return 0;
}
