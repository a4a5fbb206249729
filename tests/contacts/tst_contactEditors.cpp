// The internet references and important contacts windows, run over both from
// one table: the save sequence, validation, duplicates, the list panel with
// "Show all" and the name search, loading, failures and the keyboard order.
#include "common/Fixture.h"

#include "app/ChildWindow.h"
#include "contacts/SearchListEditor.h"
#include "data/Connection.h"
#include "data/DbSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// One of the twins: its window, table and controls.
struct Twin
{
    // The window's object name, as CreateChildWindow takes it. The table is written as the SQL
    // needs it, quoted for "References", and key is its key column.
    const char *window;
    const char *table;
    const char *key;
    QStringList columns; // text columns in table order, the name first
    QStringList boxes;   // their boxes, in the same order
    // Object name of the window's list of records.
    const char *list;
    const char *multiBox; // the box of several lines, and its column
    const char *multiColumn;
    // The warnings expected for a missing name and for a name already stored.
    const char *missingName;
    const char *duplicate;
    // Whether chkShowAll is ticked when the window opens: true for references, false for contacts.
    bool showAllAtLoad;
};

// The order must match the enum below: Refs is 0, Contacts is 1.
const Twin twins[] = {
    {"frmReferences", "\"References\"", "RefID", {"RefName", "Particulars", "OnlineLink"},
     {"txtRefName", "txtParticulars", "txtLink"}, "lstRef", "txtParticulars", "Particulars", "Please specify Reference name.",
     "Duplicate Reference details not allowed.", true},
    {"frmImpContacts", "Contacts", "ContactID",
     {"FullName", "Add1", "Add2", "Add3", "Phone", "Cell", "Fax", "Email", "Remarks"},
     {"txtName", "txtAdd1", "txtAdd2", "txtAdd3", "txtPhone", "txtCell", "txtFax", "txtEmail", "txtRemarks"},
     "lstContacts", "txtRemarks", "Remarks", "Please specify Contact name.", "Duplicate Contact details not allowed.", false},
};
enum { Refs, Contacts };

// Saves by the window must write this id into UpdatedBy; seed writes 9 and OtherWorkstation writes
// 3, so each row shows who wrote it.
const int UserId = 7;

QString boxText(QWidget *w, const QString &name)
{
    // A QPlainTextEdit is read as plain text, and any other box is taken as a QLineEdit.
    QWidget *box = control<QWidget>(w, name);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        return plain->toPlainText();
    return qobject_cast<QLineEdit *>(box)->text();
}

void setBoxText(QWidget *w, const QString &name, const QString &text)
{
    QWidget *box = control<QWidget>(w, name);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setPlainText(text);
    else
        qobject_cast<QLineEdit *>(box)->setText(text);
}

// A stored row: the name, and "<column> <key>" in the other columns.
void seed(Fixture &f, int twin, int key, const QString &name)
{
    const Twin &t = twins[twin];
    // The values are the key, the name, and "<column> <key>" for each further column. For example,
    // references key 2 gives "Particulars 2" and "OnlineLink 2", with one "?" per value.
    QVariantList values{key, name};
    QStringList marks{"?", "?"};
    for (int i = 1; i < t.columns.size(); ++i) {
        values << QString("%1 %2").arg(t.columns[i]).arg(key);
        marks << "?";
    }
    // For references this becomes INSERT INTO "References" (RefID, RefName, Particulars,
    // OnlineLink, UpdatedBy) VALUES (?, ?, ?, ?, 9).
    QVERIFY2(f.exec(QString("INSERT INTO %1 (%2, %3, UpdatedBy) VALUES (%4, 9)")
                        .arg(t.table, t.key, t.columns.join(", "), marks.join(", ")),
                    values),
             qPrintable(f.lastError));
}

// Every row: key, text columns, UpdatedBy, as texts.
QList<QStringList> tableRows(Fixture &f, int twin)
{
    const Twin &t = twins[twin];
    QList<QStringList> out;
    // Rows come in key order and every value becomes text, so whole tables compare as lists of
    // strings.
    for (const QVariantList &row :
         f.rows(QString("SELECT %1, %2, UpdatedBy FROM %3 ORDER BY %1").arg(t.key, t.columns.join(", "), t.table))) {
        QStringList texts;
        for (const QVariant &v : row)
            texts << v.toString();
        out << texts;
    }
    return out;
}

// Types the name and, in every other box, a text with spaces around it (and
// line breaks in the boxes of several lines).
void fill(QWidget *w, int twin, const QString &name)
{
    const Twin &t = twins[twin];
    setBoxText(w, t.boxes[0], name);
    for (int i = 1; i < t.boxes.size(); ++i) {
        // A box is taken as several lines by its type, not by its name.
        const bool multi = qobject_cast<QPlainTextEdit *>(control<QWidget>(w, t.boxes[i]));
        // One-line boxes get "  v<i> ", for example "  v1 " in box 1; a box of several lines gets
        // " it's\nline 2 \n".
        setBoxText(w, t.boxes[i], multi ? QString(" it's\nline 2 \n") : QString("  v%1 ").arg(i));
    }
}

// The row a save of fill() writes.
QStringList filledRow(int twin, int key, const QString &storedName)
{
    const Twin &t = twins[twin];
    QStringList row{QString::number(key), storedName};
    // Stored forms: one-line boxes lose their outer spaces, leaving "v<i>". In the multi-line text
    // only the leading space goes, the apostrophe becomes a backquote, and the trailing space and
    // line break stay.
    for (int i = 1; i < t.boxes.size(); ++i)
        row << (t.boxes[i] == "txtParticulars" || t.boxes[i] == "txtRemarks" ? QString("it`s\nline 2 \n")
                                                                             : QString("v%1").arg(i));
    row << QString::number(UserId);
    return row;
}

std::unique_ptr<SearchListEditor> openWindow(int twin)
{
    // A window that is not a SearchListEditor is deleted and the result is null, so the caller's
    // QVERIFY(w) fails.
    QWidget *w = CreateChildWindow(twins[twin].window);
    auto *editor = qobject_cast<SearchListEditor *>(w);
    if (!editor)
        delete w;
    return std::unique_ptr<SearchListEditor>(editor);
}

QTreeWidget *list(QWidget *w, int twin)
{
    return control<QTreeWidget>(w, twins[twin].list);
}

// The names the list shows, top to bottom.
QStringList listedNames(QWidget *w, int twin)
{
    QStringList out;
    QTreeWidget *l = list(w, twin);
    // Column 1 holds the name; column 0 holds the key.
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(1);
    return out;
}

bool panelShown(QWidget *w)
{
    // isHidden, not isVisible, so the panel can be checked in a window that was never shown.
    return !control<QWidget>(w, "fraList")->isHidden();
}

// Double-clicks the listed row with this name.
void doubleClickRow(QWidget *w, int twin, const QString &name)
{
    // Mouse clicks need a shown and exposed window.
    if (!w->isVisible()) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    QTreeWidget *l = list(w, twin);
    const auto found = l->findItems(name, Qt::MatchExactly, 1);
    // Exactly one listed row must carry the name.
    QCOMPARE(found.size(), 1);
    l->setCurrentItem(found[0]);
    // The panel has just been shown: wait until its list is laid out.
    QTRY_VERIFY(l->viewport()->rect().contains(l->visualItemRect(found[0]).center()));
    const QRect rect = l->visualItemRect(found[0]);
    // A click selects the row, as the user's first click does; then the double-click.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, rect.center());
}

// Another workstation saving a record named "Same" with key 1: its save holds
// the table's lock with the row written for a while, then commits.
class OtherWorkstation : public QThread
{
public:
    explicit OtherWorkstation(int twin)
        : m_twin(twin)
    {
    }
    // Released once the row is written, or at once when opening, starting the save or writing
    // fails, so the test thread never waits forever.
    QSemaphore written;
    // Read by the test thread only after written is acquired or the thread has ended.
    QString error;

protected:
    void run() override
    {
        const Twin &t = twins[m_twin];
        // A connection of its own, opened from the settings, as a separate workstation would have.
        auto db = std::make_shared<DbConnection>();
        // Every text column gets an empty literal, and the name gets 'Same'.
        QStringList marks(t.columns.size(), "''");
        marks[0] = "'Same'";
        // The chain stops at the first step that fails, leaving its text in error.
        if (db->open(DbSettings::load(), &error) && db->beginSave(t.table, &error)
            && db->execute(QString("INSERT INTO %1 (%2, %3, UpdatedBy) VALUES (1, %4, 3)")
                               .arg(t.table, t.key, t.columns.join(", "), marks.join(", ")),
                           {}, &error)) {
            written.release();
            // The lock is held with the row written for 400 ms, long enough for the test's save to
            // start and wait on it.
            msleep(400);
            // A failing commit also leaves its text in error, which the test checks after wait.
            db->commitTrans(&error);
        } else {
            written.release();
        }
    }

private:
    int m_twin;
};

} // namespace

class TestContactEditors : public QObject
{
    Q_OBJECT
private slots:
    void saveSequence_data();
    void saveSequence();
    void validation_data();
    void validation();
    void duplicates_data();
    void duplicates();
    void searchSemantics_data();
    void searchSemantics();
    void referencesShowAllSequence();
    void contactsEditTicksShowAll();
    void contactsListShowsNumbersWhole_data();
    void contactsListShowsNumbersWhole();
    void showAllLabelToggles_data();
    void showAllLabelToggles();
    void loadingFromTheList_data();
    void loadingFromTheList();
    void saveWithThePanelShown();
    void listFailuresKeepTheRows_data();
    void listFailuresKeepTheRows();
    void twoWorkstationsSaveAtOnce_data();
    void twoWorkstationsSaveAtOnce();
    void recordRemovedMeanwhile_data();
    void recordRemovedMeanwhile();
    void keyboardOrderAndEsc_data();
    void keyboardOrderAndEsc();
};

void TestContactEditors::saveSequence_data()
{
    QTest::addColumn<int>("twin");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Two windows by four rights levels by new or loaded by two names gives 32 rows, named for
    // example "frmReferences/Save/loaded/O`Hara`s  desk". The second name tests storing: outer
    // spaces go, the inner double space stays and apostrophes become backquotes.
    for (int twin : {Refs, Contacts})
        for (const QString level : {"User", "Save", "Modify", ""})
            for (bool loaded : {false, true})
                for (const auto &[typed, stored] :
                     {std::pair<QString, QString>{"City Library", "City Library"}, {"  O'Hara's  desk ", "O`Hara`s  desk"}})
                    QTest::addRow("%s/%s/%s/%s", twins[twin].window, level.isEmpty() ? "empty" : qPrintable(level),
                                  loaded ? "loaded" : "new", qPrintable(stored))
                        << twin << level << loaded << typed << stored;
}

void TestContactEditors::saveSequence()
{
    QFETCH(int, twin);
    QFETCH(QString, level);
    QFETCH(bool, loaded);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    Fixture f;
    // Key 4 is taken, so a new record must get 5.
    seed(f, twin, 4, "Other");
    if (loaded)
        seed(f, twin, 5, "Old name");
    const auto before = tableRows(f, twin);
    // The level is the rights string; the empty level is a user with no rights text.
    Fixture::setUser(UserId, level);
    auto w = openWindow(twin);
    QVERIFY(w);
    if (loaded) {
        w->LoadRecord(5);
        QVERIFY(w->editMode());
        QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), QString("Old name"));
    }
    fill(w.get(), twin, typed);
    // Left-over search text, to show that a save empties the search box as well.
    setBoxText(w.get(), "txtSearchName", "left over");

    // cmd_2 is the save button in these windows.
    press(w.get(), "cmd_2");

    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QString refusal;
    // "User" may not save at all, and a loaded record needs "Modify". A new record saves at
    // "Save", "Modify" or the empty level.
    if (level == "User")
        refusal = "You donot have rights to Save or Modify data.";
    else if (loaded && level != "Modify")
        refusal = "You donot have rights to Modify data.";
    if (!refusal.isEmpty()) {
        QCOMPARE(messages[0].text, refusal);
        QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
        // A refused save leaves the table, the typed name and the edit mode as they were.
        QCOMPARE(tableRows(f, twin), before);
        QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), typed);
        QCOMPARE(w->editMode(), loaded);
        return;
    }
    QCOMPARE(messages[0].text, QString("Saved Successfully."));
    QCOMPARE(messages[0].icon, Msg::Icon::Information);
    auto expected = before;
    // Row index 1 is key 5, after key 4; a new record adds key 5 at the end.
    if (loaded)
        expected[1] = filledRow(twin, 5, stored);
    else
        expected << filledRow(twin, 5, stored); // the largest key plus one
    QCOMPARE(tableRows(f, twin), expected);
    // Ready for the next record: every box empty, the search box too.
    for (const QString &box : twins[twin].boxes)
        QVERIFY2(boxText(w.get(), box).isEmpty(), qPrintable(box));
    // Saving ends editing and hides the list panel.
    QVERIFY(boxText(w.get(), "txtSearchName").isEmpty());
    QVERIFY(!w->editMode());
    QCOMPARE(w->recordId(), 0);
    QVERIFY(!panelShown(w.get()));
}

void TestContactEditors::validation_data()
{
    QTest::addColumn<int>("twin");
    // One entry per box in table order, the name first.
    QTest::addColumn<QStringList>("typed"); // per box, in order
    QTest::addColumn<QString>("message");
    QTest::newRow("references: nothing") << int(Refs) << QStringList{"", "", ""}
                                         << "Please specify Reference name.";
    // A name of spaces only counts as no name, even when other boxes are filled.
    QTest::newRow("references: blank name, a link") << int(Refs) << QStringList{"   ", "p", "http://x"}
                                                    << "Please specify Reference name.";
    // References need a link, but their particulars may stay empty.
    QTest::newRow("references: no link") << int(Refs) << QStringList{"Name", "p", "  "} << "Please specify Link.";
    QTest::newRow("references: no particulars") << int(Refs) << QStringList{"Name", "", "http://x"}
                                                << "Saved Successfully.";
    QTest::newRow("contacts: blank name") << int(Contacts)
                                          << QStringList{"  ", "a", "b", "c", "1", "2", "3", "e", "r"}
                                          << "Please specify Contact name.";
    QTest::newRow("contacts: only a name") << int(Contacts) << QStringList{"Name", "", "", "", "", "", "", "", ""}
                                           << "Saved Successfully.";
}

void TestContactEditors::validation()
{
    QFETCH(int, twin);
    QFETCH(QStringList, typed);
    QFETCH(QString, message);

    Fixture f;
    Fixture::setUser(UserId, "Modify");
    auto w = openWindow(twin);
    for (int i = 0; i < typed.size(); ++i)
        setBoxText(w.get(), twins[twin].boxes[i], typed[i]);
    press(w.get(), "cmd_2");
    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    const auto rows = tableRows(f, twin);
    if (message != "Saved Successfully.") {
        QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
        QVERIFY(rows.isEmpty());
        // A refused save keeps what was typed in the name box.
        QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), typed[0]);
        return;
    }
    // Empty boxes are stored as empty texts.
    QStringList expected{"1"};
    // An empty table, so the saved record gets key 1.
    for (const QString &text : typed)
        expected << text;
    expected << QString::number(UserId);
    QCOMPARE(rows, QList<QStringList>{expected});
    // The last text column must hold no NULL, so empty boxes are stored as empty text.
    QCOMPARE(f.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(twins[twin].table, twins[twin].columns.last())).toInt(), 0);
}

void TestContactEditors::duplicates_data()
{
    QTest::addColumn<int>("twin");
    // Names match whatever their letter case, beyond ASCII as well. An apostrophe matches a
    // backquote, and outer spaces are ignored.
    QTest::addColumn<int>("load"); // the stored key to load first, or 0
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");
    for (int twin : {Refs, Contacts}) {
        const char *w = twins[twin].window;
        // Stored: 1 "Ärztekammer Nord", 2 "O`Neill", 3 "plain".
        QTest::addRow("%s: new, other case", w) << twin << 0 << "PLAIN" << true;
        QTest::addRow("%s: new, other case beyond ASCII", w) << twin << 0 << "äRZTEKAMMER nord" << true;
        QTest::addRow("%s: new, apostrophe for a backquote", w) << twin << 0 << "o'neill" << true;
        QTest::addRow("%s: new, backquote typed", w) << twin << 0 << "O`Neill" << true;
        QTest::addRow("%s: new, spaces around", w) << twin << 0 << "  plain  " << true;
        QTest::addRow("%s: new, other name", w) << twin << 0 << "plainer" << false;
        // A loaded record may keep its own name, even in another case; renaming it to another
        // record's name is refused.
        QTest::addRow("%s: loaded, own name unchanged", w) << twin << 3 << "plain" << false;
        QTest::addRow("%s: loaded, own name in other case", w) << twin << 1 << "ÄRZTEKAMMER NORD" << false;
        QTest::addRow("%s: loaded, renamed to another", w) << twin << 3 << "o'NEILL" << true;
    }
}

void TestContactEditors::duplicates()
{
    QFETCH(int, twin);
    QFETCH(int, load);
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);

    Fixture f;
    seed(f, twin, 1, "Ärztekammer Nord");
    seed(f, twin, 2, "O`Neill");
    seed(f, twin, 3, "plain");
    const auto before = tableRows(f, twin);
    Fixture::setUser(UserId, "Modify");
    auto w = openWindow(twin);
    if (load)
        w->LoadRecord(load);
    setBoxText(w.get(), twins[twin].boxes[0], typed);
    if (twin == Refs)
        setBoxText(w.get(), "txtLink", "Link 1"); // the same link as row 1: only the name counts
    press(w.get(), "cmd_2");
    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    if (duplicate) {
        QCOMPARE(messages[0].text, QString(twins[twin].duplicate));
        QCOMPARE(messages[0].icon, Msg::Icon::Exclamation);
        QCOMPARE(tableRows(f, twin), before);
        // A refused duplicate keeps the typed text and the edit mode.
        QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), typed);
        QCOMPARE(w->editMode(), load != 0);
    } else {
        QCOMPARE(messages[0].text, QString("Saved Successfully."));
        // Saving a loaded record updates it and keeps three rows; a new one adds a fourth.
        QCOMPARE(tableRows(f, twin).size(), load ? 3 : 4);
    }
}

void TestContactEditors::searchSemantics_data()
{
    QTest::addColumn<int>("twin");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("listed");
    // The names the list shows for an empty search; the order does not matter, as both sides are
    // sorted.
    const QStringList all{"100% Pure", "Ärztekammer", "O`Brien Estate", "obrien plain", "Zeta"};
    for (int twin : {Refs, Contacts}) {
        const char *w = twins[twin].window;
        QTest::addRow("%s: empty", w) << twin << "" << all;
        QTest::addRow("%s: spaces only", w) << twin << "   " << all;
        // The search finds names containing the text in any case, with an apostrophe matching a
        // backquote. For example, "o'b" finds "O`Brien Estate" only.
        QTest::addRow("%s: apostrophe", w) << twin << "o'b" << QStringList{"O`Brien Estate"};
        QTest::addRow("%s: letter case", w) << twin << " ZETA " << QStringList{"Zeta"};
        QTest::addRow("%s: letter case beyond ASCII", w) << twin << "ärzte" << QStringList{"Ärztekammer"};
        // "%" stands for any run of characters and "_" for one: "o%n" and "_b" each match the two
        // O'Brien rows.
        QTest::addRow("%s: percent is a wildcard", w) << twin << "o%n" << QStringList{"O`Brien Estate", "obrien plain"};
        QTest::addRow("%s: underscore is a wildcard", w) << twin << "_b" << QStringList{"O`Brien Estate", "obrien plain"};
        // "0%" still finds "100% Pure", the only name containing a zero.
        QTest::addRow("%s: percent sign found", w) << twin << "0%" << QStringList{"100% Pure"};
        QTest::addRow("%s: nothing matches", w) << twin << "qq" << QStringList{};
    }
}

void TestContactEditors::searchSemantics()
{
    QFETCH(int, twin);
    QFETCH(QString, search);
    QFETCH(QStringList, listed);

    Fixture f;
    int key = 0;
    // Keys 1 to 5 in this order, so key order differs from name order.
    for (const char *name : {"Zeta", "obrien plain", "O`Brien Estate", "Ärztekammer", "100% Pure"})
        seed(f, twin, ++key, name);
    auto w = openWindow(twin);
    // cmd_1 is Edit: it shows the list panel, here with all five names.
    press(w.get(), "cmd_1");
    QCOMPARE(listedNames(w.get(), twin).size(), 5);
    auto *showAll = control<QCheckBox>(w.get(), "chkShowAll");
    // Cleared so that the search text counts.
    showAll->setChecked(false);
    control<QLineEdit>(w.get(), "txtSearchName")->setText(search);
    press(w.get(), "cmdSearch");
    // Only which names are found counts here; the order of names is tested
    // beside the other lists that order by name.
    QStringList names = listedNames(w.get(), twin);
    names.sort();
    listed.sort();
    QCOMPARE(names, listed);
    QVERIFY(panelShown(w.get()));
    // Each row carries its key in the first column.
    QTreeWidget *l = list(w.get(), twin);
    // The hidden first column carries the key of the named row.
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QString name = l->topLevelItem(i)->text(1);
        QCOMPARE(f.scalar(QString("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(twins[twin].columns[0], twins[twin].table, twins[twin].key),
                          {l->topLevelItem(i)->text(0).toInt()})
                     .toString(),
                 name);
    }
    QVERIFY(f.messages.isEmpty());
}

void TestContactEditors::referencesShowAllSequence()
{
    Fixture f;
    seed(f, Refs, 1, "Beta");
    seed(f, Refs, 2, "alpha");
    seed(f, Refs, 3, "Alphabet");
    auto w = openWindow(Refs);
    auto *showAll = control<QCheckBox>(w.get(), "chkShowAll");
    auto *search = control<QLineEdit>(w.get(), "txtSearchName");
    QTreeWidget *l = list(w.get(), Refs);
    // Ticked at load: the search box is empty and disabled.
    QVERIFY(showAll->isChecked());
    QVERIFY(!search->isEnabled());
    QVERIFY(!panelShown(w.get()));

    press(w.get(), "cmd_1");
    QVERIFY(panelShown(w.get()));
    // Listed by name whatever the letter case: alpha, Alphabet, Beta.
    QCOMPARE(listedNames(w.get(), Refs), (QStringList{"alpha", "Alphabet", "Beta"}));
    QCOMPARE(l->columnCount(), 3);
    QVERIFY(l->isColumnHidden(0));
    QCOMPARE(l->headerItem()->text(1), QString("Reference Name"));
    QCOMPARE(l->headerItem()->text(2), QString("Online Link"));
    // The top row is alpha, key 2, so its link is "OnlineLink 2".
    QCOMPARE(l->topLevelItem(0)->text(2), QString("OnlineLink 2"));
    QCOMPARE(l->toolTip(), QString("Double click a record to edit"));

    // Cleared: the box is enabled; nothing is listed anew until Search.
    showAll->setChecked(false);
    // Typing alone does not refill the list; the three rows stay until Search.
    QVERIFY(search->isEnabled());
    search->setText("alpha");
    QCOMPARE(l->topLevelItemCount(), 3);
    press(w.get(), "cmdSearch");
    QCOMPARE(listedNames(w.get(), Refs), (QStringList{"alpha", "Alphabet"}));

    // Edit keeps the user's setting and search text.
    press(w.get(), "cmd_1");
    QVERIFY(!showAll->isChecked());
    QCOMPARE(search->text(), QString("alpha"));
    QCOMPARE(listedNames(w.get(), Refs), (QStringList{"alpha", "Alphabet"}));

    // Reset empties the search text but keeps the setting: Edit lists all.
    press(w.get(), "cmd_0");
    QVERIFY(!panelShown(w.get()));
    QVERIFY(!showAll->isChecked());
    QVERIFY(search->text().isEmpty());
    press(w.get(), "cmd_1");
    QCOMPARE(listedNames(w.get(), Refs).size(), 3);

    // Ticking it again empties and disables the box.
    search->setText("beta");
    showAll->setChecked(true);
    QVERIFY(search->text().isEmpty());
    QVERIFY(!search->isEnabled());
    QVERIFY(f.messages.isEmpty());
}

void TestContactEditors::contactsEditTicksShowAll()
{
    Fixture f;
    seed(f, Contacts, 1, "Beta");
    seed(f, Contacts, 2, "alpha");
    auto w = openWindow(Contacts);
    auto *showAll = control<QCheckBox>(w.get(), "chkShowAll");
    auto *search = control<QLineEdit>(w.get(), "txtSearchName");
    QTreeWidget *l = list(w.get(), Contacts);
    // Contacts start unticked, with the search box enabled; Edit ticks the box.
    QVERIFY(!showAll->isChecked());
    QVERIFY(search->isEnabled());

    press(w.get(), "cmd_1");
    QVERIFY(showAll->isChecked());
    QVERIFY(!search->isEnabled());
    QCOMPARE(listedNames(w.get(), Contacts), (QStringList{"alpha", "Beta"}));
    QStringList headings;
    for (int c = 1; c < l->columnCount(); ++c)
        headings << l->headerItem()->text(c);
    // Column 0 is the hidden key; the other columns are name, phone, cell and email.
    QCOMPARE(headings, (QStringList{"Contact Name", "Phone", "Cell", "Email"}));
    // The top row is alpha, key 2, with "Email 2" in the email column.
    QCOMPARE(l->topLevelItem(0)->text(4), QString("Email 2"));

    showAll->setChecked(false);
    search->setText("bet");
    press(w.get(), "cmdSearch");
    QCOMPARE(listedNames(w.get(), Contacts), QStringList{"Beta"});
    // Edit always lists every contact again.
    press(w.get(), "cmd_1");
    // Edit ticks Show all again and empties the search text, even after a search.
    QVERIFY(showAll->isChecked());
    QVERIFY(search->text().isEmpty());
    QCOMPARE(listedNames(w.get(), Contacts).size(), 2);
    QVERIFY(f.messages.isEmpty());
}

void TestContactEditors::contactsListShowsNumbersWhole_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("United Kingdom") << "+44 (0)20 7946 0958";
    QTest::newRow("United States") << "+1 (212) 555-0123";
    QTest::newRow("Germany") << "+49 (0)30 12345678";
    QTest::newRow("France") << "+33 (0)1 23 45 67 89";
}

void TestContactEditors::contactsListShowsNumbersWhole()
{
    QFETCH(QString, number);
    Fixture f;
    QVERIFY2(f.exec("INSERT INTO Contacts (ContactID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, Remarks, "
                    "UpdatedBy) VALUES (1, 'Someone', '', '', '', ?, ?, '', '', '', 9)",
                    {number, number}),
             qPrintable(f.lastError));
    auto w = openWindow(Contacts);
    // Shown, so the list has real column widths.
    w->show();
    press(w.get(), "cmd_1");
    QTreeWidget *l = list(w.get(), Contacts);
    QCOMPARE(l->topLevelItemCount(), 1);
    // As wide as the list makes a column to show its texts whole, or wider.
    for (int c : {2, 3}) {
        // Columns 2 and 3 are phone and cell, and each must show the number unchanged.
        QCOMPARE(l->topLevelItem(0)->text(c), number);
        const int width = l->columnWidth(c);
        // resizeColumnToContents gives the width the text needs, and the width set by the window
        // must be no smaller.
        l->resizeColumnToContents(c);
        QVERIFY2(width >= l->columnWidth(c), qPrintable(QString("column %1: %2 < %3").arg(c).arg(width).arg(l->columnWidth(c))));
    }
}

void TestContactEditors::showAllLabelToggles_data()
{
    QTest::addColumn<int>("twin");
    QTest::newRow("references") << int(Refs);
    QTest::newRow("contacts") << int(Contacts);
}

void TestContactEditors::showAllLabelToggles()
{
    QFETCH(int, twin);
    Fixture f;
    seed(f, twin, 1, "One");
    auto w = openWindow(twin);
    press(w.get(), "cmd_1");
    // Added after the list was filled, so any refill would show "Two" as well.
    seed(f, twin, 2, "Two");
    auto *showAll = control<QCheckBox>(w.get(), "chkShowAll");
    auto *search = control<QLineEdit>(w.get(), "txtSearchName");
    auto *label = control<QLabel>(w.get(), "lblShowAll");
    QCOMPARE(label->text(), QString("Show all"));
    const bool start = showAll->isChecked();
    for (int click = 1; click <= 2; ++click) {
        // A click on the label toggles the box as a click on the box would.
        QTest::mouseClick(label, Qt::LeftButton);
        // Odd clicks flip the starting state and even clicks restore it; the search box is enabled
        // only while unticked.
        const bool ticked = (click % 2 == 1) ? !start : start;
        QCOMPARE(showAll->isChecked(), ticked);
        QCOMPARE(search->isEnabled(), !ticked);
        // Neither refills the list.
        QCOMPARE(listedNames(w.get(), twin), QStringList{"One"});
    }
}

void TestContactEditors::loadingFromTheList_data()
{
    showAllLabelToggles_data();
}

void TestContactEditors::loadingFromTheList()
{
    QFETCH(int, twin);
    Fixture f;
    auto w = openWindow(twin);
    QTreeWidget *l = list(w.get(), twin);
    // An empty list: a double-click does nothing.
    w->show();
    // Shown and exposed, so the mouse events below reach the list.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    press(w.get(), "cmd_1");
    QCOMPARE(l->topLevelItemCount(), 0);
    // A double-click on an empty list must neither load anything nor close the panel.
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(panelShown(w.get()));

    seed(f, twin, 1, "First");
    seed(f, twin, 2, "Second");
    // Gives key 2 a multi-line text with spaces around it and a line break inside.
    QVERIFY(f.exec(QString("UPDATE %1 SET %2 = ? WHERE %3 = 2").arg(twins[twin].table, twins[twin].multiColumn, twins[twin].key),
                   {"  line 1\n  line 2  "}));
    press(w.get(), "cmd_1");
    // Rows but none selected: nothing happens.
    l->setCurrentItem(nullptr);
    // With rows listed but none current or selected, calling the double-click handler directly
    // must do nothing.
    l->clearSelection();
    w->ListDblClick();
    QVERIFY(panelShown(w.get()));
    QVERIFY(!w->editMode());

    doubleClickRow(w.get(), twin, "Second");
    QVERIFY(!panelShown(w.get()));
    QVERIFY(w->editMode());
    QCOMPARE(w->recordId(), 2);
    QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), QString("Second"));
    // The last one-line box is txtLink for references and txtEmail for contacts, the box before
    // txtRemarks. Their texts are "OnlineLink 2" and "Email 2".
    const int last = int(twins[twin].boxes.size()) - (twin == Contacts ? 2 : 1); // the last one-line box
    QCOMPARE(boxText(w.get(), twins[twin].boxes[last]), twins[twin].columns[last] + " 2");
    // Only spaces are trimmed: the line breaks stay.
    QCOMPARE(boxText(w.get(), twins[twin].multiBox), QString("line 1\n  line 2"));
    QVERIFY(f.messages.isEmpty());
}

void TestContactEditors::saveWithThePanelShown()
{
    Fixture f;
    seed(f, Refs, 1, "First");
    seed(f, Refs, 2, "Second");
    Fixture::setUser(UserId, "Modify");
    auto w = openWindow(Refs);
    press(w.get(), "cmd_1");
    doubleClickRow(w.get(), Refs, "Second");
    setBoxText(w.get(), "txtLink", "changed");
    // Edit shows the panel again but keeps the loaded record in edit mode, so the save below
    // updates key 2.
    press(w.get(), "cmd_1"); // the panel over the loaded record
    QVERIFY(panelShown(w.get()));
    QVERIFY(w->editMode());
    press(w.get(), "cmd_2");
    QCOMPARE(f.takeTexts(), QStringList{"Saved Successfully."});
    // Row index 1 is key 2, with the changed link and the test user in UpdatedBy.
    QCOMPARE(tableRows(f, Refs)[1], (QStringList{"2", "Second", "Particulars 2", "changed", QString::number(UserId)}));
    QVERIFY(!panelShown(w.get()));
}

void TestContactEditors::listFailuresKeepTheRows_data()
{
    showAllLabelToggles_data();
}

void TestContactEditors::listFailuresKeepTheRows()
{
    QFETCH(int, twin);
    Fixture f;
    seed(f, twin, 1, "Kept");
    auto w = openWindow(twin);
    press(w.get(), "cmd_1");
    QCOMPARE(listedNames(w.get(), twin), QStringList{"Kept"});
    press(w.get(), "cmd_0");

    // The query fails: one message, the earlier rows stay; Edit still shows the panel.
    QVERIFY2(f.exec(QString("ALTER TABLE %1 RENAME COLUMN %2 TO Gone").arg(twins[twin].table, twins[twin].columns[0])),
             qPrintable(f.lastError));
    // Renaming the name column makes the list query fail while the table stays.
    press(w.get(), "cmd_1");
    auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, Msg::Icon::Critical);
    QVERIFY(panelShown(w.get()));
    QCOMPARE(listedNames(w.get(), twin), QStringList{"Kept"});
    // Search fails the same way, with one message of its own, and the earlier rows stay listed.
    press(w.get(), "cmdSearch");
    QCOMPARE(f.takeMessages().size(), 1);
    QCOMPARE(listedNames(w.get(), twin), QStringList{"Kept"});

    // The database cannot be reached: only the connection's message.
    f.breakDatabase();
    // With the database gone, Reset then Edit gives one message, and the panel stays hidden.
    press(w.get(), "cmd_0");
    press(w.get(), "cmd_1");
    QCOMPARE(f.takeMessages().size(), 1);
    QVERIFY(!panelShown(w.get()));
}

void TestContactEditors::twoWorkstationsSaveAtOnce_data()
{
    QTest::addColumn<int>("twin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    for (int twin : {Refs, Contacts}) {
        // "same" against the other workstation's "Same" is a duplicate, since names match in any
        // case.
        QTest::addRow("%s: the same name", twins[twin].window) << twin << "same" << QString(twins[twin].duplicate);
        // Another name is saved with key 2, drawn after the other workstation's key 1 is
        // committed.
        QTest::addRow("%s: another name", twins[twin].window) << twin << "Other" << "Saved Successfully.";
    }
}

void TestContactEditors::twoWorkstationsSaveAtOnce()
{
    QFETCH(int, twin);
    QFETCH(QString, name);
    QFETCH(QString, message);

    Fixture f;
    Fixture::setUser(UserId, "Modify");
    auto w = openWindow(twin);
    setBoxText(w.get(), twins[twin].boxes[0], name);
    if (twin == Refs)
        setBoxText(w.get(), "txtLink", "http://example.org/");

    // The other workstation has begun its save of "Same"; this save waits
    // for it, then checks the name and draws its key.
    OtherWorkstation other(twin);
    other.start();
    // Blocks until the other thread has written its row, or has failed.
    other.written.acquire();
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
    press(w.get(), "cmd_2");
    // The other save must commit within 10 seconds.
    QVERIFY(other.wait(10000));
    QVERIFY2(other.error.isEmpty(), qPrintable(other.error));

    QCOMPARE(f.takeTexts(), QStringList{message});
    QStringList names;
    for (const QStringList &row : tableRows(f, twin))
        names << row[0] + " " + row[1];
    const QStringList expected = message == "Saved Successfully." ? QStringList{"1 Same", "2 Other"} : QStringList{"1 Same"};
    QCOMPARE(names, expected);
}

void TestContactEditors::recordRemovedMeanwhile_data()
{
    showAllLabelToggles_data();
}

void TestContactEditors::recordRemovedMeanwhile()
{
    QFETCH(int, twin);
    Fixture f;
    seed(f, twin, 1, "Gone soon");
    Fixture::setUser(UserId, "Modify");
    auto w = openWindow(twin);
    w->LoadRecord(1);
    // The loaded row is deleted behind the window's back, so the save finds nothing to update.
    QVERIFY(f.exec(QString("DELETE FROM %1").arg(twins[twin].table)));
    setBoxText(w.get(), twins[twin].boxes[0], "Renamed");
    press(w.get(), "cmd_2");
    const auto messages = f.takeMessages();
    QCOMPARE(messages.size(), 1);
    // A critical message; no row is inserted in its place, and the boxes and edit mode are kept.
    QCOMPARE(messages[0].icon, Msg::Icon::Critical);
    QVERIFY(tableRows(f, twin).isEmpty());
    QCOMPARE(boxText(w.get(), twins[twin].boxes[0]), QString("Renamed"));
    QVERIFY(w->editMode());
}

void TestContactEditors::keyboardOrderAndEsc_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");
    // Tab goes through the boxes in order, then cmd_4, then cmd_0 to cmd_3. frmPersonal is checked
    // here too, though it is not one of the twins.
    QTest::newRow("frmReferences") << "frmReferences"
                                   << QStringList{"txtRefName", "txtParticulars", "txtLink", "cmd_4",
                                                  "cmd_0", "cmd_1", "cmd_2", "cmd_3"};
    QTest::newRow("frmImpContacts") << "frmImpContacts"
                                    << QStringList{"txtName", "txtAdd1", "txtAdd2", "txtAdd3", "txtPhone", "txtCell",
                                                   "txtFax", "txtEmail", "txtRemarks", "cmd_4", "cmd_0", "cmd_1",
                                                   "cmd_2", "cmd_3"};
    QTest::newRow("frmPersonal") << "frmPersonal"
                                 << QStringList{"txtName", "txtAdd1", "txtAdd2", "txtAdd3", "txtPhone", "txtCell",
                                                "txtFax", "txtEmail", "cmd_3", "cmd_0", "cmd_1", "cmd_2"};
}

void TestContactEditors::keyboardOrderAndEsc()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);
    Fixture f;
    QWidget *w = CreateChildWindow(window);
    QVERIFY(w);
    w->show();
    // Waiting until the window is active, so focus and key clicks reach it.
    QVERIFY(QTest::qWaitForWindowActive(w));
    control<QWidget>(w, order[0])->setFocus();
    // Begins from the widget that really holds focus, so a control that refuses focus shows up in
    // the comparison.
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < order.size(); ++i) {
        // Each Tab goes to the widget that has focus now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
    // No button is the default: Enter in a box saves nothing.
    QTest::keyClick(control<QWidget>(w, order[1]), Qt::Key_Return);
    // Return in the second box must show no message.
    QVERIFY(f.messages.isEmpty());
    // Esc closes the window without a question.
    QPointer<QWidget> guard(w);
    // With WA_DeleteOnClose, closing deletes the window and the guard turns null.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QTest::keyClick(control<QWidget>(w, order[0]), Qt::Key_Escape);
    // Polls until the window is gone; a question shown on closing would appear in messages.
    QTRY_VERIFY(!guard);
    QVERIFY(f.messages.isEmpty());
}

QTEST_MAIN(TestContactEditors)
#include "tst_contactEditors.moc"
