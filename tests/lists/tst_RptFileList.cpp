// The printed file list, read through the report data environment.
#include "common/Fixture.h"
#include "data/TavelinDE.h"
#include "lists/RptFileList.h"
#include "platform/ReportPreview.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QtTest>

namespace {

// Inserts one file row with key, number and particulars; the particulars default to an empty
// string rather than null, UpdatedBy is always 1, and a failed insert fails the test with the
// fixture's last error.
void addFile(Fixture &f, int id, const QString &number, const QString &particulars = QString(""))
{
    QVERIFY2(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, ?, 1)",
                    {id, number, particulars}),
             qPrintable(f.lastError));
}

} // namespace

class TestFileList : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so each test starts with no report handler, no report data
    // environment and no preview window left open by the test before it.
    void cleanup();
    void rowsInFileNumberOrderOverPages();
    void showingAgainRefreshesTheOpenPreview();
    void unreachableDatabase();
};

void TestFileList::cleanup()
{
    // The handler of rowsInFileNumberOrderOverPages captures a local list by reference, so it has
    // to be cleared here before that list is gone.
    ReportPreview::setHandler({});
    TavelinDE::release();
    closeReportPreviews();
}

void TestFileList::rowsInFileNumberOrderOverPages()
{
    Fixture f;
    QList<Report::LaidOut> shown;
    ReportPreview::setHandler([&](const Report::LaidOut &r) { shown << r; });

    // Letter case does not decide the order; the key does not either.
    addFile(f, 1, "b-02", "second");
    addFile(f, 2, "A-01", "first");
    addFile(f, 3, "a-03");
    QStringList expected{"A-01", "a-03", "b-02"};
    // Inserted in reverse: i = 0 gives C-119 with key 10 and i = 119 gives C-000 with key 129, so
    // key order is the opposite of the expected ascending C-000 … C-119.
    for (int i = 0; i < 120; ++i) {
        const QString number = QString("C-%1").arg(119 - i, 3, 10, QChar('0'));
        addFile(f, 10 + i, number, "p " + number);
    }
    for (int i = 0; i < 120; ++i)
        expected << QString("C-%1").arg(i, 3, 10, QChar('0'));
    // The widest texts the boxes take.
    const QString widest(25, QChar('W')), widestParticulars(25, QChar('@'));
    addFile(f, 200, widest, widestParticulars);
    expected << widest;

    ShowFileList();
    QCOMPARE(shown.size(), 1);
    const Report::LaidOut &r = shown[0];
    QCOMPARE(r.name, QStringLiteral("RptFileList"));
    QCOMPARE(r.caption, QStringLiteral("File List"));
    QVERIFY(r.maximized);
    QCOMPARE(allTexts(r, "txtFileNumber"), expected);
    const QStringList particulars = allTexts(r, "txtParticulars");
    // The first three rows in number order are A-01 "first", a-03 with the empty default, and b-02
    // "second".
    QCOMPARE(particulars.mid(0, 3), (QStringList{"first", "", "second"}));

    const int n = int(r.pages.size());
    QVERIFY(n >= 3);
    for (int p = 0; p < n; ++p) {
        const Report::Page &page = r.pages[p];
        QCOMPARE(page.textsOf("lblTitle"), QStringList{"File List"});
        QCOMPARE(page.textsOf("Label1"), QStringList{"File Number"});
        QCOMPARE(page.textsOf("Label2"), QStringList{"Particulars"});
        QCOMPARE(page.textsOf("Label3"), QStringList{QString("%1 of %2").arg(p + 1).arg(n)});
        // The headings lie between two rules; the page number below a rule.
        qreal above = -1, below = -1, foot = -1;
        for (const Report::LineItem &l : page.lines) {
            if (l.name == QLatin1String("Line1"))
                above = l.line.y1();
            else if (l.name == QLatin1String("Line2"))
                below = l.line.y1();
            else if (l.name == QLatin1String("Line3"))
                foot = l.line.y1();
        }
        const Report::TextItem *heading = page.find("Label1");
        QVERIFY(above < heading->rect.top() && heading->rect.bottom() <= below);
        QVERIFY(below < page.find("txtFileNumber")->rect.top());
        QVERIFY(foot < page.find("Label3")->rect.top());
        QCOMPARE(page.find("Label3")->align, Qt::AlignRight);
        // One line per file.
        QCOMPARE(page.find("txtFileNumber")->lines.size(), 1);
    }
    // Each column shows 25 characters whole.
    QImage points(1, 1, QImage::Format_RGB32);
    points.setDotsPerMeterX(qRound(72 / 0.0254));
    points.setDotsPerMeterY(qRound(72 / 0.0254));
    const Report::Page last = r.pages.last();
    for (const auto &[name, text] : {std::pair{"txtFileNumber", widest}, {"txtParticulars", widestParticulars}}) {
        const Report::TextItem *item = nullptr;
        for (const Report::TextItem &t : last.texts)
            if (t.name == QLatin1String(name) && t.text == text)
                item = &t;
        QVERIFY2(item, name);
        // The measured width of the 25-character text must fit inside its box, so neither column
        // clips its widest allowed value.
        QVERIFY2(QFontMetricsF(item->font, &points).horizontalAdvance(text) <= item->rect.width(), name);
    }
    QVERIFY(f.messages.isEmpty());
}

void TestFileList::showingAgainRefreshesTheOpenPreview()
{
    Fixture f;
    // With no handler, ShowFileList opens the real preview window (offscreen) instead of handing
    // the layout to a callback.
    ReportPreview::setHandler({}); // the real preview window, offscreen
    addFile(f, 1, "F1");
    ShowFileList();
    ReportPreview::Window *w = ReportPreview::openWindow("RptFileList");
    QVERIFY(w);
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(allTexts(w->report(), "txtFileNumber"), QStringList{"F1"});

    // A file saved meanwhile shows in the same preview.
    addFile(f, 2, "F0");
    ShowFileList();
    // The same window pointer comes back: a second showing refreshes the open preview and lists F0
    // before F1, instead of opening a new one.
    QCOMPARE(ReportPreview::openWindow("RptFileList"), w);
    QCOMPARE(allTexts(w->report(), "txtFileNumber"), (QStringList{"F0", "F1"}));
    int previews = 0;
    for (QWidget *tw : QApplication::topLevelWidgets())
        if (qobject_cast<ReportPreview::Window *>(tw))
            ++previews;
    QCOMPARE(previews, 1);
    QVERIFY(f.messages.isEmpty());
}

void TestFileList::unreachableDatabase()
{
    Fixture f;
    f.breakDatabase();
    // With the database broken, one critical message is shown and no preview window is opened.
    ShowFileList();
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.messages[0].icon, Msg::Icon::Critical);
    QVERIFY(!ReportPreview::openWindow("RptFileList"));
}

QTEST_MAIN(TestFileList)
#include "tst_RptFileList.moc"
