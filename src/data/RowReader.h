#pragma once
#include "data/Connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <deque>
#include <sqlite3.h>
#include <vector>

// Reads the rows of a statement forward only and hands out each value as
// UTF-8 text, so that a list of a million rows is filled without an object
// per value. On SQLite it steps the statement itself, on PostgreSQL it takes
// the answer row by row as the server sends it, in the database's own text
// form, so that the whole answer is never held at once; on other databases
// it reads through Qt. Like a RecordSet it keeps its connection alive until
// it is closed.
class RowReader
{
public:
    RowReader() = default;
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    bool open(const ConnectionRef &connection, const QString &sql, const QVariantList &params, QString *error);
    // Moves to the next row; false at the end, or when reading failed
    // (readError() then tells why).
    bool next();
    QString readError() const { return m_readError; }
    // The names of the statement's columns.
    QStringList columnNames() const;
    bool isNull(int column) const;
    // Whether the value is a day of the database's own date type (never on
    // SQLite, which keeps days as text).
    bool isDate(int column) const;
    // The value as UTF-8 text, valid until the next row.
    QByteArrayView text(int column) const;
    // The value as a whole number; *ok false when it is none.
    qint64 integer(int column, bool *ok) const;
    // A stored day (text on SQLite, read by ReadStoredDay; a date elsewhere);
    // invalid when it is none.
    QDate date(int column) const;
    void close();

private:
    bool nextPostgres();
    struct pg_result *takePostgresResult();
    void takeRestOfAnswer();
    void endAnswer();

    ConnectionRef m_connection; // declared first, so the statements go before it
    sqlite3_stmt *m_stmt = nullptr;
    // PostgreSQL: the answer's current row (or, before the first and after
    // an empty answer, its description), while the connection may still be
    // sending the rest.
    struct pg_result *m_result = nullptr;
    int m_row = -1;
    struct pg_conn *m_pg = nullptr;
    bool m_arriving = false;                 // the rest still comes from the connection
    bool m_inFlight = false;                 // the connection knows to take the rest first
    std::deque<struct pg_result *> m_taken;  // rows taken off the connection for another statement
    std::unique_ptr<QSqlQuery> m_query;
    QVariantList m_values;                // the current row, when read through Qt
    mutable std::vector<QByteArray> m_utf8; // its values as text, made when asked for
    mutable std::vector<bool> m_converted;
    QString m_readError;
};

// The text without leading and trailing spaces (only spaces, as TrimSpaces).
QByteArrayView TrimSpacesUtf8(QByteArrayView text);
