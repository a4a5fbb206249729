/*
 * Adds a casefold() SQL function to the SQLite connection behind a QSqlDatabase, read straight
 * from its driver handle. The function gives NULL for a NULL argument. Pure ASCII text has only A
 * to Z lowered, byte by byte, without leaving UTF-8. Any other text is lowered through QString,
 * and final sigma is then mapped to plain sigma.
 */
#include "data/SqliteFunctions.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace {
void casefoldFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL argument gives NULL, as the STRICT PostgreSQL function does.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int len = sqlite3_value_bytes(argv[0]);
    // Plain ASCII is the common case: fold it without leaving UTF-8.
    bool ascii = true;
    for (int i = 0; i < len; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // One byte more for the ending zero; sqlite3_free, passed as the destructor, releases the
        // buffer once SQLite is done with it.
        char *out = static_cast<char *>(sqlite3_malloc(len + 1));
        if (!out) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        for (int i = 0; i < len; ++i) {
            const char c = text[i];
            // Only A to Z change, for example 'A' (65) becomes 'a' (97), so the result keeps its
            // length len.
            out[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        }
        out[len] = 0;
        sqlite3_result_text(ctx, out, len, sqlite3_free);
        return;
    }
    // Lower case as ICU's root locale gives it, except that ICU writes a
    // word-final capital sigma as the final form: both forms fold to the
    // plain one, on PostgreSQL too.
    QString lower = QString::fromUtf8(text, len).toLower();
    lower.replace(QChar(0x03C2), QChar(0x03C3));
    const QByteArray folded = lower.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since folded is freed when the function
    // returns.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}
} // namespace

bool registerSqliteFunctions(QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.driver()->handle();
    sqlite3 *sql = nullptr;
    // The handle is used only when its type name is "sqlite3*"; another driver's connection is
    // refused with the error below.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        sql = *static_cast<sqlite3 *const *>(handle.data());
    if (!sql) {
        if (error)
            *error = QStringLiteral("The SQLite connection cannot be reached.");
        return false;
    }
    const int rc = sqlite3_create_function_v2(sql, "casefold", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              nullptr, casefoldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}
