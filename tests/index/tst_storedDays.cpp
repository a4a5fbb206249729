// Days written by other programs: a stored day followed by a time reads as
// that day in the search list and its print, in the index window's list and
// when a record is loaded; any other value is no day, as before. A range of
// days finds the days stored with a time.
#include "common/Fixture.h"

#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "platform/Environment.h"
#include "platform/NullableDatePicker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTableView>
#include <QtTest>

namespace {

// A record whose two days are stored as the texts given, as another
// program writes them.
void addRecord(Fixture &f, int id, const QString &docDate, const QString &followupDate)
{
    QVERIFY2(f.exec("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                    "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                    "VALUES (?, ?, ?, 1, 1, 1, 1, ?, '', '/d/x.pdf', 1, '', '', 1)",
                    {id, docDate, followupDate, QStringLiteral("Record %1").arg(id)}),
             qPrintable(f.lastError));
}

// The rows of a list as shown: each row's identifier, then the texts of the
// given columns.
QStringList shownRows(const QObject *window, const char *list, QList<int> columns)
{
    const QAbstractItemModel *m = control<QTableView>(window, QString::fromLatin1(list))->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells{m->index(r, 0).data().toString()};
        for (int c : columns)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

void setRange(QObject *window, const char *from, const char *to, const QDate &first, const QDate &last)
{
    auto *start = control<NullableDatePicker>(window, QString::fromLatin1(from));
    start->checkBox()->click();
    start->dateEdit()->setDate(first);
    control<NullableDatePicker>(window, QString::fromLatin1(to))->dateEdit()->setDate(last);
}

} // namespace

class TestStoredDays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readInEveryWindow_data();
    void readInEveryWindow();
    void rangeFindsDaysWithTime_data();
    void rangeFindsDaysWithTime();
    void daysBeforeTheYearOne();
};

void TestStoredDays::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void TestStoredDays::readInEveryWindow_data()
{
    if (testingPostgres())
        QSKIP("PostgreSQL keeps days in a date column, which holds no other text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("isDay"); // a day reads as 05/Jan/2024
    // Record 2 holds the stored value between record 1 (4 January) and
    // record 3 (6 January); a value that is no day stops the search list at
    // its row, and the index window's list (newest first) too.
    QTest::addColumn<QStringList>("searchIds");
    QTest::addColumn<QStringList>("indexIds");

    const QStringList all{"1", "2", "3"};
    QTest::newRow("day alone") << "2024-01-05" << true << all << all;
    QTest::newRow("space and time") << "2024-01-05 10:30:00" << true << all << all;
    QTest::newRow("T and time") << "2024-01-05T10:30:00" << true << all << all;
    QTest::newRow("T, time and zone") << "2024-01-05T00:00:00.000Z" << true << all << all;
    QTest::newRow("text after the day") << "2024-01-05garbage" << false << QStringList{"1"} << QStringList{"3"};
    QTest::newRow("lower-case t") << "2024-01-05t10:30:00" << false << QStringList{"1"} << QStringList{"3"};
    QTest::newRow("one-digit month") << "2024-1-05" << false << QStringList{"1", "3"} << QStringList{};
    QTest::newRow("no such day") << "2024-02-30 10:00" << false << QStringList{"1", "3"} << QStringList{};
}

void TestStoredDays::readInEveryWindow()
{
    QFETCH(QString, stored);
    QFETCH(bool, isDay);
    QFETCH(QStringList, searchIds);
    QFETCH(QStringList, indexIds);

    Fixture f;
    f.addLists();
    addRecord(f, 1, "2024-01-04", "2024-01-04");
    addRecord(f, 2, stored, stored);
    addRecord(f, 3, "2024-01-06", "2024-01-06");
    const QString day = isDay ? "05/Jan/2024" : "";
    const QMap<QString, QString> shownDay{{"1", "04/Jan/2024"}, {"2", day}, {"3", "06/Jan/2024"}};

    // The search list, and its print: the rows before a value that is no day.
    {
        frmSearchDocument w;
        press(&w, "cmdSearch");
        QStringList expected, printed;
        for (const QString &id : searchIds) {
            expected << id + ' ' + shownDay[id] + ' ' + shownDay[id];
            printed << shownDay[id];
        }
        QCOMPARE(shownRows(&w, "lstList", {3, 4}), expected);
        QCOMPARE(f.takeTexts(), isDay ? QStringList() : QStringList{"Type mismatch"});
        press(&w, "cmd_2");
        QCOMPARE(f.takeTexts(), QStringList());
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(allTexts(f.reports[0], "txtDocDate"), printed);
        QCOMPARE(allTexts(f.reports[0], "txtFollowupDate"), printed);
    }

    // The index window's list, newest first, up to a value that is no day.
    Env::setToday(QDate(2030, 7, 1));
    frmIndexDocument w;
    press(&w, 1);
    QStringList listed = shownRows(&w, "lstDocs", {3, 4}), expected;
    listed.sort();
    for (const QString &id : indexIds)
        expected << id + ' ' + shownDay[id] + ' ' + shownDay[id];
    QCOMPARE(listed, expected);
    QCOMPARE(f.takeTexts(), isDay ? QStringList() : QStringList{"Type mismatch"});

    // Loading the record (listed as a plain day, then stored as it was)
    // sets the pickers to the day, or passes them over without a message.
    QVERIFY(f.exec("UPDATE Tavelin SET DocDate = '2024-01-05', FollowupDate = '2024-01-05' WHERE IndexID = 2"));
    press(&w, 1);
    QVERIFY(f.exec("UPDATE Tavelin SET DocDate = ?, FollowupDate = ? WHERE IndexID = 2", {stored, stored}));
    auto *list = control<QTableView>(&w, "lstDocs");
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data().toString() == "2")
            list->setCurrentIndex(list->model()->index(r, 1));
    w.ListDblClick();
    QVERIFY(w.editMode());
    const QDate loaded = isDay ? QDate(2024, 1, 5) : QDate(2030, 7, 1);
    QCOMPARE(control<QDateEdit>(&w, "dtpDocDate")->date(), loaded);
    QCOMPARE(control<QDateEdit>(&w, "dtpFollowUp")->date(), loaded);
    QCOMPARE(f.takeTexts(), QStringList());
    Env::setToday(QDate());
}

void TestStoredDays::rangeFindsDaysWithTime_data()
{
    QTest::addColumn<QString>("picker"); // "dtpDocFrom" or "dtpFollowUpFrom"
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("ids");

    const QDate d(2024, 1, 5), lastDay(9999, 12, 31);
    for (const char *picker : {"dtpDocFrom", "dtpFollowUpFrom"}) {
        const QByteArray p(picker);
        QTest::newRow(p + ", one day") << QString(p) << d << d << QStringList{"2", "3"};
        QTest::newRow(p + ", two days") << QString(p) << d.addDays(-1) << d << QStringList{"1", "2", "3"};
        QTest::newRow(p + ", end before start") << QString(p) << d.addDays(1) << d << QStringList{};
        QTest::newRow(p + ", to the last day") << QString(p) << d.addDays(1) << lastDay << QStringList{"4", "5"};
        QTest::newRow(p + ", the last day alone") << QString(p) << lastDay << lastDay << QStringList{"5"};
    }
}

void TestStoredDays::rangeFindsDaysWithTime()
{
    QFETCH(QString, picker);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, ids);

    Fixture f;
    f.addLists();
    // Days with a time, as other programs write them into SQLite; a date
    // column of PostgreSQL keeps their day. The other date of each record
    // lies outside every range.
    const QStringList days{"2024-01-04 23:59:59", "2024-01-05", "2024-01-05T10:30:00", "2024-01-06T00:00:00.000Z",
                           "9999-12-31 12:00:00"};
    for (int i = 0; i < days.size(); ++i) {
        const bool doc = picker == "dtpDocFrom";
        addRecord(f, i + 1, doc ? days[i] : "1990-01-01", doc ? "1990-01-01" : days[i]);
    }
    frmSearchDocument w;
    setRange(&w, qPrintable(picker), picker == "dtpDocFrom" ? "dtpDocTo" : "dtpFollowUpTo", first, last);
    press(&w, "cmdSearch");
    QCOMPARE(shownRows(&w, "lstList", {}), ids);
    QCOMPARE(f.takeTexts(), QStringList());
}

void TestStoredDays::daysBeforeTheYearOne()
{
    // A date column of PostgreSQL holds days before the year 1, which another
    // program may write: no day of the lists, never shown as a day of our era.
    if (!testingPostgres())
        QSKIP("only a PostgreSQL date column holds such a day");
    Fixture f;
    f.addLists();
    addRecord(f, 1, "2024-01-04", "2024-01-04");
    addRecord(f, 2, "0044-03-15 BC", "0044-03-15 BC");
    frmSearchDocument search;
    press(&search, "cmdSearch");
    QCOMPARE(shownRows(&search, "lstList", {}), QStringList());
    QCOMPARE(f.takeTexts(), QStringList{"Type mismatch"});
    frmIndexDocument index;
    press(&index, 1);
    QCOMPARE(shownRows(&index, "lstDocs", {}), QStringList{"1"});
    QCOMPARE(f.takeTexts(), QStringList{"Type mismatch"});
}

QTEST_MAIN(TestStoredDays)
#include "tst_storedDays.moc"
