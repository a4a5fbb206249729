#include "data/Schema.h"

#include "data/Connection.h"
#include "data/DatabaseIdentity.h"
#include "data/GenMod.h"
#include "data/Passwords.h"
#include "data/Rights.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Column types that differ between the two databases.
struct Types
{
    QString key;     // 32-bit key column
    QString date;    // a whole day
    QString counter; // the counter column that keeps PrintSearchResult in order
    QString printedAt; // when a print wrote its rows, by the database's clock
    QString name;      // a name the lists order by: compared in code-point order
};

QStringList tableStatements(bool postgres)
{
    const Types t = postgres
        ? Types{QStringLiteral("INTEGER NOT NULL PRIMARY KEY"), QStringLiteral("DATE NOT NULL"),
                QStringLiteral("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"),
                QStringLiteral("TIMESTAMPTZ NOT NULL DEFAULT now()"), QStringLiteral("COLLATE \"C\" NOT NULL")}
        : Types{QStringLiteral("INTEGER NOT NULL PRIMARY KEY CHECK (%1 BETWEEN -2147483648 AND 2147483647)"),
                QStringLiteral("TEXT NOT NULL"),
                QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                QStringLiteral("TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"), QStringLiteral("NOT NULL")};
    auto key = [&](const char *column) {
        return QString::fromLatin1(column) + QLatin1Char(' ')
            + (t.key.contains(QLatin1String("%1")) ? t.key.arg(QString::fromLatin1(column)) : t.key);
    };
    const QString text = QStringLiteral("TEXT NOT NULL DEFAULT ''");
    const QString small = QStringLiteral("SMALLINT NOT NULL");

    QStringList s;
    if (postgres) {
        // Lower case for all of Unicode, whatever the database's own locale,
        // as the program's casefold() on SQLite gives it: ICU's root locale,
        // with the final sigma that ICU writes at a word's end as the plain one.
        s << QString::fromUtf8("CREATE FUNCTION casefold(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                               "PARALLEL SAFE AS $$ SELECT translate(lower($1 COLLATE \"und-x-icu\"), 'ς', 'σ') $$");
    }
    // The names that the lists order by compare in code-point order, as
    // SQLite compares text, not by the database's locale: casefold(name)
    // takes its collation from the column.
    s << QStringLiteral("CREATE TABLE DocumentType (%1, DocType VARCHAR(25) %3, UpdatedBy %2)")
             .arg(key("TypeID"), small, t.name);
    s << QStringLiteral("CREATE TABLE DocumentCategory (%1, DocCategory VARCHAR(25) %3, UpdatedBy %2)")
             .arg(key("CatID"), small, t.name);
    s << QStringLiteral("CREATE TABLE DocumentSubCategory (%1, CatID INTEGER NOT NULL, "
                        "SubCategory VARCHAR(25) %3, UpdatedBy %2)")
             .arg(key("SubCatID"), small, t.name);
    s << QStringLiteral("CREATE TABLE DocumentChildCategory (%1, CatID INTEGER NOT NULL, SubCatID INTEGER NOT NULL, "
                        "ChildCategory VARCHAR(25) %3, UpdatedBy %2)")
             .arg(key("ChildCatID"), small, t.name);
    s << QStringLiteral("CREATE TABLE \"File\" (%1, FileNumber VARCHAR(25) %3, "
                        "Particulars VARCHAR(25) NOT NULL DEFAULT '', UpdatedBy %2)")
             .arg(key("FileID"), small, t.name);
    // A document's path has no length limit: a path that the file dialog
    // gives is stored whole on both databases, as PrintSearchResult holds it.
    s << QStringLiteral("CREATE TABLE Tavelin (%1, DocDate %2, FollowupDate %2, TypeID INTEGER NOT NULL, "
                        "CatID INTEGER NOT NULL, SubCatID INTEGER NOT NULL, ChildCatID INTEGER NOT NULL, "
                        "Title1 VARCHAR(200) NOT NULL DEFAULT '', Title2 VARCHAR(200) NOT NULL DEFAULT '', "
                        "FilePath TEXT NOT NULL, FileID INTEGER NOT NULL, "
                        "Bookmark VARCHAR(200) NOT NULL DEFAULT '', Remarks %3, UpdatedBy %4)")
             .arg(key("IndexID"), t.date, text, small);
    s << QStringLiteral("CREATE TABLE FieldCaptions (DocType VARCHAR(500) NOT NULL DEFAULT '', "
                        "DocCat VARCHAR(500) NOT NULL DEFAULT '', DocSubCat VARCHAR(500) NOT NULL DEFAULT '', "
                        "DocChildCat VARCHAR(500) NOT NULL DEFAULT '', DocTitle1 VARCHAR(500) NOT NULL DEFAULT '', "
                        "DocTitle2 VARCHAR(500) NOT NULL DEFAULT '')");
    s << QStringLiteral("CREATE TABLE Logins (UserID SMALLINT NOT NULL PRIMARY KEY CHECK (UserID BETWEEN 1 AND 32767), "
                        "UserName VARCHAR(25) %2, Password VARCHAR(128) NOT NULL, "
                        "\"View\" %1, \"Save\" %1, Modify %1, UpdatedBy %1)")
             .arg(small, t.name);
    s << QStringLiteral("CREATE TABLE \"References\" (%1, RefName TEXT %4 DEFAULT '', Particulars %2, OnlineLink %2, "
                        "UpdatedBy %3)")
             .arg(key("RefID"), text, small, t.name);
    s << QStringLiteral("CREATE TABLE Contacts (%1, FullName TEXT %4 DEFAULT '', Add1 %2, Add2 %2, Add3 %2, Phone %2, "
                        "Cell %2, Fax %2, Email %2, Remarks %2, UpdatedBy %3)")
             .arg(key("ContactID"), text, small, t.name);
    s << QStringLiteral("CREATE TABLE Personal (ID INTEGER NOT NULL PRIMARY KEY CHECK (ID = 1), FullName %1, "
                        "Add1 %1, Add2 %1, Add3 %1, Phone %1, Cell %1, Fax %1, Email %1, UpdatedBy %2)")
             .arg(text, small);
    // Each print's rows carry its key; see SearchResultCopy.
    s << QStringLiteral("CREATE TABLE PrintSearchResult (SeqNo %1, PrintKey VARCHAR(36) NOT NULL DEFAULT '', "
                        "PrintedAt %3, Title1 %2, Title2 %2, DocDate %2, FollowUpDate %2, Bookmark %2, Remarks %2, "
                        "FileNumber %2, FilePath %2)")
             .arg(t.counter, text, t.printedAt);

    // Unique names, ignoring letter case, back the duplicate checks. On
    // SQLite the index uses the built-in NOCASE collation (ASCII letters), so
    // that the file stays readable and writable by any SQLite program; the
    // duplicate check of a save compares all of Unicode inside the save's
    // write lock. PostgreSQL's indexes fold all of Unicode themselves; a name
    // without a length limit is indexed by the digest of its folded form,
    // since a btree entry holds at most about 2.7 kB.
    const struct
    {
        const char *index, *table, *column;
        bool unlimited;
    } uniqueNames[] = {
        {"ux_DocumentType_DocType", "DocumentType", "DocType", false},
        {"ux_DocumentCategory_DocCategory", "DocumentCategory", "DocCategory", false},
        {"ux_DocumentSubCategory_SubCategory", "DocumentSubCategory", "SubCategory", false},
        {"ux_DocumentChildCategory_ChildCategory", "DocumentChildCategory", "ChildCategory", false},
        {"ux_File_FileNumber", "\"File\"", "FileNumber", false},
        {"ux_References_RefName", "\"References\"", "RefName", true},
        {"ux_Contacts_FullName", "Contacts", "FullName", true},
        {"ux_Logins_UserName", "Logins", "UserName", false},
    };
    for (const auto &u : uniqueNames) {
        const QString index = !postgres ? QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 COLLATE NOCASE)")
            : u.unlimited               ? QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (md5(casefold(%3)))")
                                        : QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (casefold(%3))");
        s << index.arg(QLatin1String(u.index), QLatin1String(u.table), QLatin1String(u.column));
    }

    // Lookups of the lists and the searches.
    s << QStringLiteral("CREATE INDEX ix_DocumentSubCategory_CatID ON DocumentSubCategory (CatID)");
    s << QStringLiteral("CREATE INDEX ix_DocumentChildCategory_SubCatID ON DocumentChildCategory (SubCatID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_DocDate ON Tavelin (DocDate, IndexID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_TypeID ON Tavelin (TypeID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_CatID ON Tavelin (CatID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_SubCatID ON Tavelin (SubCatID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_ChildCatID ON Tavelin (ChildCatID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_FileID ON Tavelin (FileID)");
    s << QStringLiteral("CREATE INDEX ix_Tavelin_FollowupDate ON Tavelin (FollowupDate)");
    s << QStringLiteral("CREATE INDEX ix_PrintSearchResult_PrintKey ON PrintSearchResult (PrintKey, SeqNo)");
    s << QStringLiteral("CREATE INDEX ix_PrintSearchResult_PrintedAt ON PrintSearchResult (PrintedAt)");
    return s;
}

} // namespace

namespace Schema {

bool createSqliteFile(const QString &file, QString *error)
{
    if (QFile::exists(file)) {
        if (error)
            *error = QStringLiteral("%1 already exists.").arg(file);
        return false;
    }
    const QString name = QStringLiteral("tavelin-create");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (!ok && error)
            *error = describeError(db.lastError());
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            if (!ok && error)
                *error = describeError(q.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool hasTables(DbConnection &connection, bool *has, QString *error)
{
    RecordSet rs;
    const QString sql = connection.isPostgres()
        ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                         "AND lower(table_name) IN ('documenttype', 'tavelin', 'logins', 'file')")
        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                         "AND lower(name) IN ('documenttype', 'tavelin', 'logins', 'file')");
    // gConnection is not involved: the caller hands its own connection.
    ConnectionRef ref(&connection, [](DbConnection *) {});
    if (!rs.open(ref, sql, {}, error) || !rs.next())
        return false;
    *has = rs.value(0).toInt() > 0;
    return true;
}

bool checkServer(DbConnection &connection, QString *error)
{
    if (!connection.isPostgres())
        return true;
    RecordSet rs;
    ConnectionRef ref(&connection, [](DbConnection *) {});
    if (!rs.open(ref,
                 QStringLiteral("SELECT getdatabaseencoding(), "
                                "EXISTS (SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu')"),
                 {}, error)
        || !rs.next())
        return false;
    const QString encoding = rs.value(0).toString();
    if (encoding != QLatin1String("UTF8")) {
        if (error)
            *error = QStringLiteral("the database's encoding is %1; Tavelin needs a UTF8 database "
                                    "(createdb -E UTF8 -T template0 ...)")
                         .arg(encoding);
        return false;
    }
    if (!rs.value(1).toBool()) {
        if (error)
            *error = QStringLiteral("the PostgreSQL server has no ICU collation \"und-x-icu\"; Tavelin "
                                    "needs a server built with ICU support (as Debian's is) to compare "
                                    "names without regard to letter case");
        return false;
    }
    return true;
}

bool createTables(DbConnection &connection, QString *error)
{
    const QStringList statements = tableStatements(connection.isPostgres());
    for (const QString &sql : statements) {
        if (!connection.execute(sql, {}, error))
            return false;
    }
    // Every new database knows itself from the start.
    return DatabaseIdentity::Create(connection, error);
}

bool create(DbConnection &connection, QString *error)
{
    if (!connection.beginTrans(error))
        return false;
    if (!createTables(connection, error)) {
        connection.rollbackTrans();
        return false;
    }
    if (!connection.commitTrans(error)) {
        connection.rollbackTrans();
        return false;
    }
    return true;
}

bool addFirstUser(DbConnection &connection, const QString &userName, const QString &password,
                  QString *error)
{
    const QString name = ScrambleText(TrimSpaces(userName));
    QString hash;
    if (!Passwords::hash(TrimSpaces(password), &hash)) {
        if (error)
            *error = QStringLiteral("The password could not be hashed.");
        return false;
    }
    return connection.execute(
        QStringLiteral("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {1, name, hash, 0, 0, 1, 1}, error);
}

} // namespace Schema
