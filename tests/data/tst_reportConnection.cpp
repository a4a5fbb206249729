// The reports' own connection, kept between prints: a print that finds it
// gone (the server restarted, or ended its session) opens it again and shows
// its preview; a server that is really away still gives a message.
#include "common/Fixture.h"

#include "data/Connection.h"
#include "data/SearchResultCopy.h"
#include "data/TavelinDE.h"
#include "index/frmSearchDocument.h"
#include "lists/frmFile.h"

#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {
void addRecords(Fixture &f)
{
    f.addLists();
    for (int id : {1, 2})
        QVERIFY2(f.exec("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                        "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                        "VALUES (?, ?, ?, 1, 1, 1, 1, ?, '', '/d/a.pdf', 1, '', '', 1)",
                        {id, QDate(2010, 3, id), QDate(2010, 4, 1), QStringLiteral("Lease %1").arg(id)}),
                 qPrintable(f.lastError));
}

// Ends the reports' connection as a server restart does: on PostgreSQL
// another connection (the fixture's) ends its server process; SQLite has no
// server, so the connection is closed.
void endReportConnection(Fixture &f)
{
    const ConnectionRef con = TavelinDE::instance().DECon();
    QVERIFY(con && con->isOpen());
    if (!f.isPostgres()) {
        con->database().close();
        return;
    }
    QSqlQuery q(con->database());
    QVERIFY(q.exec("SELECT pg_backend_pid()") && q.next());
    const int pid = q.value(0).toInt();
    q.finish();
    QVERIFY(f.scalar("SELECT pg_terminate_backend(?, 10000)", {pid}).toBool());
}
} // namespace

class TestReportConnection : public QObject
{
    Q_OBJECT
private slots:
    void keptConnectionGone_data();
    void keptConnectionGone();
};

void TestReportConnection::keptConnectionGone_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("serverAway");
    QTest::addColumn<QString>("message"); // when the server is away
    // The search list is first copied through the windows' connection,
    // which says that the database is not found.
    const QString notFound = "Database not found !\nPlease check your Database settings.";
    QTest::newRow("search list, server back") << "search" << false << "";
    QTest::newRow("search list, server away") << "search" << true << notFound;
    QTest::newRow("file list, server back") << "file" << false << "";
    QTest::newRow("file list, server away") << "file" << true << "The connection is not open.";
}

// The print after the connection's end shows the rows of that moment (a
// file another workstation added meanwhile, the search list's rows once) and
// no message; with the server away, the message and no preview.
void TestReportConnection::keptConnectionGone()
{
    QFETCH(QString, window);
    QFETCH(bool, serverAway);
    QFETCH(QString, message);
    Fixture f;
    addRecords(f);
    Fixture::setUser(1, "Modify");
    std::unique_ptr<QWidget> w;
    if (window == "search") {
        w = std::make_unique<frmSearchDocument>();
        press(w.get(), "cmdSearch");
    } else {
        w = std::make_unique<frmFile>();
    }
    auto print = [&] { press(w.get(), window == "search" ? "cmd_2" : "cmd_4"); };
    print();
    QCOMPARE(f.takeMessages().size(), 0);
    QCOMPARE(f.reports.size(), 1);

    endReportConnection(f);
    QVERIFY(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (2, 'F-2', '', 1)"));
    if (serverAway)
        f.breakDatabase();
    print();
    if (serverAway) {
        const auto shown = f.takeMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(f.reports.size(), 1);
        return;
    }
    QCOMPARE(f.takeMessages().size(), 0);
    QCOMPARE(f.reports.size(), 2);
    if (window == "search") {
        QCOMPARE(allTexts(f.reports[1], "txtTitle1"), (QStringList{"Lease 1", "Lease 2"}));
        QCOMPARE(f.scalar("SELECT count(*) FROM PrintSearchResult WHERE PrintKey = ?", {SearchResultCopy::runKey()})
                     .toInt(),
                 2);
    } else {
        QCOMPARE(allTexts(f.reports[1], "txtFileNumber"), (QStringList{"F-1", "F-2"}));
    }
    // And the connection opened again is kept for the next print.
    const ConnectionRef kept = TavelinDE::instance().DECon();
    print();
    QCOMPARE(f.takeMessages().size(), 0);
    QCOMPARE(f.reports.size(), 3);
    QCOMPARE(TavelinDE::instance().DECon(), kept);
}

QTEST_MAIN(TestReportConnection)
#include "tst_reportConnection.moc"
