#pragma once
#include <QString>

class DbConnection;

// The identity a database keeps inside itself, so that what this workstation
// writes down about a database (the plan of a purge) knows it however it is
// reached (another spelling of the host, a copy put in place of the file) and
// after a restore from its own backup.
//
// SQLite: PRAGMA user_version, a positive number (a copy made by VACUUM INTO,
// .backup or cp keeps it). PostgreSQL: the one row of table DatabaseIdentity,
// which pg_dump and its restore keep. As text: "sqlite:<number>" or
// "postgresql:<uuid>"; empty when the database has none.
namespace DatabaseIdentity {

// Reads the identity; empty when the database has none (on PostgreSQL also
// when the table is missing: an older database that the setup tool has not
// seen since). Runs inside or outside a transaction; a missing table never
// fails the caller's transaction.
bool Read(DbConnection &connection, QString *identity, QString *error);

// For the program: on SQLite gives a database that has none an identity,
// committed in a transaction of its own (BEGIN IMMEDIATE, read again, set),
// then answers it; on PostgreSQL only reads (the table comes from the setup
// tool). No transaction may be open on the connection.
bool Ensure(DbConnection &connection, QString *identity, QString *error);

// For the setup tool and the tests, inside the caller's transaction: gives a
// database that has none its identity; one that has an identity keeps it.
// SQLite: user_version becomes a random positive number; PostgreSQL: table
// DatabaseIdentity is created, when missing, with its one row (a random
// UUID).
bool Create(DbConnection &connection, QString *error);

} // namespace DatabaseIdentity
