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
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QDate: {
        const QByteArray day = v.toDate().toString(Qt::ISODate).toUtf8();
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
    return text.sliced(begin, end - begin);
}

RowReader::~RowReader() { close(); }

bool RowReader::open(const ConnectionRef &connection, const QString &sql, const QVariantList &params,
                     QString *error)
{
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
        std::vector<const char *> values(size_t(params.size()), nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            if (v.isNull())
                continue;
            texts[size_t(i)] = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                              : v.toString().toUtf8();
            values[size_t(i)] = texts[size_t(i)].constData();
        }
        PGresult *result = PQexecParams(pg, numberedPlaceholders(sql).constData(), int(params.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            if (error)
                *error = describePostgresError(result, pg);
            PQclear(result);
            return false;
        }
        m_result = result;
        m_row = -1;
    } else {
        m_query = RunQuery(*connection, sql, params, error);
        if (!m_query)
            return false;
    }
    m_connection = connection;
    return true;
}

bool RowReader::next()
{
    if (m_result)
        return ++m_row < PQntuples(m_result);
    if (m_stmt) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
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
    return !m_stmt && column >= 0 && column < m_values.size() && m_values[column].typeId() == QMetaType::QDate;
}

bool RowReader::isNull(int column) const
{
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
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
    }
    if (column < 0 || column >= m_values.size())
        return QByteArrayView();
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
        const qint64 n = isNull(column) ? 0 : QByteArray(text(column).toByteArray()).toLongLong(&isNumber);
        if (ok)
            *ok = isNumber;
        return n;
    }
    if (m_stmt) {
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
    if (m_result)
        return isNull(column) ? QDate() : ReadStoredDay(text(column));
    if (m_stmt)
        return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT ? ReadStoredDay(text(column)) : QDate();
    if (column < 0 || column >= m_values.size())
        return QDate();
    return ReadStoredDay(m_values[column]);
}

void RowReader::close()
{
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
    m_connection.reset();
}
