/*
 * Runs one query and steps through its rows on whichever engine the connection offers. That is a
 * prepared SQLite statement, a PostgreSQL query read in single-row mode, or a QSqlQuery from
 * RunQuery when neither native handle is there. open sets up one of these paths, and next, the
 * column readers and close branch on which one is set, checking m_result first. While a PostgreSQL
 * answer is still arriving, the reader registers a hook with the connection. Before another
 * statement runs, the rest of the answer is then moved into m_taken and read on from there. Column
 * values come as UTF-8 views into the current row.
 */
#include "data/RowReader.h"

#include "data/StoredDay.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <libpq-fe.h>

namespace {
// Binds a value as the Qt driver would: numbers as numbers, days as
// yyyy-MM-dd text, everything else as text.
int bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Bool:
        // Bool binds as 0 or 1, and every listed integer type goes in as a 64-bit integer.
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QDate: {
        const QByteArray day = v.toDate().toString(Qt::ISODate).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because day is destroyed
        // when bind returns.
        return sqlite3_bind_text(stmt, index, day.constData(), int(day.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

// The statement with PostgreSQL's numbered placeholders ($1, $2, ...) in
// place of the '?' outside quoted texts and names.
QByteArray numberedPlaceholders(const QString &sql)
{
    // Doubled quotes inside a literal close and reopen it, so they keep working: in "a = ? AND b =
    // 'it''s ?'" only the first ? becomes $1.
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

constexpr unsigned kDateType = 1082; // PostgreSQL's type "date"

} // namespace

QByteArrayView TrimSpacesUtf8(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    // The answer is a view into text, so it must not outlive the bytes it trims.
    return text.sliced(begin, end - begin);
}

RowReader::~RowReader() { close(); }

bool RowReader::open(const ConnectionRef &connection, const QString &sql, const QVariantList &params,
                     QString *error)
{
    // Reopening releases the previous statement or answer first, so one reader holds at most one
    // query.
    close();
    if (!connection || !connection->isOpen()) {
        if (error)
            *error = connectionNotOpenMessage();
        return false;
    }
    if (sqlite3 *db = connection->sqliteHandle()) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            if (error)
                *error = describeSqliteError(db);
            sqlite3_finalize(stmt);
            return false;
        }
        for (int i = 0; i < params.size(); ++i)
            if (bind(stmt, i + 1, params[i]) != SQLITE_OK) {
                if (error)
                    *error = describeSqliteError(db);
                sqlite3_finalize(stmt);
                return false;
            }
        m_stmt = stmt;
    } else if (pg_conn *pg = connection->postgresHandle()) {
        // Values go as text; the server infers their types from the statement.
        std::vector<QByteArray> texts(size_t(params.size()));
        // A null parameter keeps its nullptr, which libpq sends as SQL NULL. texts owns the bytes
        // that values points to until the send returns.
        std::vector<const char *> values(size_t(params.size()), nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            if (v.isNull())
                continue;
            texts[size_t(i)] = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                              : v.toString().toUtf8();
            values[size_t(i)] = texts[size_t(i)].constData();
        }
        // The rows come one at a time as the server sends them; the first
        // result tells whether the statement runs, and its columns.
        if (!PQsendQueryParams(pg, numberedPlaceholders(sql).constData(), int(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0)) {
            if (error)
                *error = describePostgresError(nullptr, pg);
            return false;
        }
        // Single-row mode has to be switched on right after the send, before any result is taken.
        PQsetSingleRowMode(pg);
        m_pg = pg;
        m_arriving = true;
        PGresult *first = takePostgresResult();
        const ExecStatusType status = first ? PQresultStatus(first) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            if (error)
                *error = describePostgresError(first, pg);
            PQclear(first);
            // Drains the rest of the failed answer so the connection can run another statement.
            // m_connection is still unset here, so no hook is removed.
            endAnswer();
            m_pg = nullptr;
            return false;
        }
        m_result = first;
        m_row = -1;
        // A first result of TUPLES_OK means the query gave no rows, so the answer is already over
        // and no hook is needed.
        if (status == PGRES_TUPLES_OK) // no rows
            endAnswer();
        else {
            // The hook captures this, so it has to be removed before the reader is destroyed.
            // endAnswer does that, reached through close in the destructor.
            connection->setAnswerInFlight([this] { takeRestOfAnswer(); });
            m_inFlight = true;
        }
    } else {
        m_query = RunQuery(*connection, sql, params, error);
        if (!m_query)
            return false;
    }
    // Set only on success, so a failed open leaves the reader closed.
    m_connection = connection;
    return true;
}

// The next result of the answer: rows taken off earlier first, then the
// connection's; null at the end.
PGresult *RowReader::takePostgresResult()
{
    // Results buffered by takeRestOfAnswer come out first, which keeps the rows in their order.
    if (!m_taken.empty()) {
        PGresult *result = m_taken.front();
        m_taken.pop_front();
        return result;
    }
    if (!m_arriving)
        return nullptr;
    PGresult *result = PQgetResult(m_pg);
    if (!result)
        m_arriving = false;
    return result;
}

// Another statement is to run on the connection: the rest of the answer is
// taken off it and kept, to be read on as before.
void RowReader::takeRestOfAnswer()
{
    // Cleared so that endAnswer does not remove the hook again afterwards.
    m_inFlight = false;
    while (m_arriving) {
        if (PGresult *result = PQgetResult(m_pg))
            m_taken.push_back(result);
        else
            m_arriving = false;
    }
}

// The answer is over (its end, a failure, or the reader is closed): what is
// left of it is dropped, and the connection is free.
void RowReader::endAnswer()
{
    for (PGresult *result : m_taken)
        PQclear(result);
    m_taken.clear();
    while (m_arriving) {
        if (PGresult *result = PQgetResult(m_pg))
            PQclear(result);
        else
            m_arriving = false;
    }
    // The hook is removed only while it is still registered and the connection is known.
    if (m_inFlight && m_connection)
        m_connection->setAnswerInFlight(nullptr);
    m_inFlight = false;
}

bool RowReader::nextPostgres()
{
    // An m_row of -1 marks the row that open() took but next() has not yet returned. With zero
    // tuples the code falls through and, since the answer is over, answers false.
    if (m_row < 0 && PQntuples(m_result) > 0) { // the first row, taken by open()
        m_row = 0;
        return true;
    }
    PGresult *result = takePostgresResult();
    if (!result)
        return false;
    switch (PQresultStatus(result)) {
    case PGRES_SINGLE_TUPLE:
        // Only the current row's result is kept: the previous one is freed as the new one replaces
        // it.
        PQclear(m_result);
        m_result = result;
        m_row = 0;
        return true;
    case PGRES_TUPLES_OK: // the end of the rows
        break;
    default:
        // An error after some rows ends the reading, and the caller sees it through readError.
        m_readError = describePostgresError(result, m_pg);
        break;
    }
    PQclear(result);
    // m_result keeps the last row afterwards, so a further next() finds no result and answers
    // false again.
    endAnswer();
    return false;
}

bool RowReader::next()
{
    if (m_result)
        return nextPostgres();
    if (m_stmt) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // SQLITE_DONE ends the rows quietly; any other code is recorded as a read error.
        if (rc != SQLITE_DONE)
            m_readError = describeSqliteError(sqlite3_db_handle(m_stmt));
        return false;
    }
    if (!m_query)
        return false;
    if (!m_query->next()) {
        if (m_query->lastError().isValid())
            m_readError = m_connection->describe(m_query->lastError());
        return false;
    }
    // The row is copied out of the query, and the text cache is marked stale so that text()
    // converts each column again on first use.
    const int n = m_query->record().count();
    m_values.resize(n);
    for (int i = 0; i < n; ++i)
        m_values[i] = m_query->value(i);
    m_utf8.resize(size_t(n));
    m_converted.assign(size_t(n), false);
    return true;
}

QStringList RowReader::columnNames() const
{
    QStringList names;
    if (m_result) {
        for (int i = 0; i < PQnfields(m_result); ++i)
            names << QString::fromUtf8(PQfname(m_result, i));
    }
    if (m_stmt) {
        const int n = sqlite3_column_count(m_stmt);
        for (int i = 0; i < n; ++i)
            names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    } else if (m_query) {
        const QSqlRecord record = m_query->record();
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
    }
    return names;
}

bool RowReader::isDate(int column) const
{
    if (m_result)
        return PQftype(m_result, column) == kDateType && !isNull(column);
    // SQLite columns never report a day here; only the fallback reader can, when the driver gives
    // a QDate.
    return !m_stmt && column >= 0 && column < m_values.size() && m_values[column].typeId() == QMetaType::QDate;
}

bool RowReader::isNull(int column) const
{
    // A column outside the row counts as Null on PostgreSQL and on the fallback reader.
    if (m_result)
        return column < 0 || column >= PQnfields(m_result) || PQgetisnull(m_result, m_row, column);
    if (m_stmt)
        return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    return column < 0 || column >= m_values.size() || m_values[column].isNull();
}

QByteArrayView RowReader::text(int column) const
{
    if (m_result) {
        if (column < 0 || column >= PQnfields(m_result))
            return QByteArrayView();
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }
    if (m_stmt) {
        // SQL NULL gives a null pointer and so an empty view.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }
    if (column < 0 || column >= m_values.size())
        return QByteArrayView();
    // Converted once per column per row and cached, so repeated calls on one row return the same
    // bytes.
    if (!m_converted[size_t(column)]) {
        const QVariant &v = m_values[column];
        m_utf8[size_t(column)] = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                : v.toString().toUtf8();
        m_converted[size_t(column)] = true;
    }
    return m_utf8[size_t(column)];
}

qint64 RowReader::integer(int column, bool *ok) const
{
    if (m_result) {
        bool isNumber = false;
        // PostgreSQL hands every value over as text. "42" reads as 42 with ok true, while "4.2",
        // an empty text or Null give 0 with ok false.
        const qint64 n = isNull(column) ? 0 : QByteArray(text(column).toByteArray()).toLongLong(&isNumber);
        if (ok)
            *ok = isNumber;
        return n;
    }
    if (m_stmt) {
        // Only a value stored as an integer counts; a REAL or the text "42" gives 0 with ok false.
        const bool isInteger = sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
        if (ok)
            *ok = isInteger;
        return isInteger ? sqlite3_column_int64(m_stmt, column) : 0;
    }
    if (column < 0 || column >= m_values.size()) {
        if (ok)
            *ok = false;
        return 0;
    }
    return m_values[column].toLongLong(ok);
}

QDate RowReader::date(int column) const
{
    if (m_result) {
        // PostgreSQL writes a day before the year 1 as "0044-03-15 BC",
        // which is no day of the lists.
        const QByteArrayView day = isNull(column) ? QByteArrayView() : text(column);
        return day.endsWith(" BC") ? QDate() : ReadStoredDay(day);
    }
    if (m_stmt)
        return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT ? ReadStoredDay(text(column)) : QDate();
    if (column < 0 || column >= m_values.size())
        return QDate();
    return ReadStoredDay(m_values[column]);
}

void RowReader::close()
{
    if (m_pg) {
        // A reader closed before its last row waits for the rest, which the
        // connection must take before it runs anything else.
        endAnswer();
        m_pg = nullptr;
    }
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_query.reset();
    m_values.clear();
    // Released last, since endAnswer above still needs it to remove the hook.
    m_connection.reset();
}
