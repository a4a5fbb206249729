#include "data/DatabaseIdentity.h"

#include "data/Connection.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace DatabaseIdentity {
namespace {

// The identity as read, and on PostgreSQL whether table DatabaseIdentity is
// there (an empty table gives no identity).
struct Found
{
    QString identity;
    bool table = false;
};

bool readSqlite(DbConnection &connection, Found *found, QString *error)
{
    auto q = RunQuery(connection, QStringLiteral("PRAGMA user_version"), {}, error);
    if (!q)
        return false;
    if (!q->next()) {
        if (error)
            *error = connection.describe(q->lastError());
        return false;
    }
    const qint64 number = q->value(0).toLongLong();
    if (number != 0)
        found->identity = QStringLiteral("sqlite:") + QString::number(number);
    return true;
}

bool readPostgres(DbConnection &connection, Found *found, QString *error)
{
    // A statement naming a missing table would fail the caller's
    // transaction: the catalog tells first whether the table is there.
    {
        auto q = RunQuery(connection,
                          QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables "
                                         "WHERE schemaname = current_schema() "
                                         "AND lower(tablename) = 'databaseidentity'"),
                          {}, error);
        if (!q)
            return false;
        if (!q->next()) {
            if (error)
                *error = connection.describe(q->lastError());
            return false;
        }
        found->table = q->value(0).toInt() > 0;
    }
    if (!found->table)
        return true;
    auto q = RunQuery(connection, QStringLiteral("SELECT Token FROM DatabaseIdentity WHERE OneRow = 1"), {}, error);
    if (!q)
        return false;
    if (q->next()) {
        found->identity = QStringLiteral("postgresql:") + q->value(0).toString();
    } else if (q->lastError().isValid()) {
        if (error)
            *error = connection.describe(q->lastError());
        return false;
    }
    return true;
}

bool read(DbConnection &connection, Found *found, QString *error)
{
    *found = Found();
    if (!connection.isOpen()) {
        if (error)
            *error = connectionNotOpenMessage();
        return false;
    }
    return connection.isPostgres() ? readPostgres(connection, found, error) : readSqlite(connection, found, error);
}

// Gives a SQLite database a new identity, inside the caller's transaction.
bool setSqlite(DbConnection &connection, QString *identity, QString *error)
{
    // A positive 32-bit number, never 0 (which stands for none).
    const quint32 number = 1 + QRandomGenerator::system()->bounded(quint32(0x7fffffff));
    // PRAGMA takes no bound values. The statement is built from nothing but
    // this number, which the program has just drawn itself.
    if (!connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(number), {}, error))
        return false;
    if (identity)
        *identity = QStringLiteral("sqlite:") + QString::number(number);
    return true;
}

// Gives a PostgreSQL database its table, when missing, and the table its one
// row, inside the caller's transaction.
bool setPostgres(DbConnection &connection, bool tableExists, QString *error)
{
    if (!tableExists
        && !connection.execute(QStringLiteral("CREATE TABLE DatabaseIdentity (OneRow INTEGER NOT NULL PRIMARY KEY "
                                              "CHECK (OneRow = 1), Token VARCHAR(36) NOT NULL)"),
                               {}, error))
        return false;
    return connection.execute(QStringLiteral("INSERT INTO DatabaseIdentity (OneRow, Token) VALUES (?, ?)"),
                              {1, QUuid::createUuid().toString(QUuid::WithoutBraces)}, error);
}

} // namespace

bool Read(DbConnection &connection, QString *identity, QString *error)
{
    Found found;
    const bool ok = read(connection, &found, error);
    *identity = found.identity;
    return ok;
}

bool Ensure(DbConnection &connection, QString *identity, QString *error)
{
    if (!Read(connection, identity, error))
        return false;
    if (!identity->isEmpty() || connection.isPostgres())
        return true;
    // BEGIN IMMEDIATE takes the write lock before the second read: of two
    // processes that both found none, the second finds the first one's.
    if (!connection.beginTrans(error))
        return false;
    if (!Read(connection, identity, error) || (identity->isEmpty() && !setSqlite(connection, identity, error))
        || !connection.commitTrans(error)) {
        connection.rollbackTrans();
        identity->clear();
        return false;
    }
    return true;
}

bool Create(DbConnection &connection, QString *error)
{
    Found found;
    if (!read(connection, &found, error))
        return false;
    if (!found.identity.isEmpty())
        return true;
    return connection.isPostgres() ? setPostgres(connection, found.table, error)
                                   : setSqlite(connection, nullptr, error);
}

} // namespace DatabaseIdentity
