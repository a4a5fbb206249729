#include "data/Connection.h"

#include "data/SqliteFunctions.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

ConnectionRef gConnection;

namespace {
QAtomicInteger<quint64> g_counter;

bool isAuthFailure(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("28P01") || code == QLatin1String("28000"))
        return true;
    const QString text = error.text();
    return text.contains(QLatin1String("password authentication failed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("no password supplied"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("authentication failed"), Qt::CaseInsensitive);
}
} // namespace

namespace CommandTimeout {
namespace {
constexpr int kDefault = 100000;
int g_milliseconds = kDefault;
} // namespace

int milliseconds() { return g_milliseconds; }
void setMilliseconds(int milliseconds) { g_milliseconds = milliseconds > 0 ? milliseconds : kDefault; }
int idleLimitMilliseconds() { return int(qint64(g_milliseconds) * 30 / 100); }
} // namespace CommandTimeout

QString lockWaitMessage() { return QStringLiteral("Another user is saving at the moment. Please try again."); }

QString connectionNotOpenMessage() { return QStringLiteral("The connection is not open."); }

namespace {
// SQLite's result codes are numbers (the extended ones carry the primary
// code in their low byte); PostgreSQL's SQLSTATE has five characters.
bool isSqliteCode(const QString &code, int primary)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() != 5 && (n & 0xff) == primary;
}

bool isLockWaitCode(const QString &code)
{
    // PostgreSQL's lock_not_available (lock_timeout); SQLITE_BUSY.
    return code == QLatin1String("55P03") || isSqliteCode(code, 5);
}

bool isConnectionGone(const DatabaseError &error)
{
    if (error.connectionLost)
        return true;
    // PostgreSQL: connection exceptions; the server ended the session (an
    // administrator, a crash, a session idle inside a transaction or idle
    // for too long).
    const QString &code = error.code;
    if (code.size() == 5
        && (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02")
            || code == QLatin1String("57P03") || code == QLatin1String("25P03") || code == QLatin1String("57P05")))
        return true;
    // libpq's own messages for a connection that went away carry no code.
    for (const char *gone : {"server closed the connection unexpectedly", "no connection to the server",
                             "connection to server was lost", "could not send data to server",
                             "could not receive data from server", "terminating connection due to"}) {
        if (error.text.contains(QLatin1String(gone), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The items of a comma-separated list: commas inside parentheses, quoted
// names or texts stay with their item.
QStringList splitList(const QString &list)
{
    QStringList items;
    QString item;
    int depth = 0;
    QChar quote;
    for (const QChar c : list) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << item.trimmed();
            item.clear();
            continue;
        }
        item += c;
    }
    items << item.trimmed();
    return items;
}

// The placeholders of a piece of a statement, outside quoted names and texts.
int placeholderCount(const QString &text)
{
    int count = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            ++count;
        }
    }
    return count;
}

// The column that each placeholder of a statement writes, in the order the
// values are bound, for "INSERT INTO t (a, b) VALUES (?, ?)" and
// "UPDATE t SET a = ?, b = ? WHERE ...". A placeholder that is not a
// column's whole value (a condition, part of an expression) writes no
// column: an empty name. Other statements write none.
QStringList boundColumns(const QString &statement)
{
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(?:\"[^\"]*\"|[^\\s(]+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression update(
        QStringLiteral("^\\s*UPDATE\\s+(?:\"[^\"]*\"|\\S+)\\s+SET\\s+(.*?)(?:\\s+WHERE\\s.*)?;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList columns;
    auto add = [&columns](QString column, const QString &value) {
        if (value == QLatin1String("?")) {
            column.remove(QLatin1Char('"'));
            columns << column;
            return;
        }
        for (int i = placeholderCount(value); i > 0; --i)
            columns << QString();
    };
    if (const QRegularExpressionMatch m = insert.match(statement); m.hasMatch()) {
        const QStringList names = splitList(m.captured(1));
        const QStringList values = splitList(m.captured(2));
        for (int i = 0; i < values.size(); ++i)
            add(i < names.size() ? names[i] : QString(), values[i]);
    } else if (const QRegularExpressionMatch m = update.match(statement); m.hasMatch()) {
        for (const QString &assignment : splitList(m.captured(1))) {
            const int equals = int(assignment.indexOf(QLatin1Char('=')));
            if (equals > 0)
                add(assignment.left(equals).trimmed(), assignment.mid(equals + 1).trimmed());
            else
                add(QString(), assignment);
        }
    }
    return columns;
}

// A column's name as words: "FilePath" is "File Path", "Title1" "Title 1".
QString fieldWords(const QString &column)
{
    QString words;
    for (int i = 0; i < column.size(); ++i) {
        const QChar c = column.at(i);
        if (i > 0) {
            const QChar before = column.at(i - 1);
            if ((c.isUpper() && before.isLower()) || (c.isDigit() && before.isLetter())
                || (c.isLetter() && before.isDigit()))
                words += QLatin1Char(' ');
        }
        words += c == QLatin1Char('_') ? QLatin1Char(' ') : c;
    }
    return words.simplified();
}

// The characters a column of limited size counts: a character outside the
// BMP is one; trailing spaces beyond the size are dropped, not refused.
qsizetype storedLength(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    qsizetype count = end;
    for (qsizetype i = 0; i < end; ++i)
        if (text.at(i).isLowSurrogate())
            --count;
    return count;
}

// PostgreSQL refused a text longer than its column's size (a database made
// with a smaller size than the program's windows take). The server names
// the size ("character varying(250)", in any language) but not the column:
// the field is the statement's one column whose value is longer than that.
QString tooLongMessage(const DatabaseError &error, const QString &reason)
{
    static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)\\s*$"));
    const QRegularExpressionMatch m = size.match(reason);
    if (!m.hasMatch())
        return QStringLiteral("A text is too long for the database.");
    const qsizetype limit = m.captured(1).toLongLong();
    const QStringList columns = boundColumns(error.statement);
    QStringList tooLong;
    for (int i = 0; i < columns.size() && i < error.values.size(); ++i) {
        const QVariant &value = error.values.at(i);
        if (!columns.at(i).isEmpty() && value.typeId() == QMetaType::QString
            && storedLength(value.toString()) > limit && !tooLong.contains(columns.at(i), Qt::CaseInsensitive))
            tooLong << columns.at(i);
    }
    const QString field = tooLong.size() == 1 ? fieldWords(tooLong.first()) : QStringLiteral("A text");
    return QStringLiteral("%1 is too long for the database (at most %2 characters).").arg(field).arg(limit);
}
} // namespace

QString describeError(const DatabaseError &error)
{
    if (isConnectionGone(error))
        return connectionNotOpenMessage();
    if (isLockWaitCode(error.code))
        return lockWaitMessage();
    // Only the first line of the database's own text: the lines after it
    // (PostgreSQL's DETAIL and LINE) repeat the statement and the values of
    // the row.
    QString text = error.text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const QLatin1String severity : {QLatin1String("ERROR:"), QLatin1String("FATAL:"), QLatin1String("PANIC:")}) {
        if (text.startsWith(severity))
            text = text.mid(severity.size()).trimmed();
    }
    // A server set up in another language writes its severity in that
    // language ("FEHLER:  ", "ERREUR:  "): one word, a colon, two spaces.
    static const QRegularExpression localSeverity(QStringLiteral("^[^\\s:]+:  "));
    text.remove(localSeverity);
    // PostgreSQL's syntax error quotes the statement from the point it failed.
    const int atOrNear = text.indexOf(QLatin1String(" at or near "));
    if (atOrNear > 0)
        text.truncate(atOrNear);
    // SQLite's: near "<statement text>": syntax error, and an unrecognized
    // token quotes it as well.
    if (text.startsWith(QLatin1String("near \""))) {
        const int end = text.lastIndexOf(QLatin1String("\": "));
        text = end > 0 ? text.mid(end + 3).trimmed() : QString();
    }
    // SQLite names the statement text after these reasons: a failed check
    // its expression, an unrecognized token the text itself.
    for (const QLatin1String reason :
         {QLatin1String("CHECK constraint failed"), QLatin1String("unrecognized token")}) {
        if (text.startsWith(reason))
            text.truncate(reason.size());
    }
    // PostgreSQL's string_data_right_truncation.
    if (error.code == QLatin1String("22001"))
        return tooLongMessage(error, text);
    // PostgreSQL's data exceptions quote the value after a colon, or name it
    // as value "...".
    if (error.code.size() == 5 && error.code.startsWith(QLatin1String("22"))) {
        const int colon = text.indexOf(QLatin1String(": "));
        if (colon > 0)
            text.truncate(colon);
        static const QRegularExpression quotedValue(QStringLiteral("\\bvalue \"[^\"]*\" "));
        text.replace(quotedValue, QStringLiteral("value "));
    }
    if (text.isEmpty())
        text = QStringLiteral("Unknown database error.");
    return text;
}

QString describeError(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
    return describeError(DatabaseError{text, error.nativeErrorCode(), false});
}

QString describeSqliteError(sqlite3 *db)
{
    if (!db)
        return connectionNotOpenMessage();
    return describeError(
        DatabaseError{QString::fromUtf8(sqlite3_errmsg(db)), QString::number(sqlite3_extended_errcode(db)), false});
}

QString describePostgresError(const PGresult *result, pg_conn *connection)
{
    DatabaseError error;
    error.connectionLost = !connection || PQstatus(connection) == CONNECTION_BAD;
    if (result) {
        error.text = QString::fromUtf8(PQresultErrorMessage(result));
        error.code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    }
    if (error.text.trimmed().isEmpty() && connection)
        error.text = QString::fromUtf8(PQerrorMessage(connection));
    return describeError(error);
}

bool isUniqueViolation(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    // PostgreSQL's unique_violation; SQLite's SQLITE_CONSTRAINT_UNIQUE and
    // SQLITE_CONSTRAINT_PRIMARYKEY.
    return code == QLatin1String("23505") || code == QLatin1String("2067") || code == QLatin1String("1555");
}

bool isLockWait(const QSqlError &error) { return isLockWaitCode(error.nativeErrorCode()); }

DbConnection::DbConnection()
    : m_name(QStringLiteral("tavelin-%1").arg(++g_counter))
{
}

DbConnection::~DbConnection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                if (m_inTransaction) {
                    QSqlQuery q(db);
                    q.exec(QStringLiteral("ROLLBACK"));
                }
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

namespace {
// The program's twelve tables, by their names in lower case.
const char kProgramTables[] = "('documenttype', 'documentcategory', 'documentsubcategory', "
                              "'documentchildcategory', 'file', 'tavelin', 'fieldcaptions', 'logins', "
                              "'references', 'contacts', 'personal', 'printsearchresult')";
constexpr int kProgramTableCount = 12;
} // namespace

bool DbConnection::open(const DbSettings &s, QString *error, bool *authFailed, Expect expect)
{
    if (authFailed)
        *authFailed = false;
    m_postgres = s.isPostgres();
    QSqlDatabase db = QSqlDatabase::addDatabase(s.driver, m_name);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("Database driver %1 is not available.").arg(s.driver);
        return false;
    }
    if (m_postgres) {
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.name);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    } else {
        // Read-write without creating: a missing file is an error, not a new database.
        QUrl url = QUrl::fromLocalFile(s.file);
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(CommandTimeout::milliseconds()));
    }
    if (!db.open()) {
        if (authFailed)
            *authFailed = m_postgres && isAuthFailure(db.lastError());
        if (error)
            *error = describeError(db.lastError());
        return false;
    }
    // A connection that cannot be made ready is not left open.
    auto fail = [&db, error](const QString &text) {
        if (error)
            *error = text;
        db.close();
        return false;
    };
    const QString notOurs = QStringLiteral("The database does not hold Tavelin's tables.");
    QSqlQuery q(db);
    if (m_postgres) {
        // The time-outs of the session and the count of the program's
        // tables, in one round trip: the command time-out for every
        // statement, a lock wait that gives up a little earlier, and the end
        // of a session left idle inside a transaction.
        pg_conn *pg = postgresHandle();
        if (!pg)
            return fail(QStringLiteral("The PostgreSQL connection cannot be reached."));
        const int timeout = CommandTimeout::milliseconds();
        const QByteArray values[3] = {QByteArray::number(timeout), QByteArray::number(qint64(timeout) * 95 / 100),
                                      QByteArray::number(CommandTimeout::idleLimitMilliseconds())};
        const char *params[3] = {values[0].constData(), values[1].constData(), values[2].constData()};
        const QByteArray sql = QByteArrayLiteral("SELECT set_config('statement_timeout', $1, false), "
                                                 "set_config('lock_timeout', $2, false), "
                                                 "set_config('idle_in_transaction_session_timeout', $3, false), "
                                                 "(SELECT count(DISTINCT lower(tablename)) FROM pg_catalog.pg_tables "
                                                 "WHERE schemaname = current_schema() AND lower(tablename) IN ")
            + QByteArray(kProgramTables) + QByteArrayLiteral(")");
        PGresult *result = PQexecParams(pg, sql.constData(), 3, nullptr, params, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
        const QString failure = ok ? QString() : describePostgresError(result, pg);
        const int tables = ok ? QByteArray(PQgetvalue(result, 0, 3)).toInt() : 0;
        PQclear(result);
        if (!ok)
            return fail(failure);
        if (expect == Expect::ProgramTables && tables != kProgramTableCount)
            return fail(notOurs);
    } else {
        // Read only, before anything writes: a file that is not a database
        // fails here, and one without the tables is left as it was.
        if (expect == Expect::ProgramTables) {
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN ")
                        + QLatin1String(kProgramTables))
                || !q.next())
                return fail(describeError(q.lastError()));
            if (q.value(0).toInt() != kProgramTableCount)
                return fail(notOurs);
            q.finish();
        }
        QString ferr;
        if (!registerSqliteFunctions(db, &ferr))
            return fail(ferr);
        // Checks that the file really is a database; also turns on WAL.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return fail(describeError(q.lastError()));
        for (const QString &pragma : sqliteSessionPragmas())
            q.exec(pragma);
    }
    return true;
}

QStringList sqliteSessionPragmas()
{
    return {
        // Reading straight from the mapped file is quicker than copying
        // pages through the page cache, but every mapped page that a list
        // walks counts against the program's memory: the first 96 MiB of the
        // file are mapped (all of an index of a few hundred thousand
        // records), the rest goes through SQLite's page cache.
        QStringLiteral("PRAGMA mmap_size=100663296"),
        QStringLiteral("PRAGMA cache_size=-2000"),
    };
}

bool DbConnection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

sqlite3 *DbConnection::sqliteHandle() const
{
    if (m_postgres || !isOpen())
        return nullptr;
    const QVariant handle = database().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.data());
    return nullptr;
}

pg_conn *DbConnection::postgresHandle() const
{
    if (!m_postgres || !isOpen())
        return nullptr;
    const QVariant handle = database().driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        return *static_cast<pg_conn *const *>(handle.data());
    return nullptr;
}

QSqlDatabase DbConnection::database() const
{
    if (m_takeRest) {
        const auto takeRest = std::move(m_takeRest);
        m_takeRest = nullptr;
        takeRest();
    }
    return QSqlDatabase::database(m_name, false);
}

bool DbConnection::execute(const QString &sql, const QVariantList &params, QString *error,
                           int *rowsAffected)
{
    m_lastFailureDuplicate = false;
    m_lastFailureLockWait = false;
    if (!isOpen()) {
        if (error)
            *error = connectionNotOpenMessage();
        return false;
    }
    QSqlQuery q(database());
    auto failed = [&] {
        m_lastFailureDuplicate = isUniqueViolation(q.lastError());
        m_lastFailureLockWait = isLockWait(q.lastError());
        if (error)
            *error = describe(q.lastError(), sql, params);
        return false;
    };
    // Statements without values run directly: PostgreSQL cannot prepare
    // BEGIN, COMMIT or the definitions of the setup.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            return failed();
        if (rowsAffected)
            *rowsAffected = q.numRowsAffected();
        return true;
    }
    if (!q.prepare(sql))
        return failed();
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        return failed();
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

namespace {
// A fixed lock key per table name (FNV-1a over the lower-case name), the
// same in every process.
int saveLockKey(const QString &table)
{
    quint32 hash = 2166136261u;
    for (const QChar c : table.toLower()) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}
// The first half of the two-part advisory lock key: this program's saves.
constexpr int kSaveLockSpace = 0x54617665; // "Tave"
} // namespace

bool DbConnection::connectionLost() const
{
    pg_conn *pg = postgresHandle();
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

QString DbConnection::describe(const QSqlError &error, const QString &statement, const QVariantList &values) const
{
    const QString text = error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText();
    return describeError(DatabaseError{text, error.nativeErrorCode(), connectionLost(), statement, values});
}

bool DbConnection::beginSave(const QString &table, QString *error)
{
    if (!beginTrans(error))
        return false;
    if (m_postgres
        && !execute(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {kSaveLockSpace, saveLockKey(table)},
                    error)) {
        rollbackTrans();
        return false;
    }
    return true;
}

bool DbConnection::beginTrans(QString *error)
{
    // On SQLite a save takes the write lock at once, so that the duplicate
    // check and the new key cannot race with another writer.
    const QString sql = m_postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    if (!execute(sql, {}, error))
        return false;
    m_inTransaction = true;
    return true;
}

bool DbConnection::commitTrans(QString *error)
{
    if (!execute(QStringLiteral("COMMIT"), {}, error))
        return false;
    m_inTransaction = false;
    return true;
}

void DbConnection::rollbackTrans()
{
    if (m_inTransaction && isOpen()) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_inTransaction = false;
}

std::unique_ptr<QSqlQuery> RunQuery(const DbConnection &connection, const QString &sql, const QVariantList &params,
                                    QString *error)
{
    auto q = std::make_unique<QSqlQuery>(connection.database());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        if (error)
            *error = connection.describe(q->lastError(), sql, params);
        return nullptr;
    }
    for (const QVariant &p : params)
        q->addBindValue(p);
    if (!q->exec()) {
        if (error)
            *error = connection.describe(q->lastError(), sql, params);
        return nullptr;
    }
    return q;
}

RecordSet::~RecordSet() { close(); }

bool RecordSet::open(const ConnectionRef &connection, const QString &sql, const QVariantList &params,
                     QString *error)
{
    close();
    if (!connection || !connection->isOpen()) {
        if (error)
            *error = connectionNotOpenMessage();
        return false;
    }
    auto q = RunQuery(*connection, sql, params, error);
    if (!q)
        return false;
    m_connection = connection;
    m_query = std::move(q);
    return true;
}

bool RecordSet::next()
{
    if (!m_query)
        return false;
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        m_readError = m_connection->describe(m_query->lastError());
    return false;
}

QVariant RecordSet::value(int column) const
{
    return m_query ? m_query->value(column) : QVariant();
}

QVariant RecordSet::value(const QString &column) const
{
    if (!m_query)
        return QVariant();
    const int i = m_query->record().indexOf(column);
    return i < 0 ? QVariant() : m_query->value(i);
}

bool RecordSet::hasColumn(const QString &column) const
{
    return m_query && m_query->record().indexOf(column) >= 0;
}

int RecordSet::columnCount() const { return m_query ? m_query->record().count() : 0; }

void RecordSet::close()
{
    m_readError.clear();
    m_query.reset();
    m_connection.reset();
}

bool OpenConnection()
{
    // gConnection goes with the application, before Qt's database drivers:
    // a connection left for static destruction would outlive them.
    static const bool postRoutine = [] {
        qAddPostRoutine(CloseConnection);
        return true;
    }();
    Q_UNUSED(postRoutine);
    WaitCursor wait;
    gConnection.reset();
    auto connection = std::make_shared<DbConnection>();
    gConnection = connection;
    QString error;
    bool authFailed = false;
    if (connection->open(DbSettings::load(), &error, &authFailed, DbConnection::Expect::ProgramTables)) {
        wait.restore();
        return true;
    }
    wait.restore();
    if (authFailed)
        Msg::exclamation(QStringLiteral("Incorrect User Name or Password."));
    else
        Msg::exclamation(QStringLiteral("Database not found !\nPlease check your Database settings."));
    return false;
}

void CloseConnection() { gConnection.reset(); }

QString likeOperator(const DbConnection &connection)
{
    // The '%' and '_' typed by the user stay wildcards; nothing else escapes.
    return connection.isPostgres() ? QStringLiteral(" LIKE casefold(?) ESCAPE ''")
                                   : QStringLiteral(" LIKE casefold(?)");
}
