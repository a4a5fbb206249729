// The connection handle, transactions and the shared data routines.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/RowReader.h"
#include "data/GenMod.h"
#include "data/Rights.h"
#include "platform/ClickComboBox.h"
#include "platform/Settings.h"

#include <QListWidget>
#include <QtTest>

class TestConnection : public QObject
{
    Q_OBJECT
private slots:
    void outerResultSetSurvivesNestedOpenClose();
    void openTwiceAndCloseWhenEmpty();
    void failureAfterBeginLeavesNoChange();
    void missingDatabaseAndWrongPassword();
    void fixQuote_data();
    void fixQuote();
    void trimSpaces();
    void getFieldValueAndNextId();
    void failuresAnswerFixedValues();
    void fillComboAndList();
    void findComboIndex();
    void failureWhileReadingKeepsRowsRead();
    void rowReaderValues();
    void textComparisonIgnoresUnicodeCase();
};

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
    int count = 1;
    while (outer.next())
        ++count;
    QCOMPARE(count, 50);
    outer.close();
    QVERIFY(f.messages.isEmpty());
}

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
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 0);
    // And the database is free for the next save.
    QVERIFY(OpenConnection());
    QVERIFY(gConnection->beginTrans(&error));
    QVERIFY(gConnection->execute("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'A', 1)", {}, &error));
    QVERIFY(gConnection->commitTrans(&error));
    CloseConnection();
    QCOMPARE(f.scalar("SELECT count(*) FROM DocumentType").toInt(), 1);
}

void TestConnection::missingDatabaseAndWrongPassword()
{
    {
        Fixture f;
        f.breakDatabase();
        QVERIFY(!OpenConnection());
        const auto m = f.takeMessages();
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, QString("Database not found !\nPlease check your ODBC Datasource Configuration."));
        QCOMPARE(m[0].icon, Msg::Icon::Exclamation);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (!f.isPostgres())
            QVERIFY(!QFile::exists(f.folder() + "/Database/Tavelin.db")); // nothing created
    }
    if (!testingPostgres()) {
        // A file that is not a database: the same message, and nothing left open.
        Fixture f;
        f.breakDatabase();
        QFile file(f.folder() + "/Database/Tavelin.db");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!OpenConnection());
        QVERIFY(f.takeTexts().value(0).startsWith("Database not found !"));
        QVERIFY(gConnection && !gConnection->isOpen());
    }
    if (testingPostgres()) {
        Fixture f;
        AppSettings::setValue("Database/Password", "wrong password");
        QVERIFY(!OpenConnection());
        QCOMPARE(f.takeTexts(), QStringList{"Incorrect User Name or Password."});
    }
}

void TestConnection::fixQuote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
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
    QCOMPARE(TrimSpaces("  a b  "), QString("a b"));
    QCOMPARE(TrimSpaces("\ta\t"), QString("\ta\t"));
    QCOMPARE(TrimSpaces("   "), QString());
}

void TestConnection::getFieldValueAndNextId()
{
    Fixture f;
    QVERIFY(OpenConnection());
    QCOMPARE(GetFieldValue("TypeID", "DocumentType"), QString());
    QCOMPARE(GetFieldValue("Max(TypeID)", "DocumentType"), QString("0"));
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(1));
    for (int id : {1, 2, 7})
        QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)", {id, QString::number(id)}));
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(8));
    QCOMPARE(GetFieldValue("DocType", "DocumentType WHERE TypeID = ?", {7}), QString("7"));
    QVERIFY(RecordExists("TypeID", "DocumentType WHERE TypeID = ?", {2}));
    QVERIFY(!RecordExists("TypeID", "DocumentType WHERE TypeID = ?", {3}));
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (2147483647, 'max', 1)"));
    QCOMPARE(GetNextID("TypeID", "DocumentType"), qint64(2147483648LL));
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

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
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Beta  ', 1), (2, 'Alpha', 1)"));
    QVERIFY(OpenConnection());
    ClickComboBox combo;
    int clicks = 0;
    connect(&combo, &ClickComboBox::Click, [&] { ++clicks; });
    combo.addItem("old", 99);
    // A failing query still clears the old entries.
    FillCombo("TypeID, DocType", "NoSuchTable", &combo);
    QCOMPARE(combo.count(), 0);
    QCOMPARE(f.takeMessages().size(), 1);
    FillCombo("TypeID, DocType", "DocumentType ORDER BY casefold(DocType)", &combo);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("Alpha"));
    QCOMPARE(combo.itemText(1), QString("Beta"));
    QCOMPARE(combo.itemData(1).toInt(), 1);
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(clicks, 0);

    QListWidget list;
    FillList("TypeID, DocType", "DocumentType WHERE TypeID = ?", &list, {2});
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->data(Qt::UserRole).toInt(), 2);

    f.addUser(1, "Admin", "pw", 0, 0, 1);
    FillUserList("UserID, UserName", "Logins ORDER BY UserName DESC", &list);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.item(0)->text(), QString("Admin"));
    CloseConnection();
    QVERIFY(f.messages.isEmpty());
}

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
    QCOMPARE(clicked, QList<int>{0});
    clicked.clear();
    QCOMPARE(FindComboIndex(QString("9"), &combo), -1);
    QCOMPARE(clicked, QList<int>{0});
    QVERIFY(f.messages.isEmpty());
    combo.clear();
    QCOMPARE(FindComboIndex(5, &combo), -1);
    QCOMPARE(f.takeMessages().size(), 1);
}

void TestConnection::textComparisonIgnoresUnicodeCase()
{
    Fixture f;
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, ?, 1)", {QString::fromUtf8("Élan")}));
    QVERIFY(OpenConnection());
    QVERIFY(RecordExists("TypeID", "DocumentType WHERE casefold(DocType) = casefold(?)", {QString::fromUtf8("éLAN")}));
    const QString like = QStringLiteral("DocumentType WHERE casefold(DocType)") + likeOperator(*gConnection);
    QVERIFY(RecordExists("TypeID", like, {QString::fromUtf8("%LA%")}));
    QVERIFY(RecordExists("TypeID", like, {QString::fromUtf8("_lan")}));
    QVERIFY(!RecordExists("TypeID", like, {QString::fromUtf8("\\%")}));
    CloseConnection();
    // The unique index refuses the same name in another letter case.
    QVERIFY(!f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (2, ?, 1)", {QString::fromUtf8("ÉLAN")}));
    QVERIFY(f.messages.isEmpty());
}

void TestConnection::failureWhileReadingKeepsRowsRead()
{
    Fixture f;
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
    QCOMPARE(combo.count(), f.isPostgres() ? 0 : 2);
    QCOMPARE(combo.currentIndex(), -1);
}

void TestConnection::rowReaderValues()
{
    Fixture f;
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
        texts << QString::fromUtf8(TrimSpacesUtf8(rs.text(1)));
        QVERIFY(rs.isNull(2));
        QVERIFY(!rs.isNull(1));
        QVERIFY(!rs.date(1).isValid());
    }
    QVERIFY(rs.readError().isEmpty());
    QCOMPARE(ids, (QList<qint64>{7, 2147483647}));
    QCOMPARE(texts, (QStringList{QString::fromUtf8("\u00c4rger \U0001F4C4"), ""}));

    // A statement that cannot run says why.
    QVERIFY(OpenConnection());
    QVERIFY(!rs.open(gConnection, "SELECT NoSuchColumn FROM DocumentType", {}, &error));
    QVERIFY(!error.isEmpty());
    CloseConnection();
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
