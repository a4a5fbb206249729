#pragma once
#include <QString>

class DbConnection;

// The database's tables, created by the setup tool and by the tests; the
// program itself never creates anything.
namespace Schema {

// Creates a new, empty SQLite database file (fails when the file exists).
bool createSqliteFile(const QString &file, QString *error);

// Whether the connected database already holds any of the program's tables.
bool hasTables(DbConnection &connection, bool *has, QString *error);

// Whether the server can hold the tables: on PostgreSQL the database must be
// UTF8 and the server must have the ICU collation that casefold() uses.
// SQLite always can.
bool checkServer(DbConnection &connection, QString *error);

// Creates all tables, keys and indexes, and gives the database its identity
// (DatabaseIdentity), inside the caller's transaction.
bool createTables(DbConnection &connection, QString *error);
// The same in a transaction of its own.
bool create(DbConnection &connection, QString *error);

// Stores the first user: UserID 1, rights "Modify", the name in its stored
// form and the password hashed.
bool addFirstUser(DbConnection &connection, const QString &userName, const QString &password,
                  QString *error);

} // namespace Schema
