// The connection handle, transactions and the shared data routines.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/DatabaseIdentity.h"
#include "data/DbSettings.h"
#include "data/RowReader.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/ClickComboBox.h"
#include "platform/Settings.h"

#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Qt Test runs each private slot below as one test case, and a slot ending in _data supplies the
// rows that its namesake reads with QFETCH.
class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void outerResultSetSurvivesNestedOpenClose();
    void openTwiceAndCloseWhenEmpty();
    void failureAfterBeginLeavesNoChange();
    void savesIntoOneTableRunOneAfterTheOther();
    void errorsShowNoStatementOrValues();
    void missingDatabaseAndWrongPassword();
    void databaseWithoutTheTables_data();
    void databaseWithoutTheTables();
    void fixQuote_data();
    void fixQuote();
    void trimSpaces();
    void getFieldValueAndNextId();
    void failuresAnswerFixedValues();
    void fillComboAndList();
    void findComboIndex();
    void failureWhileReadingKeepsRowsRead();
    void rowReaderValues();
    void rowReaderKeepsRowsBeforeAFailure();
    void rowReaderLetsStatementsRunBetweenRows_data();
    void rowReaderLetsStatementsRunBetweenRows();
    void textComparisonIgnoresUnicodeCase();
    void identityOfANewDatabase();
    void identityKeptByCopiesOfTheFile();
    void ensureGivesOneIdentity();
    void databaseWithoutIdentity_data();
    void databaseWithoutIdentity();
};

// The test opens a RecordSet on gConnection and reads its first row. A nested open, a query and
// two closes then run in between. The test expects the outer set to go on reading all its rows
// afterwards, and no message to be shown.
void TestConnection::outerResultSetSurvivesNestedOpenClose()
{
    Fixture f;
    for (int i = 1; i <= 50; ++i)
        QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)", {i, QString("T%1").arg(i)}));
    QVERIFY(OpenConnection());
    RecordSet outer;
    QString error;
    QVERIFY(outer.open(gConnection, "SELECT TypeID FROM DocumentType ORDER BY TypeID", {}, &error));
    QVERIFY(outer.next());
    // A nested action opens and releases gConnection.
    QVERIFY(OpenConnection());
    QCOMPARE(GetFieldValue("count(*)", "DocumentType"), QString("50"));
    CloseConnection();
    CloseConnection();
    // Starts at 1 because the next() call before the nested open already took the first row, so 49
    // more calls are needed to reach 50.
    int count = 1;
    while (outer.next())
        ++count;
    QCOMPARE(count, 50);
    outer.close();
    QVERIFY(f.messages.isEmpty());
}

// Checks how the global handle behaves. A close with nothing open is harmless. A second open puts
// a different, open handle into gConnection. A single close after two opens already leaves
// gConnection empty.
void TestConnection::openTwiceAndCloseWhenEmpty()
{
    Fixture f;
    CloseConnection(); // empty: nothing happens
    QVERIFY(OpenConnection());
    ConnectionRef first = gConnection;
    QVERIFY(OpenConnection());
    QVERIFY(gConnection != first);
    QVERIFY(gConnection->isOpen());
    CloseConnection();
    QVERIFY(!gConnection);
    // Using the empty handle is a statement failure with its message.
    QCOMPARE(GetFieldValue("count(*)", "DocumentType"), QString());
    QCOMPARE(f.takeMessages().size(), 1);
}

// A failed statement inside a transaction, followed by dropping the handle, must undo the earlier
// successful insert as well. It must also leave nothing that blocks the next transaction.
void TestConnection::failureAfterBeginLeavesNoChange()
{
    Fixture f;
    QVERIFY(OpenConnection());
    QString error;
    QVERIFY(gConnection->beginTrans(&error));
    QVERIFY(gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'A', 1)", {}, &error));
    // A duplicate key fails inside the transaction.
    QVERIFY(!gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'B', 1)", {}, &error));
    CloseConnection(); // the last reference goes: rolled back
    // A count of 0 shows that the first insert, which did succeed, was undone together with the
    // failing one.
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 0);
    // And the database is free for the next save.
    QVERIFY(OpenConnection());
    QVERIFY(gConnection->beginTrans(&error));
    QVERIFY(gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'A', 1)", {}, &error));
    QVERIFY(gConnection->commitTrans(&error));
    CloseConnection();
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 1);
}

// Two workstations save into one table: the second save's begin waits until
// the first has committed, so its new key and duplicate check see that row.
void TestConnection::savesIntoOneTableRunOneAfterTheOther()
{
    Fixture f;
    // The new key is computed inside the statement as max + 1. The expected rows 1 and 2 can
    // therefore only come out if the second save sees the first one's committed row.
    const QString insertNext = "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) "
                               "SELECT coalesce(max(TypeID), 0) + 1, ?, 1 FROM DocumentType";
    QString error;
    // Uses its own DbConnection rather than gConnection, so that the other thread's connection
    // acts as a second workstation.
    DbConnection first;
    QVERIFY2(first.open(DbSettings::load(), &error), qPrintable(error));
    QVERIFY2(first.beginSave("DocumentType", &error), qPrintable(error));

    // This flag is atomic because the worker thread writes it and the main thread reads it before
    // the join. The other shared variables are read only after join().
    std::atomic<bool> began{false};
    bool secondSaved = false;
    QString secondError;
    std::thread second([&] {
        DbConnection other;
        if (other.open(DbSettings::load(), &secondError)) {
            const bool ok = other.beginSave("DocumentType", &secondError);
            // Set as soon as beginSave returns, whether it succeeded or not, so the main thread
            // can tell whether the begin was still waiting.
            began = true;
            secondSaved = ok && other.execute(insertNext, {"second"}, &secondError) && other.commitTrans(&secondError);
        }
        // Set again so the flag also becomes true when the open itself failed.
        began = true;
    });
    // After 500 ms, a begin that did not wait would already have set began. The value is captured
    // before the first save commits and releases the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool waited = !began;
    // The first save inserts only after the pause, so it takes key 1 while the second thread is
    // still waiting.
    QVERIFY2(first.execute(insertNext, {"first"}, &error), qPrintable(error));
    QVERIFY2(first.commitTrans(&error), qPrintable(error));
    // The join must come before any QVERIFY. A failing QVERIFY returns from the function, and
    // destroying a still-joinable std::thread calls std::terminate.
    second.join();
    QVERIFY(waited);
    QVERIFY2(secondSaved, qPrintable(secondError));
    QCOMPARE(f.rows("SELECT TypeID, DocType FROM DocumentType ORDER BY TypeID"),
             (QList<QVariantList>{{1, "first"}, {2, "second"}}));
}

// What a message box shows of a failed statement: the database's first line,
// never the statement or the values of the row.
void TestConnection::errorsShowNoStatementOrValues()
{
    Fixture f;
    // Seeds key 1 with the name Letter, which the next two inserts collide with in different ways.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)"));
    QVERIFY(OpenConnection());
    QString error;
    // The same primary key 1 is a duplicate failure.
    QVERIFY(!gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)",
                                  {1, "Secret value", 4242}, &error));
    QVERIFY(gConnection->lastFailureWasDuplicate());
    // The key 2 is new, but the name differs from Letter only in letter case, and this is still
    // reported as a duplicate.
    QVERIFY(!gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)",
                                  {2, "LETTER", 4242}, &error));
    QVERIFY(gConnection->lastFailureWasDuplicate());
    // The message must not echo the value in either case, and must stay on one line.
    QVERIFY(!error.contains("LETTER") && !error.contains("letter") && !error.contains('\n'));
    // Any other failure is no duplicate.
    QVERIFY(!gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)",
                                  {3, QVariant(), 4242}, &error));
    // A NULL in the name column fails differently. lastFailureWasDuplicate reports only the most
    // recent failure, so it is now false.
    QVERIFY(!gConnection->lastFailureWasDuplicate());
    if (f.isPostgres()) {
        // A value that cuts the statement short: PostgreSQL quotes the
        // statement from there on.
        QVERIFY(!gConnection->execute("UPDATE DocumentType SET DocType = ?, UpdatedBy = ? WHERE TypeID = ?",
                                      {QString("x") + QChar(0) + "y", 4242, 1}, &error));
        // Neither the row's value 4242 nor any part of the statement may reach the message.
        for (const char *part : {"4242", "UPDATE", "EXECUTE", "DocType ="})
            QVERIFY2(!error.contains(part), qPrintable(error));
        // The message is still expected to carry some text.
        QVERIFY(!error.isEmpty());
    }
    CloseConnection();
}

// Three separate scenarios, each with its own Fixture: a missing database, a file that is not a
// database (SQLite only), and a wrong password (PostgreSQL only).
void TestConnection::missingDatabaseAndWrongPassword()
{
    {
        Fixture f;
        f.breakDatabase();
        QVERIFY(!OpenConnection());
        const auto m = f.takeMessages();
        QCOMPARE(m.size(), 1);
        // The exact text and the exclamation icon are part of what the user sees, so both are
        // compared.
        QCOMPARE(m[0].text, QString("Database not found !\nPlease check your Database settings."));
        QCOMPARE(m[0].icon, Msg::Icon::Exclamation);
        // The busy cursor must be restored even though the open failed.
        QVERIFY(!QGuiApplication::overrideCursor());
        if (!f.isPostgres())
            QVERIFY(!QFile::exists(f.folder() + "/Database/Tavelin.db")); // nothing created
    }
    if (!testingPostgres()) {
        // A file that is not a database: the same message, and nothing left open.
        Fixture f;
        f.breakDatabase();
        // Overwrites the database path with 4096 bytes of 'x', a file that exists but is not a
        // database.
        QFile file(f.folder() + "/Database/Tavelin.db");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!OpenConnection());
        QVERIFY(f.takeTexts().value(0).startsWith("Database not found !"));
        // Unlike CloseConnection, a failed open leaves gConnection set but not open.
        QVERIFY(gConnection && !gConnection->isOpen());
    }
    if (testingPostgres()) {
        Fixture f;
        // Only the stored password is changed, so the failure comes from logging in rather than
        // from finding the database.
        AppSettings::setValue("Database/Password", "wrong password");
        QVERIFY(!OpenConnection());
        QCOMPARE(f.takeTexts(), QStringList{"Incorrect User Name or Password."});
    }
}

// The cases depend on the backend under test: an empty or partly filled PostgreSQL schema, or a
// zero-byte or foreign SQLite file.
void TestConnection::databaseWithoutTheTables_data()
{
    QTest::addColumn<QString>("kind");
    if (testingPostgres()) {
        QTest::newRow("PostgreSQL database without tables") << "empty schema";
        QTest::newRow("PostgreSQL database with some tables") << "one table";
    } else {
        QTest::newRow("zero-byte file") << "zero";
        QTest::newRow("SQLite database without the tables") << "other tables";
    }
}

// A database without the program's tables is not its database: the missing
// database's message, and nothing in it changes or is created.
void TestConnection::databaseWithoutTheTables()
{
    QFETCH(QString, kind);
    Fixture f;
    const QString file = f.folder() + "/Database/Tavelin.db";
    QByteArray before;
    if (f.isPostgres()) {
        // Recreating the public schema empties it. The "one table" case then adds a single program
        // table, Logins, on its own.
        QVERIFY(f.exec("DROP SCHEMA public CASCADE"));
        QVERIFY(f.exec("CREATE SCHEMA public"));
        if (kind == "one table")
            QVERIFY(f.exec("CREATE TABLE Logins (UserID INTEGER)"));
    } else {
        f.breakDatabase();
        // The foreign SQLite file is written through a separate Qt connection named "other", so it
        // does not touch the program's connection.
        if (kind == "other tables") {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE Notes (Id INTEGER, Text TEXT)"));
            db.close();
        } else {
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        // Runs after the block in which db lived, so no QSqlDatabase copy of "other" is still in
        // use when it is removed.
        QSqlDatabase::removeDatabase("other");
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // A byte snapshot of the file, compared after the failed open to prove the file was not
        // written.
        before = in.readAll();
    }
    QVERIFY(!OpenConnection());
    QCOMPARE(f.takeTexts(), QStringList{"Database not found !\nPlease check your Database settings."});
    CloseConnection();
    if (f.isPostgres()) {
        // The table count must be unchanged: 1 when Logins was created, otherwise 0. The failed
        // open therefore created no tables.
        QCOMPARE(f.scalar("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = 'public'").toInt(),
                 kind == "one table" ? 1 : 0);
    } else {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), before);
        // No write-ahead log or shared-memory side files may appear, so the open did not switch
        // the file into another journal mode.
        QVERIFY(!QFile::exists(file + "-wal"));
        QVERIFY(!QFile::exists(file + "-shm"));
    }
}

void TestConnection::fixQuote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each apostrophe becomes a backtick, while double quotes and empty input pass through
    // unchanged.
    QTest::newRow("two apostrophes") << "O'Brien's" << "O`Brien`s";
    QTest::newRow("none") << "plain" << "plain";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("quotes stay") << "say \"hi\"" << "say \"hi\"";
}

void TestConnection::fixQuote()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FixQuote(in), out);
}

void TestConnection::trimSpaces()
{
    // Only spaces are trimmed: tabs at either end stay, and an all-space input gives an empty
    // string.
    QCOMPARE(TrimSpaces("  a b  "), QString("a b"));
    QCOMPARE(TrimSpaces("\ta\t"), QString("\ta\t"));
    QCOMPARE(TrimSpaces("   "), QString());
}

void TestConnection::getFieldValueAndNextId()
{
    Fixture f;
    QVERIFY(OpenConnection());
    // On an empty table a plain column gives an empty string, while Max(TypeID) is expected to
    // give "0". GetNextID then answers 1.
    QCOMPARE(GetFieldValue("TypeID", "DocumentType"), QString());
    QCOMPARE(GetFieldValue("Max(TypeID)", "DocumentType"), QString("0"));
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(1));
    for (int id : {1, 2, 7})
        QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)", {id, QString::number(id)}));
    // Keys 1, 2 and 7 give max 7, so the next ID is 8 and gaps are not reused.
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(8));
    // The table argument may carry a WHERE clause whose placeholders are bound from the value
    // list.
    QCOMPARE(GetFieldValue("DocType", "DocumentType WHERE TypeID = ?", {7}), QString("7"));
    QVERIFY(RecordExists("TypeID", "DocumentType WHERE TypeID = ?", {2}));
    QVERIFY(!RecordExists("TypeID", "DocumentType WHERE TypeID = ?", {3}));
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (2147483647, 'max', 1)"));
    // After 2147483647 the next ID is 2147483648, returned as qint64 without wrapping at 32 bits.
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(2147483648LL));
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

// Each helper answers a fixed value when its query fails (empty text, false, 1), and each shows
// one critical message.
void TestConnection::failuresAnswerFixedValues()
{
    Fixture f;
    QVERIFY(OpenConnection());
    QCOMPARE(GetFieldValue("x", "NoSuchTable"), QString());
    QCOMPARE(RecordExists("x", "NoSuchTable"), false);
    QCOMPARE(GetNextID("x", "NoSuchTable"), qint64(1));
    const auto m = f.takeMessages();
    QCOMPARE(m.size(), 3);
    for (const auto &msg : m)
        QCOMPARE(msg.icon, Msg::Icon::Critical);
    CloseConnection();
}

void TestConnection::fillComboAndList()
{
    Fixture f;
    // The trailing spaces on 'Beta  ' are expected to be trimmed from the combo text.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Beta  ', 1), (2, 'Alpha', 1)"));
    QVERIFY(OpenConnection());
    ClickComboBox combo;
    int clicks = 0;
    // Counts Click emissions, because filling a combo must not emit that signal.
    connect(&combo, &ClickComboBox::Click, [&] { ++clicks; });
    // A pre-existing entry, used to show that a fill clears old items first.
    combo.addItem("old", 99);
    // A failing query still clears the old entries.
    FillCombo("TypeID, DocType", "NoSuchTable", &combo);
    QCOMPARE(combo.count(), 0);
    QCOMPARE(f.takeMessages().size(), 1);
    // casefold is used in SQL here, so Alpha sorts before Beta whatever the case.
    FillCombo("TypeID, DocType", "DocumentType ORDER BY casefold(DocType)", &combo);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("Alpha"));
    QCOMPARE(combo.itemText(1), QString("Beta"));
    // The first listed column (TypeID) becomes the item data, and the second becomes the text.
    QCOMPARE(combo.itemData(1).toInt(), 1);
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(clicks, 0);

    QListWidget list;
    FillList("TypeID, DocType", "DocumentType WHERE TypeID = ?", &list, {2});
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->data(Qt::UserRole).toInt(), 2);

    f.addUser(1, "Admin", "pw", 0, 0, 1);
    // The same list is filled again, and a count of 1 shows that this fill replaces the earlier
    // item rather than adding to it.
    FillUserList("UserID, UserName", "Logins ORDER BY UserName DESC", &list);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->text(), QString("Admin"));
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

// The combo holds the data 3, 5 and 5, so a lookup of 5 must return the first match, index 1.
void TestConnection::findComboIndex()
{
    Fixture f(false);
    ClickComboBox combo;
    QList<int> clicked;
    connect(&combo, &ClickComboBox::Click, [&] { clicked << combo.currentIndex(); });
    combo.addItem("a", 3);
    combo.addItem("b", 5);
    combo.addItem("c", 5);
    QCOMPARE(FindComboIndex(5, &combo), 1);
    // Each lookup on a filled combo emits Click exactly once. The slot sees currentIndex 0 both
    // for a match and, below, for no match.
    QCOMPARE(clicked, QList<int>{0});
    clicked.clear();
    QCOMPARE(FindComboIndex(QString("9"), &combo), -1);
    QCOMPARE(clicked, QList<int>{0});
    QVERIFY(f.messages.isEmpty());
    combo.clear();
    QCOMPARE(FindComboIndex(5, &combo), -1);
    // On an empty combo the lookup gives -1 and one message, whereas a miss on a filled combo
    // shows none.
    QCOMPARE(f.takeMessages().size(), 1);
}

void TestConnection::textComparisonIgnoresUnicodeCase()
{
    Fixture f;
    // The stored name begins with a non-ASCII capital, so any plain ASCII case folding would miss
    // it.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, ?, 1)", {QString::fromUtf8("Élan")}));
    QVERIFY(OpenConnection());
    QVERIFY(RecordExists("TypeID", "DocumentType WHERE casefold(DocType) = casefold(?)", {QString::fromUtf8("éLAN")}));
    // likeOperator supplies this backend's LIKE fragment for the comparison against the folded
    // column.
    const QString like = QStringLiteral("DocumentType WHERE casefold(DocType)") + likeOperator(*gConnection);
    // Both %LA% and _lan must match Élan: the wildcards work and letter case is ignored in the
    // pattern too.
    QVERIFY(RecordExists("TypeID", like, {QString::fromUtf8("%LA%")}));
    QVERIFY(RecordExists("TypeID", like, {QString::fromUtf8("_lan")}));
    // The C++ literal is \%, an escaped percent that matches only a literal %. Élan has none, so
    // nothing is found.
    QVERIFY(!RecordExists("TypeID", like, {QString::fromUtf8("\\%")}));
    CloseConnection();
    // The unique index refuses the same name in another letter case.
    QVERIFY(!f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (2, ?, 1)", {QString::fromUtf8("ÉLAN")}));
    // A refused insert through the fixture shows no message.
    QVERIFY(f.messages.isEmpty());
}

void TestConnection::failureWhileReadingKeepsRowsRead()
{
    Fixture f;
    // Three rows, of which the third is made to fail in the query below.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'A', 1), (2, 'B', 1), (3, 'C', 1)"));
    QVERIFY(OpenConnection());
    ClickComboBox combo;
    // The third row fails while it is read (SQLite), or the query fails at once (PostgreSQL).
    FillCombo("TypeID, CASE WHEN TypeID = 3 THEN json('not json') ELSE DocType END",
              "DocumentType ORDER BY TypeID", &combo);
    CloseConnection();
    const auto m = f.takeMessages();
    QCOMPARE(m.size(), 1);
    QCOMPARE(m[0].icon, Msg::Icon::Critical);
    // SQLite has already delivered two rows before the failure, and they stay in the combo.
    // PostgreSQL fails before any row arrives.
    QCOMPARE(combo.count(), f.isPostgres() ? 0 : 2);
    QCOMPARE(combo.currentIndex(), -1);
}

void TestConnection::rowReaderValues()
{
    Fixture f;
    // Row 7 has padded text with a non-BMP character, row 2147483647 has an empty name, and row 9
    // is filtered out by DocType <> 'skip'.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1), (?, ?, 1), (?, ?, 1)",
                   {7, QString::fromUtf8("  \u00c4rger \U0001F4C4  "), 2147483647, "", 9, "skip"}));
    QVERIFY(OpenConnection());
    RowReader rs;
    QString error;
    QVERIFY2(rs.open(gConnection,
                     "SELECT TypeID, DocType, NULL, UpdatedBy FROM DocumentType WHERE TypeID >= ? AND DocType <> ? "
                     "ORDER BY TypeID",
                     {7, "skip"}, &error),
             qPrintable(error));
    CloseConnection(); // the reader keeps its connection
    QList<qint64> ids;
    QStringList texts;
    while (rs.next()) {
        bool ok = false;
        ids << rs.integer(0, &ok);
        QVERIFY(ok);
        // Only the outer spaces are trimmed. The inner space and the four-byte character survive
        // the byte-level trim.
        texts << QString::fromUtf8(TrimSpacesUtf8(rs.text(1)));
        QVERIFY(rs.isNull(2));
        QVERIFY(!rs.isNull(1));
        // A text column read as a date gives an invalid QDate rather than a guessed value.
        QVERIFY(!rs.date(1).isValid());
    }
    // After a normal end of rows, readError is empty. That is how the end of rows is told apart
    // from a failure.
    QVERIFY(rs.readError().isEmpty());
    QCOMPARE(ids, (QList<qint64>{7, 2147483647}));
    QCOMPARE(texts, (QStringList{QString::fromUtf8("\u00c4rger \U0001F4C4"), ""}));

    // A statement that cannot run says why.
    QVERIFY(OpenConnection());
    // A failure at open is reported through the error argument, not through readError.
    QVERIFY(!rs.open(gConnection, "SELECT NoSuchColumn FROM DocumentType", {}, &error));
    QVERIFY(!error.isEmpty());
    CloseConnection();
}

namespace {
// 5000 numbered rows, made by the database itself.
const char *const kNumbers = "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000) ";
} // namespace

void TestConnection::rowReaderKeepsRowsBeforeAFailure()
{
    Fixture f;
    QVERIFY(OpenConnection());
    // The row numbered 3000 fails while the rows before it are on their way.
    const QString failing = f.isPostgres() ? "1 / (n - n)" : "json('not json')";
    RowReader rs;
    QString error;
    QVERIFY2(rs.open(gConnection,
                     QString(kNumbers) + "SELECT n, CASE WHEN n < 3000 THEN n ELSE " + failing + " END FROM s", {},
                     &error),
             qPrintable(error));
    int rows = 0;
    while (rs.next()) {
        bool ok = false;
        // The rows must arrive as 1, 2, 3 and so on without gaps until the failure.
        QCOMPARE(rs.integer(0, &ok), qint64(++rows));
    }
    // Exactly the 2999 rows before the failing one are read, and then readError holds the reason.
    QCOMPARE(rows, 2999);
    QVERIFY(!rs.readError().isEmpty());
    rs.close();
    // The connection serves the next statement.
    QCOMPARE(GetFieldValue("count(*)", "DocumentType"), QString("0"));
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

void TestConnection::rowReaderLetsStatementsRunBetweenRows_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("a save") << "save";
    QTest::newRow("a query through Qt") << "query";
    QTest::newRow("a second reader") << "reader";
    QTest::newRow("a second reader closed early") << "reader closed early";
}

// The outer reader takes one row. Then a save, a Qt query, or a second reader runs on the same
// gConnection. The outer reader must still deliver rows 2 to 5000 in order.
void TestConnection::rowReaderLetsStatementsRunBetweenRows()
{
    QFETCH(QString, between);
    Fixture f;
    QVERIFY(OpenConnection());
    RowReader outer;
    QString error;
    const QString numbers = QString(kNumbers) + "SELECT n FROM s";
    QVERIFY2(outer.open(gConnection, numbers, {}, &error), qPrintable(error));
    QVERIFY(outer.next());
    if (between == "save") {
        QVERIFY2(gConnection->beginTrans(&error), qPrintable(error));
        QVERIFY2(gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'A', 1)", {},
                                      &error),
                 qPrintable(error));
        QVERIFY2(gConnection->commitTrans(&error), qPrintable(error));
        QCOMPARE(GetFieldValue("DocType", "DocumentType WHERE TypeID = 1"), QString("A"));
    } else if (between == "query") {
        QCOMPARE(GetFieldValue("count(*)", "DocumentType"), QString("0"));
    } else {
        RowReader inner;
        QVERIFY2(inner.open(gConnection, numbers, {}, &error), qPrintable(error));
        int rows = 0;
        // Reads 10 rows first. The "reader closed early" case then closes the reader with 4990
        // rows unread.
        while (rows < 10 && inner.next())
            ++rows;
        if (between == "reader") {
            while (inner.next())
                ++rows;
            QCOMPARE(rows, 5000);
        }
        QVERIFY(inner.readError().isEmpty());
        inner.close();
        QCOMPARE(GetFieldValue("count(*)", "DocumentType"), QString("0"));
    }
    // The outer reader reads on where it stood, to its last row.
    int rows = 1;
    while (outer.next()) {
        bool ok = false;
        QCOMPARE(outer.integer(0, &ok), qint64(++rows));
    }
    QVERIFY2(outer.readError().isEmpty(), qPrintable(outer.readError()));
    QCOMPARE(rows, 5000);
    outer.close();
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

namespace {
// A failure is returned as "failed: " plus the reason. It therefore shows up in a comparison as
// distinct text, whereas a database without an identity reads as an empty string.
QString readIdentity(DbConnection &connection)
{
    QString identity, error;
    if (!DatabaseIdentity::Read(connection, &identity, &error))
        return QStringLiteral("failed: ") + error;
    return identity;
}
} // namespace

// Each new database has an identity of its own kind: a positive 32-bit
// number on SQLite, a UUID on PostgreSQL; the next new database has another.
void TestConnection::identityOfANewDatabase()
{
    // The PostgreSQL form requires a version-4 UUID, with the '4' and the 8/9/a/b variant digit.
    // The SQLite form allows 1 to 10 digits with no leading zero, so the number is positive.
    const QRegularExpression form(testingPostgres()
                                      ? "^postgresql:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"
                                      : "^sqlite:[1-9][0-9]{0,9}$");
    QStringList identities;
    // Each pass creates its own Fixture and so its own new database, whose identities must differ.
    for (int i = 0; i < 2; ++i) {
        Fixture f;
        DbConnection connection;
        QString error;
        QVERIFY2(connection.open(DbSettings::load(), &error), qPrintable(error));
        identities << readIdentity(connection);
        QVERIFY2(form.match(identities.last()).hasMatch(), qPrintable(identities.last()));
        if (!f.isPostgres())
            QVERIFY(identities.last().mid(7).toLongLong() <= 2147483647);
    }
    QVERIFY(identities[0] != identities[1]);
}

// A restore puts the backup's copy (VACUUM INTO) in place of the file; the
// check compacts the file in place (VACUUM). The identity stays with both.
void TestConnection::identityKeptByCopiesOfTheFile()
{
    if (testingPostgres())
        QSKIP("a SQLite file's copies");
    Fixture f;
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)"));
    const DbSettings settings = DbSettings::load();
    QString error;
    DbConnection connection;
    QVERIFY2(connection.open(settings, &error), qPrintable(error));
    const QString identity = readIdentity(connection);
    QVERIFY(identity.startsWith("sqlite:"));

    const QString folder = f.folder() + "/Copies";
    QVERIFY(QDir().mkpath(folder));
    // The backup copy is written into the Copies folder under DatabaseFile::BackupName. The copy
    // is then opened and must be a program database with the same identity.
    QCOMPARE(DatabaseFile::Backup(settings.file, folder, &error), DatabaseFile::BackupResult::Taken);
    DbSettings copySettings = settings;
    copySettings.file = folder + "/" + DatabaseFile::BackupName;
    DbConnection copy;
    QVERIFY2(copy.open(copySettings, &error, nullptr, DbConnection::Expect::ProgramTables), qPrintable(error));
    QCOMPARE(readIdentity(copy), identity);

    // The compaction runs while connection is still open, and the identity read through it
    // afterwards must be unchanged.
    QCOMPARE(DatabaseFile::CheckAndCompact(settings.file, &error), DatabaseFile::CheckResult::Sound);
    QCOMPARE(readIdentity(connection), identity);
}

// The program gives a SQLite database made before identities its identity
// once: two workstations that both found none while another held the write
// lock answer the same one. PostgreSQL's program side only reads, and never
// creates the table.
void TestConnection::ensureGivesOneIdentity()
{
    Fixture f;
    QString error;
    if (f.isPostgres()) {
        // Without the table, Ensure on PostgreSQL succeeds and clears the preset "x" to an empty
        // identity. It does not create the table.
        QVERIFY(f.exec("DROP TABLE DatabaseIdentity"));
        DbConnection connection;
        QVERIFY2(connection.open(DbSettings::load(), &error), qPrintable(error));
        QString identity = "x";
        QVERIFY2(DatabaseIdentity::Ensure(connection, &identity, &error), qPrintable(error));
        QCOMPARE(identity, QString());
        QCOMPARE(f.scalar("SELECT count(*) FROM pg_catalog.pg_tables WHERE lower(tablename) = 'databaseidentity'")
                     .toInt(),
                 0);
        return;
    }
    // user_version 0 is how this test sets up a SQLite database with no identity, as in
    // databaseWithoutIdentity_data.
    QVERIFY(f.exec("PRAGMA user_version = 0"));
    DbConnection holder;
    QVERIFY2(holder.open(DbSettings::load(), &error), qPrintable(error));
    // The open transaction on holder is what the two workstation threads are expected to wait on.
    QVERIFY2(holder.beginTrans(&error), qPrintable(error));

    std::atomic<int> finished{0};
    // Each thread writes only its own slot, chosen by the index i captured by value.
    QString answers[2], errors[2];
    bool ok[2] = {false, false};
    std::vector<std::thread> workstations;
    for (int i = 0; i < 2; ++i) {
        workstations.emplace_back([&, i] {
            DbConnection connection;
            ok[i] = connection.open(DbSettings::load(), &errors[i])
                && DatabaseIdentity::Ensure(connection, &answers[i], &errors[i]);
            ++finished;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Both found none and wait for the write lock.
    const bool waited = finished == 0;
    holder.rollbackTrans();
    // The threads are joined before any QVERIFY, because returning early with joinable threads
    // would terminate the program.
    for (std::thread &t : workstations)
        t.join();
    QVERIFY(waited);
    QVERIFY2(ok[0] && ok[1], qPrintable(errors[0] + errors[1]));
    QVERIFY(answers[0].startsWith("sqlite:"));
    // Both workstations, racing for the write lock, must end up with the same identity, and holder
    // reads that same value.
    QCOMPARE(answers[1], answers[0]);
    QCOMPARE(readIdentity(holder), answers[0]);
    QString again;
    // A further Ensure on a database that now has an identity returns the existing one instead of
    // making a new one.
    QVERIFY2(DatabaseIdentity::Ensure(holder, &again, &error), qPrintable(error));
    QCOMPARE(again, answers[0]);
}

void TestConnection::databaseWithoutIdentity_data()
{
    // Each row is a statement that strips an existing identity from the fixture's database.
    QTest::addColumn<QString>("older"); // the statement that takes the identity away
    if (testingPostgres()) {
        QTest::newRow("PostgreSQL, no table") << "DROP TABLE DatabaseIdentity";
        QTest::newRow("PostgreSQL, an empty table") << "DELETE FROM DatabaseIdentity";
    } else {
        QTest::newRow("SQLite, user_version 0") << "PRAGMA user_version = 0";
    }
}

// A database without an identity reads as none, inside a transaction that
// goes on working; Create gives it one, and a second Create keeps it.
void TestConnection::databaseWithoutIdentity()
{
    // The database without an identity must still open as a program database and read as having
    // none. A transaction begun first must still commit its insert.
    QFETCH(QString, older);
    Fixture f;
    QVERIFY(f.exec(older));
    DbConnection connection;
    QString error;
    QVERIFY2(connection.open(DbSettings::load(), &error, nullptr, DbConnection::Expect::ProgramTables),
             qPrintable(error));
    QVERIFY2(connection.beginTrans(&error), qPrintable(error));
    QCOMPARE(readIdentity(connection), QString());
    QVERIFY2(connection.execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)", {},
                                &error),
             qPrintable(error));
    QVERIFY2(connection.commitTrans(&error), qPrintable(error));
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 1);

    QString identity;
    // Create runs twice, each time in its own committed transaction. The identity read after the
    // first pass must survive the second Create.
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(connection.beginTrans(&error), qPrintable(error));
        QVERIFY2(DatabaseIdentity::Create(connection, &error), qPrintable(error));
        QVERIFY2(connection.commitTrans(&error), qPrintable(error));
        if (i == 0)
            identity = readIdentity(connection);
        QVERIFY(identity.startsWith(f.isPostgres() ? "postgresql:" : "sqlite:"));
        QCOMPARE(readIdentity(connection), identity);
    }
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
