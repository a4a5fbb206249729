#pragma once
#include "data/DbSettings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

// One open database connection. It lives as long as somebody holds a
// reference: gConnection, or a result set opened on it. When the last
// reference goes, a transaction still open is rolled back and the connection
// is closed.
class DbConnection
{
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // What open() expects to find: any database (the setup tool, which makes
    // the tables), or the program's own tables. A database without them is
    // not the program's database: open() then fails before it changes
    // anything (on SQLite before it turns on WAL).
    enum class Expect { AnyDatabase, ProgramTables };

    // Opens the connection. On failure sets *error and *authFailed (the server
    // refused the user name or password).
    bool open(const DbSettings &settings, QString *error, bool *authFailed = nullptr,
              Expect expect = Expect::AnyDatabase);
    bool isOpen() const;
    bool isPostgres() const { return m_postgres; }
    // The Qt connection, for a statement of its own: an answer still
    // arriving on it is first taken whole (see setAnswerInFlight).
    QSqlDatabase database() const;
    // The SQLite connection itself, for reading and writing long lists
    // without an object per value; null on other databases.
    struct sqlite3 *sqliteHandle() const;
    // The same for PostgreSQL; null on other databases.
    struct pg_conn *postgresHandle() const;
    QString connectionName() const { return m_name; }
    // A PostgreSQL connection runs one statement at a time, and a reader
    // that takes an answer row by row keeps it busy until its last row. The
    // reader names here what takes the rest of its answer; database() and
    // postgresHandle() run that first, so that another statement, or a
    // second reader, can run in between. An empty function: no answer in
    // flight.
    void setAnswerInFlight(std::function<void()> takeRest) const { m_takeRest = std::move(takeRest); }

    // Runs a statement with bound values (insert, update, delete).
    bool execute(const QString &sql, const QVariantList &params, QString *error,
                 int *rowsAffected = nullptr);

    bool beginTrans(QString *error);
    // Begins a save into table: the transaction (which on SQLite takes the
    // write lock at once) and, on PostgreSQL, the table's transaction-scoped
    // lock, so that saves into one table from several workstations run one
    // after the other through their duplicate check and new key.
    bool beginSave(const QString &table, QString *error);
    bool commitTrans(QString *error);
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }
    // Whether the last statement that failed here (execute, commit) was
    // refused by a unique key: another row holds the same name or key.
    bool lastFailureWasDuplicate() const { return m_lastFailureDuplicate; }
    // Whether the last statement that failed here gave up waiting for a lock
    // that another connection holds (another workstation's save).
    bool lastFailureWasLockWait() const { return m_lastFailureLockWait; }

    // The message for a failure of this connection's statement: as
    // describeError, and the lost connection's message once the server has
    // ended the session. The statement and its values, when given, let the
    // message name the field of a text that is too long.
    QString describe(const class QSqlError &error, const QString &statement = QString(),
                     const QVariantList &values = QVariantList()) const;

private:
    bool connectionLost() const;

    QString m_name;
    bool m_postgres = false;
    mutable std::function<void()> m_takeRest; // see setAnswerInFlight
    bool m_inTransaction = false;
    bool m_lastFailureDuplicate = false;
    bool m_lastFailureLockWait = false;
};

using ConnectionRef = std::shared_ptr<DbConnection>;

// A read-only result set. It keeps its connection alive until it is closed.
class RecordSet
{
public:
    RecordSet() = default;
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;
    RecordSet(RecordSet &&) noexcept = default;
    RecordSet &operator=(RecordSet &&) noexcept = default;

    bool open(const ConnectionRef &connection, const QString &sql, const QVariantList &params,
              QString *error);
    bool isOpen() const { return m_query != nullptr; }
    // Moves to the next row; false at the end, or when reading failed
    // (readError() then tells why).
    bool next();
    QString readError() const { return m_readError; }
    QVariant value(int column) const;
    QVariant value(const QString &column) const; // by name, any letter case
    int columnCount() const;
    bool hasColumn(const QString &column) const;
    void close();

private:
    ConnectionRef m_connection; // declared first, so the query goes before it
    std::unique_ptr<QSqlQuery> m_query;
    QString m_readError;
};

// The program's one connection handle.
extern ConnectionRef gConnection;

// Replaces gConnection with a newly opened connection; false after its own message.
bool OpenConnection();
// Drops gConnection's reference; result sets still open keep the connection.
void CloseConnection();

// The settings each SQLite connection gets once it is open (page cache,
// memory mapping), as statements.
QStringList sqliteSessionPragmas();

// Prepares sql on connection as a forward-only query, binds params in order
// and runs it; nullptr with *error when any step fails.
std::unique_ptr<QSqlQuery> RunQuery(const DbConnection &connection, const QString &sql, const QVariantList &params,
                                    QString *error);

// The command time-out: how long a statement may run, and how long a save
// waits for another workstation's lock, before it gives up. 100 seconds; a
// test makes it short. PostgreSQL gives up waiting for a lock a little
// earlier (95 %), so that the wait, not the statement, is reported, and ends
// a session left idle inside a transaction after 30 % of it (a frozen
// workstation), which frees its locks while the others still wait.
namespace CommandTimeout {
int milliseconds();
void setMilliseconds(int milliseconds); // 0 restores 100 seconds
// How long PostgreSQL lets a session idle inside a transaction: 30 % of
// the command time-out.
int idleLimitMilliseconds();
} // namespace CommandTimeout

// A failure as the database reported it: its message, its code (SQLite's
// extended result code as a number, PostgreSQL's SQLSTATE), whether the
// connection to the server is gone, and, when known, the statement that
// failed with the values bound to it (never shown: they tell which field a
// text too long was meant for).
struct DatabaseError
{
    QString text;
    QString code;
    bool connectionLost = false;
    QString statement = QString();
    QVariantList values = QVariantList();
};

// The one describer of database errors: the text a message box shows for a
// failed statement. It keeps the database's reason and drops what quotes the
// statement or the values (PostgreSQL's prefixes and its lines after the
// first, "at or near ...", SQLite's near "...", a failed check's
// expression); a save that gave up waiting for another workstation, a
// lost connection and a text longer than its column takes get plain words
// of their own, the last naming the field where the statement tells it.
QString describeError(const DatabaseError &error);
QString describeError(const class QSqlError &error);
// The same for a failure reported by the SQLite or PostgreSQL library itself
// (result may be null: the connection's own message then counts).
QString describeSqliteError(struct sqlite3 *db);
QString describePostgresError(const struct pg_result *result, struct pg_conn *connection);

// The texts the describer gives for a lock wait that gave up and for a
// connection that is gone (or was never opened).
QString lockWaitMessage();
QString connectionNotOpenMessage();

// Whether the database refused a row because of a unique key.
bool isUniqueViolation(const class QSqlError &error);
// Whether a statement gave up waiting for another connection's lock.
bool isLockWait(const class QSqlError &error);

// Text comparison that ignores letter case for all of Unicode: the matching
// operator for a "contains" search on this connection, used as
// "casefold(column) " + likeOperator() with casefold(?) bound after it.
QString likeOperator(const DbConnection &connection);
