// What a user reads when the database refuses something: the database's
// reason in its own words, never the statement, a value or the server's
// prefixes; and a key beyond what its column holds is "Overflow", before the
// database is asked.
#include "common/Fixture.h"

#include "admin/frmLoginDetails.h"
#include "data/Connection.h"
#include "data/RowReader.h"
#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "lists/frmFile.h"
#include "platform/NullableDatePicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

namespace {
// Words that only a statement, PostgreSQL's prefixes or its later lines hold.
const char *const kStatementWords[] = {"SELECT", "INSERT", "FROM", "ERROR:", "LINE", "at or near", "near \"", "\n"};

// Fails when the message is empty, holds any statement word or server prefix, or contains the text
// of any given value. Empty values are skipped, because every string contains an empty string.
void verifyPlain(const QString &message, const QVariantList &values = {})
{
    QVERIFY(!message.isEmpty());
    for (const char *word : kStatementWords)
        QVERIFY2(!message.contains(QLatin1String(word)), qPrintable(message));
    for (const QVariant &v : values)
        if (!v.toString().isEmpty())
            QVERIFY2(!message.contains(v.toString()), qPrintable(message));
}

// Adds the list data and one Tavelin record with IndexID 1, for the windows to search and print. A
// failing QVERIFY2 here returns only from this helper.
void addIndexRecord(Fixture &f)
{
    f.addLists();
    QVERIFY2(f.exec("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, "
                    "Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                    "VALUES (1, ?, ?, 1, 1, 1, 1, 'Lease', '', '/d/lease.pdf', 1, '', '', 1)",
                    {QDate(2010, 3, 7), QDate(2010, 4, 1)}),
             qPrintable(f.lastError));
}
} // namespace

class TestErrorMessages : public QObject
{
    Q_OBJECT
private slots:
    void describer_data();
    void describer();
    void serverLanguage_data();
    void serverLanguage();
    void windows_data();
    void windows();
    void userKeyOverflow_data();
    void userKeyOverflow();
};

// Each row gives a statement, its bound values, and the message expected on SQLite and on
// PostgreSQL. An empty SQLite cell means the statement succeeds there, so the row is skipped.
void TestErrorMessages::describer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("sqlite"); // the description on SQLite; empty: no error there
    QTest::addColumn<QString>("postgres");

    QTest::newRow("syntax error") << "SELEC TypeID FROM DocumentType WHERE DocType = ?" << QVariantList{"Secret"}
                                  << "syntax error" << "syntax error";
    QTest::newRow("unterminated text") << "SELECT TypeID FROM DocumentType WHERE DocType = 'Secret" << QVariantList{}
                                       << "unrecognized token" << "unterminated quoted string";
    QTest::newRow("no such column") << "SELECT NoSuchColumn FROM DocumentType WHERE DocType = ?"
                                    << QVariantList{"Secret"} << "no such column: NoSuchColumn"
                                    << "column \"nosuchcolumn\" does not exist";
    QTest::newRow("no such table") << "SELECT x FROM NoSuchTable" << QVariantList{} << "no such table: NoSuchTable"
                                   << "relation \"nosuchtable\" does not exist";
    QTest::newRow("unique key") << "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"
                                << QVariantList{1, "Secret", 4242} << "UNIQUE constraint failed: DocumentType.TypeID"
                                << "duplicate key value violates unique constraint \"documenttype_pkey\"";
    QTest::newRow("missing value") << "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"
                                   << QVariantList{2, QVariant(), 4242}
                                   << "NOT NULL constraint failed: DocumentType.DocType"
                                   << "null value in column \"doctype\" of relation \"documenttype\" violates not-null "
                                      "constraint";
    // A UserID of 40000 does not fit its column: SQLite refuses it through a CHECK constraint,
    // PostgreSQL as out of range for smallint.
    QTest::newRow("user key beyond its column")
        << "INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
           "VALUES (?, ?, ?, 1, 0, 0, 1)"
        << QVariantList{40000, "Secret", "pw hash"} << "CHECK constraint failed" << "smallint out of range";
    // A text longer than its column takes (SQLite takes any length): the
    // field is named from the statement; two such texts name none.
    const QString longName = "Secret name of thirty-two chars.";
    QTest::newRow("text too long") << "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, ?)"
                                   << QVariantList{7, longName, 4242} << ""
                                   << "Doc Type is too long for the database (at most 25 characters).";
    QTest::newRow("text too long, update") << "UPDATE DocumentType SET DocType = ?, UpdatedBy = ? WHERE TypeID = ?"
                                           << QVariantList{longName, 4242, 1} << ""
                                           << "Doc Type is too long for the database (at most 25 characters).";
    // With two over-long texts in one statement, no single field can be named, so the message
    // falls back to "A text".
    QTest::newRow("two texts too long")
        << "INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, ?, ?)"
        << QVariantList{7, longName, "Secret particulars, thirty-four.", 4242} << ""
        << "A text is too long for the database (at most 25 characters).";
    // Only PostgreSQL refuses the text "Secret 42" as an integer; SQLite's CAST does not fail on
    // it.
    QTest::newRow("value of the wrong type") << "SELECT TypeID FROM DocumentType WHERE TypeID = CAST(? AS integer)"
                                             << QVariantList{"Secret 42"} << ""
                                             << "invalid input syntax for type integer";
}

// Real failures of both databases, through each way the program reads them:
// Qt's drivers (statements and result sets) and the row reader, which steps
// SQLite's statements and reads PostgreSQL's answers itself.
void TestErrorMessages::describer()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, sqlite);
    QFETCH(QString, postgres);
    Fixture f;
    // Picks this backend's expected text, and skips the row where the statement does not fail.
    const QString expected = f.isPostgres() ? postgres : sqlite;
    if (expected.isEmpty())
        QSKIP("no failure on this database");
    // Seeds key 1 so that the unique-key row collides and the update rows have a row to target.
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)"));
    QVERIFY(OpenConnection());

    QString error;
    QVERIFY(!gConnection->execute(sql, params, &error));
    QCOMPARE(error, expected);
    verifyPlain(error, params);

    // Statements that read are also run through a RecordSet and a RowReader. The failure may
    // surface at open or at the first next(), and either way it must give the same text.
    if (!sql.startsWith(QLatin1String("INSERT")) && !sql.startsWith(QLatin1String("UPDATE"))) {
        RecordSet rs;
        error.clear();
        if (rs.open(gConnection, sql, params, &error)) {
            QVERIFY(!rs.next());
            error = rs.readError();
        }
        QCOMPARE(error, expected);

        RowReader reader;
        error.clear();
        if (reader.open(gConnection, sql, params, &error)) {
            QVERIFY(!reader.next());
            error = reader.readError();
        }
        QCOMPARE(error, expected);
    }
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

// A server set up in another language writes its severity in that language;
// the reason stays, the prefix goes, as for an English one.
void TestErrorMessages::serverLanguage_data()
{
    // Feeds server texts straight to describeError. The severity prefix in another language is
    // removed, and the SQLSTATE code decides which reason is shown.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German, statement time-out")
        << QString::fromUtf8("FEHLER:  storniere Anfrage wegen Zeitüberschreitung der Anfrage\n(57014)") << "57014"
        << QString::fromUtf8("storniere Anfrage wegen Zeitüberschreitung der Anfrage");
    QTest::newRow("German, value quoted")
        << QString::fromUtf8("FEHLER:  ungültige Eingabesyntax für Typ integer: »Secret 42«") << "22P02"
        << QString::fromUtf8("ungültige Eingabesyntax für Typ integer");
    // Code 22001 is replaced by the program's own English text, whatever the server's language.
    QTest::newRow("French, value too long")
        << QString::fromUtf8("ERREUR:  valeur trop longue pour le type character varying(25)") << "22001"
        << QString::fromUtf8("A text is too long for the database (at most 25 characters).");
    QTest::newRow("Russian, key beyond its column") << QString::fromUtf8("ОШИБКА:  smallint вне диапазона") << "22003"
                                                    << QString::fromUtf8("smallint вне диапазона");
}

void TestErrorMessages::serverLanguage()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const QString message = describeError(DatabaseError{text, code, false});
    QCOMPARE(message, expected);
    // Also checks that the quoted value Secret 42, as in the German row, does not survive.
    verifyPlain(message, {"Secret 42"});
}

// Each row names a window action and an ALTER that renames a column that action reads. The action
// then fails with the given text.
void TestErrorMessages::windows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("postgres");
    const QString noBookmark = "ALTER TABLE Tavelin RENAME COLUMN Bookmark TO Bookmark2";
    QTest::newRow("search") << "search" << noBookmark << "no such column: Tavelin.Bookmark"
                            << "column tavelin.bookmark does not exist";
    QTest::newRow("index list") << "index list" << noBookmark << "no such column: Bookmark"
                                << "column \"bookmark\" does not exist";
    QTest::newRow("print copy") << "print" << "ALTER TABLE PrintSearchResult RENAME COLUMN Bookmark TO Bookmark2"
                                << "table PrintSearchResult has no column named Bookmark"
                                << "column \"bookmark\" of relation \"printsearchresult\" does not exist";
    QTest::newRow("file list report") << "file list" << "ALTER TABLE \"File\" RENAME COLUMN FileNumber TO FileNumber2"
                                      << "no such column: FileNumber" << "column \"filenumber\" does not exist";
}

// The lists, the reports and the print copy read and write through the
// database's own libraries: their failures read as every other failure does.
void TestErrorMessages::windows()
{
    QFETCH(QString, action);
    QFETCH(QString, alter);
    QFETCH(QString, sqlite);
    QFETCH(QString, postgres);
    Fixture f;
    addIndexRecord(f);
    // Logs in as user 1 with Modify rights, so the windows allow the actions.
    Fixture::setUser(1, "Modify");
    if (action == "index list") {
        frmIndexDocument w;
        // The column is renamed only after the window is built, so the failure comes from the
        // pressed action rather than from opening the window.
        QVERIFY2(f.exec(alter), qPrintable(f.lastError));
        press(&w, 1);
    } else if (action == "file list") {
        frmFile w;
        QVERIFY2(f.exec(alter), qPrintable(f.lastError));
        press(&w, 4);
        // The failed report must not produce a report.
        QCOMPARE(f.reports.size(), 0);
    } else {
        frmSearchDocument w;
        // The print case first runs a good search, expected to show no message. Only then is the
        // print table altered and the print button pressed.
        if (action == "print") {
            press(&w, "cmdSearch");
            QCOMPARE(f.takeMessages().size(), 0);
        }
        QVERIFY2(f.exec(alter), qPrintable(f.lastError));
        press(&w, action == "print" ? "cmd_2" : "cmdSearch");
        QCOMPARE(f.reports.size(), 0);
    }
    const auto shown = f.takeMessages();
    // Exactly one critical message, with the backend's plain reason.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QCOMPARE(shown[0].text, f.isPostgres() ? postgres : sqlite);
    verifyPlain(shown[0].text);
}

void TestErrorMessages::userKeyOverflow_data()
{
    // The largest key already present. The new user's key is expected to be one more.
    QTest::addColumn<int>("largest");
    QTest::addColumn<QString>("message");
    QTest::newRow("the last key left") << 32766 << "Saved Successfully.";
    QTest::newRow("no key left") << 32767 << "Overflow";
}

// A user's key is held in 16 bits at login: the users window gives no key
// beyond 32767, and says so as the other windows do for theirs.
void TestErrorMessages::userKeyOverflow()
{
    // With 32766 present, the new user gets 32767 and the save succeeds. With 32767 present, the
    // save is refused with "Overflow" before the database is asked.
    QFETCH(int, largest);
    QFETCH(QString, message);
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    f.addUser(largest, "Last", "pw", 1, 0, 0);
    Fixture::setUser(1, "Modify");
    frmLoginDetails w;
    control<QLineEdit>(&w, "txtUserName")->setText("Carol");
    control<QLineEdit>(&w, "txtPassword")->setText("pw");
    press(&w, 2);
    const auto shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    const bool saved = message == "Saved Successfully.";
    QCOMPARE(shown[0].icon, saved ? Msg::Icon::Information : Msg::Icon::Critical);
    // Admin, the largest user and, on success, the new user: 3 rows after a save, 2 after a
    // refusal.
    QCOMPARE(f.scalar("SELECT count(*) FROM Logins").toInt(), saved ? 3 : 2);
    if (saved)
        QCOMPARE(f.scalar("SELECT UserID FROM Logins WHERE UserID > ?", {largest}).toInt(), 32767);
    else
        QCOMPARE(control<QLineEdit>(&w, "txtUserName")->text(), QString("Carol"));
}

QTEST_MAIN(TestErrorMessages)
#include "tst_errorMessages.moc"
