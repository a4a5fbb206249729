// The settings window: loading, Browse, the save sequence of programs and
// captions, and the purge of old index records with and without their files.
#include "common/Fixture.h"

#include "admin/OldRecordFiles.h"
#include "admin/PurgePlan.h"
#include "admin/PurgeSteps.h"
#include "admin/frmSettings.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/FieldCaptions.h"
#include "lists/frmDocType.h"
#include "platform/Settings.h"
#include "platform/TextBoxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <QThread>
#include <atomic>
#include <iterator>
#include <numeric>
#include <sqlite3.h>
#include <functional>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
// Both helpers look up the QLineEdit through control by its object name, so a renamed box makes
// every test that uses them fail at the lookup.
QString text(QWidget *w, const char *name) { return control<QLineEdit>(w, name)->text(); }
void setText(QWidget *w, const char *name, const QString &t) { control<QLineEdit>(w, name)->setText(t); }

// PathBoxes and Kinds run in parallel: index i of each names the same program kind. Browse presses
// button kind + 2, so cmd_2 to cmd_5 follow this same Image, Word, Excel, PDF order, as the
// keyboard order also shows.
const char *const PathBoxes[] = {"txtImagePath", "txtWordPath", "txtExcelPath", "txtPDFPath"};
const char *const Kinds[] = {"Image", "Word", "Excel", "PDF"};
// Listed in the same order as the FieldCaptions columns that captionRows selects and addCaptions
// inserts, so element i of a six-caption list belongs in box i.
const char *const CaptionBoxes[] = {"txtDocType", "txtDocCat", "txtDocSubCat",
                                    "txtDocChildCat", "txtDocTitle1", "txtDocTitle2"};

// Reads "Settings/<kind>" as text. A key that was never written gives an invalid QVariant, whose
// toString is empty, so "not stored" and "stored empty" look alike here; saveSequence checks
// isValid where the two must be told apart.
QString setting(const char *kind) { return AppSettings::value(QStringLiteral("Settings/") + QLatin1String(kind)).toString(); }

// FieldCaptions as "a,b,c,d,e,f|..." in the order read.
QString captionRows(Fixture &f)
{
    // With no ORDER BY, rows come in the order the database returns them. Example: the two rows
    // saveSequence inserts give "Old,Cat,Sub,Child,T1,T2|Second,x,x,x,x,x"; an empty table gives
    // an empty string.
    QStringList out;
    for (const QVariantList &row :
         f.rows(QStringLiteral("SELECT DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2 FROM FieldCaptions"))) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('|'));
}

// Binds the six strings to the six columns in order, so callers must pass exactly six. QVERIFY2
// inside a void helper only returns from the helper, so the calling test records the failure and
// carries on.
void addCaptions(Fixture &f, const QStringList &six)
{
    QVariantList values;
    for (const QString &s : six)
        values << s;
    QVERIFY2(f.exec(QStringLiteral("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, "
                                   "DocTitle2) VALUES (?, ?, ?, ?, ?, ?)"),
                    values),
             qPrintable(f.lastError));
}

// Points the program's connection at a database that does not exist, or back.
void setDatabaseReachable(Fixture &f, bool reachable)
{
    // The static keeps the Postgres database name between the unreachable call and the reachable
    // one, so the calls must come in that order. The SQLite branch restores
    // DbSettings::defaultFile() rather than the saved value. The unreachable SQLite file sits in a
    // "none" subfolder of the fixture folder.
    static QString saved;
    const QString key = f.isPostgres() ? QStringLiteral("Database/Name") : QStringLiteral("Database/File");
    if (!reachable) {
        saved = AppSettings::value(key).toString();
        AppSettings::setValue(key, f.isPostgres() ? QStringLiteral("tv_no_such_database")
                                                  : f.folder() + QStringLiteral("/none/Tavelin.db"));
    } else {
        AppSettings::setValue(key, f.isPostgres() ? saved : DbSettings::defaultFile());
    }
}

// DocDate and FollowupDate both get the given date, and every category and file id is 1. The path
// is stored exactly as passed, surrounding spaces included, which purgeFiles relies on.
void addRecord(Fixture &f, int id, const QDate &date, const QString &path)
{
    QVERIFY2(f.exec(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, "
                                   "ChildCatID, FilePath, FileID, UpdatedBy) VALUES (?, ?, ?, 1, 1, 1, 1, ?, 1, 1)"),
                    {id, date, date, path}),
             qPrintable(f.lastError));
}

// Gives the remaining IndexIDs in ascending order joined by commas, for example "3,4". When every
// record was deleted it gives an empty string, which the tests compare with QString().
QString keptIds(Fixture &f)
{
    QStringList out;
    for (const QVariantList &row : f.rows(QStringLiteral("SELECT IndexID FROM Tavelin ORDER BY IndexID")))
        out << row[0].toString();
    return out.join(QLatin1Char(','));
}

// Creates the parent folders first. It returns true only when the file opens and exactly one byte
// is written. The mkpath result is ignored, because a folder that could not be made shows up as a
// failed open.
bool makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The names in a folder, hidden ones included.
QStringList entries(const QString &dir)
{
    // Hidden and system entries are counted, and names are sorted, so a leftover plan or aside
    // file cannot slip past a comparison and the expected lists can be written in name order.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Makes the deletion of index records fail, at the statement itself or only
// when it commits.
bool refuseDeletion(Fixture &f, bool atCommit)
{
    // On SQLite a BEFORE DELETE trigger raising ABORT refuses at the statement itself; atCommit is
    // not used there, since purgeLosesNoFile fails a SQLite commit by filling the disk instead. On
    // Postgres a DEFERRABLE INITIALLY DEFERRED constraint trigger fires only at commit, while a
    // plain row trigger fires at the DELETE. The && stops at the first exec that fails and returns
    // false.
    if (!f.isPostgres())
        return f.exec(QStringLiteral("CREATE TRIGGER tv_refuse BEFORE DELETE ON Tavelin "
                                     "BEGIN SELECT RAISE(ABORT, 'deleting is refused'); END"));
    return f.exec(QStringLiteral("CREATE FUNCTION tv_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'deleting is refused'; END $$"))
        && f.exec(atCommit ? QStringLiteral("CREATE CONSTRAINT TRIGGER tv_refuse AFTER DELETE ON Tavelin DEFERRABLE "
                                            "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION tv_refuse()")
                           : QStringLiteral("CREATE TRIGGER tv_refuse BEFORE DELETE ON Tavelin FOR EACH ROW "
                                            "EXECUTE FUNCTION tv_refuse()"));
}

// Records the text of the label each time it is painted.
class PaintedTexts : public QObject
{
public:
    // The object filters the label's events from construction on, so it must be created before the
    // work whose paints it should see.
    explicit PaintedTexts(QLabel *label)
        : m_label(label)
    {
        label->installEventFilter(this);
    }
    QStringList texts;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only Paint events count, and a text equal to the last recorded one is skipped. Example:
        // paints showing "A", "A", "B" record ["A", "B"]. Returning false lets the label paint as
        // usual.
        if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.last() != m_label->text()))
            texts << m_label->text();
        return false;
    }

private:
    QLabel *m_label;
};

// Saved is the text of a successful save. Question is the confirmation for the default cut-off;
// its date reads 25/Apr/2010 only because initTestCase sets the UK English locale and the picker
// uses the dd/MMM/yyyy format.
const QString Saved = QStringLiteral("Settings saved successfully.");
const QString Question = QStringLiteral("Confirm once again whether to proceed or not.\nAll records before 25/Apr/2010 will be deleted.");
// The date the delete picker shows when the window opens, checked in load and used as the default
// cut-off by every purge test that does not set one.
const QDate Cutoff(2010, 4, 25);
} // namespace

// Each slot builds its own Fixture, so database rows, settings and files start afresh. QtTest runs
// every _data slot before its test and runs the test once per row.
class TestFrmSettings : public QObject
{
    Q_OBJECT
private slots:
    // Fixes month names and date order for the whole run, so the expected texts such as
    // "01/Jan/2002" do not depend on the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void load_data();
    void load();
    void saveSequence_data();
    void saveSequence();
    void captionsShownAfterSave();
    void captionCharacters();
    void connectionFailsAtSave();
    void captionsNotReadAtLoad_data();
    void captionsNotReadAtLoad();
    void settingsNotWritable();
    void concurrentCaptionSaves();
    void browse_data();
    void browse();
    void keyboard();
    void purgeControls_data();
    void purgeControls();
    void purge_data();
    void purge();
    void purgeRefused();
    void purgeWithoutConnection();
    void purgeFiles();
    void purgeWhileAnotherSaves();
    void purgeStops_data();
    void purgeStops();
    void purgeKeepsFileSpeltOtherwise_data();
    void purgeKeepsFileSpeltOtherwise();
    void purgeLosesNoFile_data();
    void purgeLosesNoFile();
    void purgeKeepsFilesOfWaitingSaves_data();
    void purgeKeepsFilesOfWaitingSaves();
    void purgeKeepsTheLockWhileItWorks();
    void purgeCannotLockAgain();
    void purgeRelativePaths();
    void purgeNamesFilesLeftAside();
};

// The rows column is a flat list read six entries at a time, each six making one FieldCaptions
// row; shown holds what the six caption boxes should show.
void TestFrmSettings::load_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("shown");

    const QStringList builtIn = {"Document Type", "Document Category", "Document Sub-Category",
                                 "Document Child Category", "Document Title 1", "Document Title 2"};
    // With no row in the table the window falls back to these built-in captions.
    QTest::newRow("no row: built-in captions") << QStringList() << builtIn;
    // Spaces around a caption are trimmed on load, while an empty caption and backticks are shown
    // unchanged.
    QTest::newRow("one row, trimmed") << QStringList{" Kind ", "Group", "Sub", "Child", "", "Ref `x`"}
                                      << QStringList{"Kind", "Group", "Sub", "Child", "", "Ref `x`"};
    // With two rows in the table only the first one read is shown.
    QTest::newRow("two rows: the first") << QStringList{"A1", "B1", "C1", "D1", "E1", "F1", "A2", "B2", "C2", "D2", "E2", "F2"}
                                         << QStringList{"A1", "B1", "C1", "D1", "E1", "F1"};
}

void TestFrmSettings::load()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, shown);
    Fixture f;
    // Adds a row only for each complete group of six. Example: 12 entries give i = 0 and i = 6, so
    // two rows; i = 12 fails the test and the loop ends.
    for (int i = 0; i + 6 <= rows.size(); i += 6)
        addCaptions(f, rows.mid(i, 6));
    // The Image value is stored with spaces around it, so the expected "/usr/bin/feh" shows that
    // loading trims it. Word and Excel are never set and must show empty.
    AppSettings::setValue(QStringLiteral("Settings/Image"), QStringLiteral("  /usr/bin/feh  "));
    AppSettings::setValue(QStringLiteral("Settings/PDF"), QStringLiteral("/usr/bin/evince"));
    Fixture::setUser(2, QStringLiteral("Save"));

    frmSettings w;
    // Opening the window must show no message at all.
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(w.windowTitle(), QStringLiteral("Settings"));
    const QStringList paths = {"/usr/bin/feh", "", "", "/usr/bin/evince"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(text(&w, PathBoxes[i]), paths[i]);
        // The path boxes are read-only, so a path can only come from Browse or from the stored
        // settings.
        QVERIFY(control<QLineEdit>(&w, PathBoxes[i])->isReadOnly());
        QCOMPARE(TextLimit(control<QLineEdit>(&w, PathBoxes[i])), 500);
    }
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(text(&w, CaptionBoxes[i]), shown[i]);
        QCOMPARE(TextLimit(control<QLineEdit>(&w, CaptionBoxes[i])), 500);
    }
    // Loading sets the picker to the fixed cut-off, leaves the file box unticked and keeps the
    // progress label hidden.
    QCOMPARE(control<QDateEdit>(&w, "dtpDelete")->date(), Cutoff);
    QCOMPARE(control<QDateEdit>(&w, "dtpDelete")->displayFormat(), QStringLiteral("dd/MMM/yyyy"));
    QVERIFY(!control<QCheckBox>(&w, "chkFiles")->isChecked());
    QVERIFY(control<QLabel>(&w, "lblProcess")->isHidden());
}

// Each row types a Word path and a first caption, presses cmd_0, then checks the messages, the
// stored Word setting, the whole FieldCaptions table and whether the window stayed open.
void TestFrmSettings::saveSequence_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("wordPath"); // typed into the (otherwise empty) Word box
    QTest::addColumn<QString>("docType");  // typed into the first caption box
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("word");     // the Word setting afterwards
    QTest::addColumn<QString>("captions"); // FieldCaptions afterwards
    QTest::addColumn<bool>("open");

    // before is the table as the test sets it up; any row expecting before proves nothing was
    // written to FieldCaptions.
    const QString before = QStringLiteral("Old,Cat,Sub,Child,T1,T2|Second,x,x,x,x,x");
    const QStringList refusal{QStringLiteral("You donot have rights to Save or Modify data.")};
    // A successful save leaves one row where two were, with the typed caption trimmed and each
    // apostrophe turned into a backtick: "  O'Brien's kind  " is stored as "O`Brien`s kind".
    const QString stored = QStringLiteral("O`Brien`s kind,Cat,Sub,Child,T1,T2");

    // The "User" level is refused with an exclamation message: no setting is written, the captions
    // stay and the window stays open.
    QTest::newRow("User: refused") << "User" << "/usr/bin/lowriter" << "O'Brien's kind" << refusal << "" << before << true;
    QTest::newRow("Save") << "Save" << "  /usr/bin/lowriter " << "  O'Brien's kind  " << QStringList{Saved}
                          << "/usr/bin/lowriter" << stored << false;
    QTest::newRow("Modify") << "Modify" << "/usr/bin/lowriter" << "O'Brien's kind" << QStringList{Saved}
                            << "/usr/bin/lowriter" << stored << false;
    // An empty rights level saves just like Save and Modify; only "User" is refused.
    QTest::newRow("empty level") << "" << "/usr/bin/lowriter" << "O'Brien's kind" << QStringList{Saved}
                                 << "/usr/bin/lowriter" << stored << false;
    // A caption of spaces only is trimmed to an empty caption and still saved.
    QTest::newRow("spaces only: empty caption") << "Modify" << "/usr/bin/lowriter" << "   " << QStringList{Saved}
                                                << "/usr/bin/lowriter" << ",Cat,Sub,Child,T1,T2" << false;
    // Word is the only program box these rows fill, so an empty or blank Word leaves all four
    // blank; the save then stops with no message and writes nothing.
    QTest::newRow("no program: silent stop") << "Modify" << "" << "Changed" << QStringList() << "" << before << true;
    QTest::newRow("spaces as program: silent stop") << "Modify" << "   " << "Changed" << QStringList() << "" << before
                                                    << true;
}

void TestFrmSettings::saveSequence()
{
    QFETCH(QString, rights);
    QFETCH(QString, wordPath);
    QFETCH(QString, docType);
    QFETCH(QStringList, messages);
    QFETCH(QString, word);
    QFETCH(QString, captions);
    QFETCH(bool, open);

    Fixture f;
    addCaptions(f, {"Old", "Cat", "Sub", "Child", "T1", "T2"});
    addCaptions(f, {"Second", "x", "x", "x", "x", "x"});
    // User 4 carries the rights level of the current row.
    Fixture::setUser(4, rights);
    frmSettings w;
    w.show();
    setText(&w, "txtWordPath", wordPath);
    setText(&w, "txtDocType", docType);
    // cmd_0 runs the save sequence under test.
    press(&w, "cmd_0");

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), messages.size());
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].text, messages[i]);
        // The success text comes with the Information icon and the refusal with Exclamation.
        QCOMPARE(shown[i].icon, messages[i] == Saved ? Msg::Icon::Information : Msg::Icon::Exclamation);
    }
    QCOMPARE(setting("Word"), word);
    // The Image box stays empty in every row, yet Settings/Image becomes valid exactly when Word
    // was stored. That shows all four program settings are written together or none at all.
    QCOMPARE(AppSettings::value(QStringLiteral("Settings/Image")).isValid(), !word.isEmpty());
    QCOMPARE(captionRows(f), captions);
    QCOMPARE(w.isVisible(), open);
    // A window left open still shows the caption exactly as typed, untrimmed and with its
    // apostrophes.
    if (open)
        QCOMPARE(text(&w, "txtDocType"), docType);
}

void TestFrmSettings::captionsShownAfterSave()
{
    Fixture f;
    Fixture::setUser(1, QStringLiteral("Modify"));
    // frmDocType takes its title from the first caption when it is built, so a window opened
    // before the save still shows the built-in text.
    frmDocType before;
    QCOMPARE(before.windowTitle(), QStringLiteral("Document Type"));

    frmSettings w;
    setText(&w, "txtPDFPath", QStringLiteral("/usr/bin/evince"));
    // Only the PDF box is filled, and the save still succeeds: the programs need not all be given.
    setText(&w, "txtDocType", QStringLiteral("Kind's"));
    press(&w, "cmd_0");
    QCOMPARE(f.takeTexts(), QStringList{Saved});

    // A window already open keeps what it read; one opened now shows the new caption.
    QCOMPARE(before.windowTitle(), QStringLiteral("Document Type"));
    frmDocType after;
    // The new window shows the caption as stored, apostrophe turned into a backtick, and the label
    // adds " :".
    QCOMPARE(after.windowTitle(), QStringLiteral("Kind`s"));
    QCOMPARE(control<QLabel>(&after, "lblDocType")->text(), QStringLiteral("Kind`s :"));
}

void TestFrmSettings::captionCharacters()
{
    // 500 characters, one of them outside the Basic Multilingual Plane, are
    // kept whole; U+0000 is dropped.
    Fixture f;
    Fixture::setUser(2, QStringLiteral("Save"));
    frmSettings w;
    // The face lies outside the Basic Multilingual Plane, so it takes two UTF-16 units: longest is
    // 500 characters but 501 QChars. After typing one more "b", the box still holds exactly
    // longest, so the limit cut the "b" and left the pair whole.
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString longest = QString(499, QLatin1Char('a')) + face;
    setText(&w, "txtImagePath", QStringLiteral("/usr/bin/feh"));
    setText(&w, "txtDocTitle1", longest + QStringLiteral("b"));
    // The embedded QChar(0) reaches the box, and only "RefNo" is stored.
    setText(&w, "txtDocTitle2", QStringLiteral("Ref") + QChar(0) + QStringLiteral("No"));
    QCOMPARE(text(&w, "txtDocTitle1"), longest);
    press(&w, "cmd_0");
    QCOMPARE(f.takeTexts(), QStringList{Saved});
    // Reading back from the database gives all 500 characters, with nothing cut when stored.
    QCOMPARE(f.scalar(QStringLiteral("SELECT DocTitle1 FROM FieldCaptions")).toString(), longest);
    QCOMPARE(f.scalar(QStringLiteral("SELECT DocTitle2 FROM FieldCaptions")).toString(), QStringLiteral("RefNo"));
}

// The window loads while the database is reachable, and the connection breaks only before Save.
// The Image setting is then found stored although the captions failed, so the programs are written
// before the database is touched.
void TestFrmSettings::connectionFailsAtSave()
{
    Fixture f;
    addCaptions(f, {"Old", "Cat", "Sub", "Child", "T1", "T2"});
    Fixture::setUser(3, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    setText(&w, "txtImagePath", QStringLiteral("/usr/bin/feh"));
    setText(&w, "txtDocType", QStringLiteral("New"));
    // The database becomes unreachable only now, so the earlier load read the captions normally.
    setDatabaseReachable(f, false);
    press(&w, "cmd_0");

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // Only the start of the message is fixed; the rest carries the connection error.
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Database not found !")), qPrintable(shown[0].text));
    QCOMPARE(setting("Image"), QStringLiteral("/usr/bin/feh"));
    QVERIFY(w.isVisible());
    QCOMPARE(text(&w, "txtDocType"), QStringLiteral("New"));
    // Reconnect before captionRows, so the check reads the real table and not the missing
    // database.
    setDatabaseReachable(f, true);
    QCOMPARE(captionRows(f), QStringLiteral("Old,Cat,Sub,Child,T1,T2"));
}

// One row loses the connection before the window opens; the other keeps it but renames a column so
// the caption query fails.
void TestFrmSettings::captionsNotReadAtLoad_data()
{
    QTest::addColumn<bool>("connectionFails"); // else the read itself fails
    QTest::newRow("no connection") << true;
    QTest::newRow("read fails") << false;
}

void TestFrmSettings::captionsNotReadAtLoad()
{
    QFETCH(bool, connectionFails);
    Fixture f;
    addCaptions(f, {"Old", "Cat", "Sub", "Child", "T1", "T2"});
    Fixture::setUser(3, QStringLiteral("Modify"));
    if (connectionFails)
        setDatabaseReachable(f, false);
    else
        QVERIFY2(f.exec(QStringLiteral("ALTER TABLE FieldCaptions RENAME COLUMN DocTitle2 TO Hidden")), qPrintable(f.lastError));
    frmSettings w;
    w.show();
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // A connection failure is shown with Exclamation, a failed read with Critical.
    QCOMPARE(shown[0].icon, connectionFails ? Msg::Icon::Exclamation : Msg::Icon::Critical);
    // Both changes are undone before any check, so the later save and captionRows see the original
    // table.
    if (connectionFails)
        setDatabaseReachable(f, true);
    else
        QVERIFY2(f.exec(QStringLiteral("ALTER TABLE FieldCaptions RENAME COLUMN Hidden TO DocTitle2")), qPrintable(f.lastError));
    // Captions that could not be read stay empty and disabled, so the user cannot type captions
    // that would overwrite unknown stored ones.
    for (const char *box : CaptionBoxes) {
        QCOMPARE(text(&w, box), QString());
        QVERIFY(!control<QLineEdit>(&w, box)->isEnabled());
    }

    // The programs are stored; the captions that were never read stay as stored.
    setText(&w, "txtExcelPath", QStringLiteral("/usr/bin/localc"));
    // The save stores the programs, leaves FieldCaptions untouched and closes the window, just as
    // a full save does.
    press(&w, "cmd_0");
    QCOMPARE(f.takeTexts(), QStringList{Saved});
    QCOMPARE(setting("Excel"), QStringLiteral("/usr/bin/localc"));
    QCOMPARE(captionRows(f), QStringLiteral("Old,Cat,Sub,Child,T1,T2"));
    QVERIFY(!w.isVisible());
}

void TestFrmSettings::settingsNotWritable()
{
    Fixture f;
    addCaptions(f, {"Old", "Cat", "Sub", "Child", "T1", "T2"});
    Fixture::setUser(3, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    // The settings file cannot be written: a folder stands in its place.
    const QString store = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavelin"),
                                    QStringLiteral("Tavelin"))
                              .fileName();
    QFile::remove(store);
    QVERIFY(QDir().mkpath(store));
    setText(&w, "txtImagePath", QStringLiteral("/usr/bin/feh"));
    setText(&w, "txtDocType", QStringLiteral("New"));
    press(&w, "cmd_0");
    // The folder is removed right after the press, before any QCOMPARE can return early, so later
    // tests can write settings again.
    QDir(store).removeRecursively();

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // Failing to write settings gives a Critical message and keeps the window open. The captions
    // stay as they were, so FieldCaptions is not written after a settings failure.
    QCOMPARE(shown[0].text, QStringLiteral("The settings could not be written."));
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QVERIFY(w.isVisible());
    QCOMPARE(captionRows(f), QStringLiteral("Old,Cat,Sub,Child,T1,T2"));
}

void TestFrmSettings::concurrentCaptionSaves()
{
    // Another workstation replaces the captions over and over while this one saves.
    Fixture f;
    addCaptions(f, {"Old", "Cat", "Sub", "Child", "T1", "T2"});
    Fixture::setUser(3, QStringLiteral("Modify"));
    // Loaded on the main thread and copied into the thread's lambda by reference capture, so the
    // thread opens its own connection to the same database.
    const DbSettings settings = DbSettings::load();
    // stop and otherSaves are shared between the threads and so are atomic. otherError is written
    // only by the other thread and read only after join.
    std::atomic<bool> stop{false};
    std::atomic<int> otherSaves{0};
    QString otherError;
    std::thread other([&] {
        DbConnection db;
        if (!db.open(settings, &otherError))
            return;
        // Each pass replaces the table inside one beginSave transaction. The first failing call
        // leaves the loop with its text in otherError, and the test then fails on it.
        while (!stop) {
            if (!db.beginSave(QStringLiteral("FieldCaptions"), &otherError)
                || !db.execute(QStringLiteral("DELETE FROM FieldCaptions"), {}, &otherError)
                || !db.execute(QStringLiteral("INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, "
                                              "DocTitle1, DocTitle2) VALUES (?, ?, ?, ?, ?, ?)"),
                               {"Other", "b", "c", "d", "e", "f"}, &otherError)
                || !db.commitTrans(&otherError))
                return;
            ++otherSaves;
            // A moment between saves, as a user gives: SQLite's waiting writer gets its turn.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Each of the 15 saves opens a fresh window. It must report success and leave exactly one row,
    // so no mix of the two writers ever leaves zero or two rows.
    for (int i = 0; i < 15; ++i) {
        frmSettings w;
        setText(&w, "txtImagePath", QStringLiteral("/usr/bin/feh"));
        setText(&w, "txtDocType", QStringLiteral("Mine %1").arg(i));
        press(&w, "cmd_0");
        QCOMPARE(f.takeTexts(), QStringList{Saved});
        QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM FieldCaptions")).toInt(), 1);
    }
    // The thread is stopped and joined before its captured locals go out of scope.
    stop = true;
    other.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    // At least one save of the other thread must have gone through, or the test never had two
    // writers.
    QVERIFY(otherSaves > 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM FieldCaptions")).toInt(), 1);
}

void TestFrmSettings::browse_data()
{
    // kind indexes Kinds and PathBoxes; chosen is what the open-file dialog returns; shown is what
    // that kind's box should hold afterwards.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Image") << 0 << "/usr/bin/feh" << "/usr/bin/feh";
    QTest::newRow("Word") << 1 << "/opt/office/program/soffice" << "/opt/office/program/soffice";
    QTest::newRow("Excel, path with spaces") << 2 << "/opt/My Office/calc" << "/opt/My Office/calc";
    QTest::newRow("PDF") << 3 << "/usr/bin/evince" << "/usr/bin/evince";
    // An empty or blank choice counts as cancel and keeps the old path.
    QTest::newRow("cancelled keeps the path") << 1 << "" << "/usr/bin/old";
    QTest::newRow("spaces count as cancelled") << 3 << "   " << "/usr/bin/old";
}

void TestFrmSettings::browse()
{
    QFETCH(int, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    Fixture f;
    // Every kind starts with the same stored path, so any box that Browse wrongly touches would
    // differ from "/usr/bin/old".
    for (const char *k : Kinds)
        AppSettings::setValue(QStringLiteral("Settings/") + QLatin1String(k), QStringLiteral("/usr/bin/old"));
    Fixture::setUser(2, QStringLiteral("Save"));
    frmSettings w;
    // nextOpenFile sets what the open-file dialog will return to the window.
    f.nextOpenFile = chosen;
    // kind + 2 picks the Browse button of that kind, cmd_2 for Image through cmd_5 for PDF.
    press(&w, kind + 2);

    const QString description = QLatin1String(Kinds[kind]) + QStringLiteral(" Viewer / Editor");
    // The filter names the kind as "<Kind> Viewer / Editor (*)", and the dialog opens in
    // "/usr/bin", the folder of the stored "/usr/bin/old".
    QCOMPARE(f.lastDialogFilter, description + QStringLiteral(" (*)"));
    QCOMPARE(f.lastDialogStart, QStringLiteral("/usr/bin"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(text(&w, PathBoxes[i]), i == kind ? shown : QStringLiteral("/usr/bin/old"));
    // Browse stores nothing.
    QCOMPARE(setting(Kinds[kind]), QStringLiteral("/usr/bin/old"));
    // Browse neither shows a message nor writes a setting; only Save stores a path.
    QCOMPARE(f.takeTexts(), QStringList());
}

void TestFrmSettings::keyboard()
{
    Fixture f;
    Fixture::setUser(1, QStringLiteral("Modify"));
    // User 1 has the purge controls enabled, so they take part in the focus chain that is checked
    // below.
    frmSettings w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No button is default or auto-default, so Return in a box clicks nothing.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));

    // The keyboard order runs down the window, each row from left to right.
    const QStringList order = {"txtImagePath", "cmd_2", "txtWordPath", "cmd_3", "txtExcelPath", "cmd_4",
                               "txtPDFPath", "cmd_5", "txtDocType", "txtDocCat", "txtDocSubCat",
                               "txtDocChildCat", "txtDocTitle1", "txtDocTitle2", "dtpDelete", "chkFiles",
                               "cmdDelete", "cmd_0", "cmd_1"};
    QWidget *first = control<QWidget>(&w, "txtImagePath");
    QStringList seen;
    // Walks the focus chain from the Image box and keeps only widgets that take Tab focus, are
    // enabled, are visible in the window and carry a name not starting with "qt_", the prefix of
    // Qt's own inner widgets. It stops once it has as many names as expected or when the chain
    // comes back to the start.
    for (QWidget *c = first; seen.size() < order.size(); c = c->nextInFocusChain()) {
        if (c->focusPolicy() & Qt::TabFocus && c->isEnabled() && c->isVisibleTo(&w) && !c->objectName().isEmpty()
            && !c->objectName().startsWith(QLatin1String("qt_")))
            seen << c->objectName();
        if (c->nextInFocusChain() == first)
            break;
    }
    QCOMPARE(seen, order);

    // Enter saves nothing; Esc closes the window without a question.
    setText(&w, "txtImagePath", QStringLiteral("/usr/bin/feh"));
    // The Image box holds a path, so if Return did save, a message would appear or a setting would
    // be written.
    QTest::keyClick(control<QWidget>(&w, "txtDocType"), Qt::Key_Return);
    QCOMPARE(f.takeTexts(), QStringList());
    // Escape closes the window with no question and no message, and Settings/Image was never
    // written.
    QTest::keyClick(control<QWidget>(&w, "txtDocType"), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(f.takeTexts(), QStringList());
    QVERIFY(!AppSettings::value(QStringLiteral("Settings/Image")).isValid());
}

void TestFrmSettings::purgeControls_data()
{
    // Only user 1 may purge, whatever the rights level, even an empty one. Modify or Save rights
    // give no other user the controls.
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("user 1, Modify") << 1 << "Modify" << true;
    QTest::newRow("user 1, Save") << 1 << "Save" << true;
    QTest::newRow("user 1, empty level") << 1 << "" << true;
    QTest::newRow("user 2, Modify") << 2 << "Modify" << false;
    QTest::newRow("user 7, Save") << 7 << "Save" << false;
}

void TestFrmSettings::purgeControls()
{
    QFETCH(int, user);
    QFETCH(QString, rights);
    QFETCH(bool, enabled);
    Fixture f;
    Fixture::setUser(user, rights);
    frmSettings w;
    w.show();
    for (const char *name : {"cmdDelete", "dtpDelete", "chkFiles"})
        QCOMPARE(control<QWidget>(&w, name)->isEnabled(), enabled);
    // The caption of the box stays enabled for every user.
    auto *label = control<QLabel>(&w, "lblDeleteFiles");
    QVERIFY(label->isEnabled());
    // The caption toggles the box, also while the box is disabled.
    auto *box = control<QCheckBox>(&w, "chkFiles");
    // Clicking the caption ticks the box and a second click clears it, even when the box itself is
    // disabled.
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(!box->isChecked());
}

void TestFrmSettings::purge_data()
{
    // yes is the answer to the confirmation; kept lists the remaining IndexIDs; label is the final
    // progress text, empty when the label stays hidden.
    QTest::addColumn<QDate>("cutoff");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("label"); // empty: hidden

    // Records 1..4 dated 2010-04-23, -24, -25, -26.
    QTest::newRow("the day before goes, the day itself stays") << Cutoff << true << "3,4"
                                                                << "Processed 2 records.";
    // With the cut-off on the first record's date, none is strictly before it, and the label still
    // reports zero.
    QTest::newRow("nothing before the cut-off") << QDate(2010, 4, 23) << true << "1,2,3,4"
                                                << "Processed 0 records.";
    // Answering No deletes nothing and never shows the progress label.
    QTest::newRow("answer No") << Cutoff << false << "1,2,3,4" << "";
}

void TestFrmSettings::purge()
{
    QFETCH(QDate, cutoff);
    QFETCH(bool, yes);
    QFETCH(QString, kept);
    QFETCH(QString, label);
    Fixture f;
    // i runs 0 to 3, giving ids 1 to 4 dated 23 to 26 April 2010. The files do not exist and the
    // box stays unticked, so only rows are deleted.
    for (int i = 0; i < 4; ++i)
        addRecord(f, i + 1, QDate(2010, 4, 23).addDays(i), QStringLiteral("/nowhere/%1.pdf").arg(i));
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    // Waiting until the window is exposed lets the label really paint, so PaintedTexts sees the
    // texts shown during the work.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    control<QDateEdit>(&w, "dtpDelete")->setDate(cutoff);
    auto *process = control<QLabel>(&w, "lblProcess");
    PaintedTexts painted(process);
    // The fixture hands this answer to the confirmation the purge asks.
    f.answers << (yes ? Msg::Answer::Yes : Msg::Answer::No);
    press(&w, "cmdDelete");
    // Delivers paints still pending, so the final label text is recorded as well.
    QApplication::processEvents();

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // The date in the question comes from frmSettings::CutoffText for the chosen day.
    QCOMPARE(shown[0].text, QStringLiteral("Confirm once again whether to proceed or not.\nAll records before %1 will be deleted.")
                                .arg(frmSettings::CutoffText(cutoff)));
    QCOMPARE(shown[0].icon, Msg::Icon::Information);
    QCOMPARE(shown[0].buttons, Msg::Buttons::YesNo);
    QCOMPARE(keptIds(f), kept);
    QCOMPARE(process->isVisible(), !label.isEmpty());
    if (label.isEmpty())
        return;
    QCOMPARE(process->text(), label);
    // The count was shown before the work, then the result.
    const QString n = label.section(QLatin1Char(' '), 1, 1);
    QCOMPARE(painted.texts.mid(painted.texts.indexOf(QStringLiteral("Please wait. Processing %1 records....").arg(n))),
             QStringList({QStringLiteral("Please wait. Processing %1 records....").arg(n), label}));
    // The picker and the box keep their values.
    QCOMPARE(control<QDateEdit>(&w, "dtpDelete")->date(), cutoff);
}

void TestFrmSettings::purgeRefused()
{
    // Another user's purge does nothing, even when called past the disabled button.
    Fixture f;
    addRecord(f, 1, QDate(2001, 1, 1), QStringLiteral("/nowhere/a.pdf"));
    Fixture::setUser(2, QStringLiteral("Modify"));
    frmSettings w;
    // Calls the click handler directly, past the disabled button. The handler itself refuses user
    // 2: no question, no deletion, and the label stays hidden.
    w.cmdDelete_Click();
    QCOMPARE(f.takeTexts(), QStringList());
    QCOMPARE(keptIds(f), QStringLiteral("1"));
    QVERIFY(control<QWidget>(&w, "lblProcess")->isHidden());
}

void TestFrmSettings::purgeWithoutConnection()
{
    Fixture f;
    // Record 1 lies before the first cut-off of 2002-01-01 and record 2 falls on it, so only
    // record 1 goes in the first purge.
    addRecord(f, 1, QDate(2001, 1, 1), QStringLiteral("/nowhere/a.pdf"));
    addRecord(f, 2, QDate(2002, 1, 1), QStringLiteral("/nowhere/b.pdf"));
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    auto *process = control<QLabel>(&w, "lblProcess");
    control<QDateEdit>(&w, "dtpDelete")->setDate(QDate(2002, 1, 1));
    // No answer is queued, yet the purge runs, so the fixture's answer when none is queued lets it
    // proceed.
    press(&w, "cmdDelete");
    QCOMPARE(process->text(), QStringLiteral("Processed 1 records."));
    QCOMPARE(f.takeTexts(), QStringList{QStringLiteral("Confirm once again whether to proceed or not.\nAll records "
                                                       "before 01/Jan/2002 will be deleted.")});

    // The next purge never shows the earlier result, nor a progress that
    // did not come.
    control<QDateEdit>(&w, "dtpDelete")->setDate(Cutoff);
    PaintedTexts painted(process);
    // The connection fails after the earlier purge left "Processed 1 records." on the label.
    setDatabaseReachable(f, false);
    press(&w, "cmdDelete");
    setDatabaseReachable(f, true);
    const QStringList shown = f.takeTexts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], Question);
    // The question is still asked before the connection is tried, and the second message reports
    // the failure.
    QVERIFY2(shown[1].startsWith(QStringLiteral("Database not found !")), qPrintable(shown[1]));
    QVERIFY(process->isVisible());
    // The label ends on "No records were deleted.", and no painted text ever contained
    // "Processed", so neither the earlier result nor a progress count showed.
    QCOMPARE(process->text(), QStringLiteral("No records were deleted."));
    QVERIFY2(!painted.texts.join(QLatin1Char('|')).contains(QLatin1String("Processed")), qPrintable(painted.texts.join(QLatin1Char('|'))));
    QCOMPARE(keptIds(f), QStringLiteral("2"));
}

void TestFrmSettings::purgeFiles()
{
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    const QStringList files = {"old.pdf", "shared.doc", "twice.jpg", "new.xls"};
    for (const QString &name : files)
        QVERIFY(makeFile(dir + name));
    const QDate old(2009, 1, 1), recent(2011, 1, 1);
    // Five old records: one file alone, one path with leading spaces, one whose file does not
    // exist, and two naming the same file.
    addRecord(f, 1, old, dir + QStringLiteral("old.pdf"));
    addRecord(f, 2, old.addDays(1), QStringLiteral("  ") + dir + QStringLiteral("shared.doc"));
    addRecord(f, 3, old.addDays(2), dir + QStringLiteral("missing.pdf"));
    addRecord(f, 4, old.addDays(3), dir + QStringLiteral("twice.jpg"));
    addRecord(f, 5, old.addDays(4), dir + QStringLiteral("twice.jpg"));
    // This kept record names shared.doc with a trailing space, while the old record 2 names it
    // with leading spaces. The two still match, so shared.doc must stay.
    addRecord(f, 6, recent, dir + QStringLiteral("shared.doc "));
    addRecord(f, 7, recent, dir + QStringLiteral("new.xls"));
    Fixture::setUser(1, QStringLiteral("Save"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");

    // Five records went, the one without a file included. twice.jpg, named by two old records,
    // goes once without an error message.
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed 5 records."));
    QCOMPARE(keptIds(f), QStringLiteral("6,7"));
    // The file a kept record names stays; the others went.
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), QStringList({"new.xls", "shared.doc"}));
}

void TestFrmSettings::purgeWhileAnotherSaves()
{
    // Another workstation is saving a new record that names an old record's
    // file when the purge starts: the purge waits for it and keeps the file.
    Fixture f;
    // The file is named first by the old record 1 and then by record 2, which the other thread
    // inserts while holding the save lock.
    const QString file = f.folder() + QStringLiteral("/docs/letter.pdf");
    QVERIFY(makeFile(file));
    addRecord(f, 1, QDate(2005, 5, 5), file);
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);

    const DbSettings settings = DbSettings::load();
    std::atomic<bool> locked{false};
    QString otherError;
    std::thread other([&] {
        DbConnection db;
        // On success the thread holds the save lock for Tavelin, then waits 300 ms before
        // inserting and committing, so the purge starts while the lock is held.
        if (!db.open(settings, &otherError) || !db.beginSave(QStringLiteral("Tavelin"), &otherError))
            return;
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (db.execute(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, "
                                      "ChildCatID, FilePath, FileID, UpdatedBy) VALUES (2, ?, ?, 1, 1, 1, 1, ?, 1, 2)"),
                       {QDate(2020, 2, 2), QDate(2020, 2, 2), file}, &otherError))
            db.commitTrans(&otherError);
    });
    // Waits for the lock, or for an error so that the failure is reported instead of a hang.
    QVERIFY(QTest::qWaitFor([&] { return locked.load() || !otherError.isEmpty(); }));
    press(&w, "cmdDelete");
    other.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));

    QCOMPARE(f.takeTexts(), QStringList{Question});
    // The purge waited for the lock, then saw record 2, dated 2020 and therefore kept, naming the
    // file. It deleted only record 1 and left the file.
    QCOMPARE(keptIds(f), QStringLiteral("2"));
    QVERIFY(QFile::exists(file));
}

void TestFrmSettings::purgeStops_data()
{
    // Each row stops the purge at the second record's file, after the first file was already set
    // aside.
    QTest::addColumn<QString>("blocker"); // how the second file is kept from going
    QTest::newRow("file in a read-only folder") << "read-only folder";
    // The file cannot even be looked at there: that is no missing file.
    QTest::newRow("file in a folder that cannot be entered") << "closed folder";
    QTest::newRow("path names a folder") << "folder";
    QTest::newRow("a folder holds the name it would be moved to") << "name taken";
    // A file of the user's is never replaced by one moved aside.
    QTest::newRow("a file holds the name it would be moved to") << "file name taken";
}

void TestFrmSettings::purgeStops()
{
    QFETCH(QString, blocker);
    // Both permission rows are skipped for effective user id 0, whose file access ignores these
    // permission bits.
    const bool locked = blocker == QLatin1String("read-only folder") || blocker == QLatin1String("closed folder");
    if (locked && geteuid() == 0)
        QSKIP("the administrator deletes files in protected folders");
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    QVERIFY(makeFile(dir + QStringLiteral("first.pdf")));
    QString second;
    // Here the second record names a folder holding a file, not a plain file.
    if (blocker == QLatin1String("folder")) {
        second = dir + QStringLiteral("folder.pdf");
        QVERIFY(makeFile(second + QStringLiteral("/inside.txt")));
    } else if (blocker == QLatin1String("name taken")) {
        // The file cannot be moved onto a folder.
        second = dir + QStringLiteral("second.pdf");
        QVERIFY(makeFile(second));
        // A folder already sits at the aside name, which is the file name with ".tavelin-purged"
        // added.
        QVERIFY(makeFile(second + QStringLiteral(".tavelin-purged/inside.txt")));
    } else if (blocker == QLatin1String("file name taken")) {
        second = dir + QStringLiteral("second.pdf");
        QVERIFY(makeFile(second));
        // A plain file already sits at the aside name and must not be replaced.
        QVERIFY(makeFile(second + QStringLiteral(".tavelin-purged")));
    } else {
        second = dir + QStringLiteral("locked/second.pdf");
        QVERIFY(makeFile(second));
        // The closed folder keeps read and write but loses execute, so nothing in it can be
        // reached. The read-only folder keeps read and execute but loses write, so nothing in it
        // can be renamed.
        QVERIFY(QFile::setPermissions(dir + QStringLiteral("locked"),
                                      blocker == QLatin1String("closed folder")
                                          ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          : QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    addRecord(f, 1, QDate(2008, 1, 1), dir + QStringLiteral("first.pdf"));
    addRecord(f, 2, QDate(2008, 1, 2), second);
    // never.pdf does not exist. A purge that stops leaves all three rows, while the unticked purge
    // at the end deletes all three.
    addRecord(f, 3, QDate(2008, 1, 3), dir + QStringLiteral("never.pdf"));
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");

    const QList<RecordedMessage> shown = f.takeMessages();
    // Permissions are restored before any QCOMPARE can return early, so the fixture can remove the
    // folder whatever the outcome.
    if (locked)
        QFile::setPermissions(dir + QStringLiteral("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, Msg::Icon::Critical);
    // The message says that nothing was deleted and every file is back,
    // then names the file and the reason.
    const QStringList lines = shown[1].text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // A path naming a folder stops the purge with "every file is in its place" and no "set aside"
    // sentence; the other rows say the files are back and that this file could not be set aside.
    QCOMPARE(lines[0], blocker == QLatin1String("folder")
                           ? QStringLiteral("The purge stopped: no record was deleted, and every file is in its place.")
                           : QStringLiteral("The purge stopped: no record was deleted, and every file is back in its "
                                            "place. This file could not be set aside:"));
    // The second line starts with the blocked path and ": " and carries a non-empty reason after
    // it.
    QVERIFY2(lines[1].startsWith(second + QStringLiteral(": ")) && lines[1].size() > second.size() + 2,
             qPrintable(shown[1].text));
    // The file moved before the failure is back; no row was deleted.
    QVERIFY(QFile::exists(dir + QStringLiteral("first.pdf")));
    // first.pdf is back under its own name and no copy under its aside name remains.
    QVERIFY(!QFile::exists(dir + QStringLiteral("first.pdf.tavelin-purged")));
    QVERIFY(QFileInfo::exists(second));
    // The user's own file at the aside name survives the undo.
    if (blocker == QLatin1String("file name taken"))
        QVERIFY(QFileInfo::exists(second + QStringLiteral(".tavelin-purged")));
    QCOMPARE(keptIds(f), QStringLiteral("1,2,3"));
    auto *process = control<QLabel>(&w, "lblProcess");
    QVERIFY(process->isVisible());
    QCOMPARE(process->text(), QStringLiteral("No records were deleted."));

    // Without the box ticked the rows go, files or not.
    control<QCheckBox>(&w, "chkFiles")->setChecked(false);
    // With the box cleared the same records go without touching any file. All three dates are
    // before the default cut-off, so "Processed 3 records." is shown and no record remains.
    press(&w, "cmdDelete");
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(keptIds(f), QString());
    QCOMPARE(process->text(), QStringLiteral("Processed 3 records."));
}

void TestFrmSettings::purgeKeepsFileSpeltOtherwise_data()
{
    // Paths below the test's folder; "docs/s.pdf" is the one file.
    QTest::addColumn<QString>("oldPath");
    QTest::addColumn<QString>("keptPath");
    // Each kept path reaches the same s.pdf through ".", "..", a doubled slash, a folder link, a
    // file link or a hard link. The old record then names s.pdf, and the purge must still find
    // that a kept record names it.
    QTest::newRow("./") << "docs/s.pdf" << "docs/./s.pdf";
    QTest::newRow("../") << "docs/s.pdf" << "docs/sub/../s.pdf";
    QTest::newRow("doubled slash") << "docs/s.pdf" << "docs//s.pdf";
    QTest::newRow("kept through a folder link") << "docs/s.pdf" << "office/s.pdf";
    QTest::newRow("old through a folder link") << "office/s.pdf" << "docs/s.pdf";
    QTest::newRow("link with another name") << "docs/s.pdf" << "docs/link.pdf";
    QTest::newRow("hard link") << "docs/s.pdf" << "docs/hard.pdf";
    // Links in a circle: the kept file cannot be examined.
    QTest::newRow("kept file cannot be examined") << "docs/s.pdf" << "loop/s.pdf";
    QTest::newRow("link to a file that cannot be examined") << "docs/s.pdf" << "docs/looping.pdf";
}

void TestFrmSettings::purgeKeepsFileSpeltOtherwise()
{
    QFETCH(QString, oldPath);
    QFETCH(QString, keptPath);
    Fixture f;
    const QString root = f.folder() + QLatin1Char('/');
    const QString dir = root + QStringLiteral("docs/");
    QVERIFY(makeFile(dir + QStringLiteral("s.pdf")));
    QVERIFY(makeFile(dir + QStringLiteral("gone.pdf")));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("sub")));
    // The link targets are relative: office points at docs beside it, and link.pdf at s.pdf inside
    // docs.
    QVERIFY(QFile::link(QStringLiteral("docs"), root + QStringLiteral("office")));
    QVERIFY(QFile::link(QStringLiteral("s.pdf"), dir + QStringLiteral("link.pdf")));
    // POSIX link makes hard.pdf a second name for the same file and returns 0 on success.
    QCOMPARE(::link(QFile::encodeName(dir + QStringLiteral("s.pdf")).constData(),
                    QFile::encodeName(dir + QStringLiteral("hard.pdf")).constData()),
             0);
    QVERIFY(QFile::link(QStringLiteral("loop"), root + QStringLiteral("loop")));
    QVERIFY(QFile::link(QStringLiteral("../loop/s.pdf"), dir + QStringLiteral("looping.pdf")));
    // Taken after every link is made, so the final listing must equal it less gone.pdf and nothing
    // else.
    const QStringList before = entries(dir);
    addRecord(f, 1, QDate(2009, 1, 1), root + oldPath);
    // gone.pdf shows that the purge still deletes an old file nobody else names.
    addRecord(f, 2, QDate(2009, 1, 2), dir + QStringLiteral("gone.pdf"));
    addRecord(f, 3, QDate(2011, 1, 1), root + keptPath);
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");

    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed 2 records."));
    // Records 1 and 2 are before the default cut-off and go; record 3, dated 2011, stays.
    QCOMPARE(keptIds(f), QStringLiteral("3"));
    // The kept record's file stays; the other old file went, and nothing
    // moved aside is left.
    QStringList expected = before;
    expected.removeOne(QStringLiteral("gone.pdf"));
    QCOMPARE(entries(dir), expected);
}

void TestFrmSettings::purgeLosesNoFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("the deletion is refused") << "deletion";
    // SQLite writes a small deletion only when it commits: the disk is full
    // then, once the purge's plan is written.
    QTest::newRow("the commit fails") << "commit";
    // The disk is full from the start: the plan is not written whole, and
    // no file moves without it.
    QTest::newRow("the plan cannot be written") << "plan";
}

void TestFrmSettings::purgeLosesNoFile()
{
    QFETCH(QString, failure);
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    for (const char *name : {"a.pdf", "b.doc", "c.jpg"})
        QVERIFY(makeFile(dir + QLatin1String(name)));
    const QStringList before = entries(dir);
    addRecord(f, 1, QDate(2008, 1, 1), dir + QStringLiteral("a.pdf"));
    addRecord(f, 2, QDate(2008, 1, 2), dir + QStringLiteral("b.doc"));
    addRecord(f, 3, QDate(2008, 1, 3), dir + QStringLiteral("missing.pdf"));
    addRecord(f, 4, QDate(2008, 1, 4), dir + QStringLiteral("c.jpg"));
    // On SQLite a failed commit comes from the disk filling only after the plan is written. On
    // Postgres it comes from the deferred trigger that refuseDeletion installs.
    const bool fullDiskAtCommit = failure == QLatin1String("commit") && !f.isPostgres();
    // The deletion row and the Postgres commit row install the refusing trigger; the plan row and
    // the SQLite commit row fill the disk instead.
    if (failure != QLatin1String("plan") && !fullDiskAtCommit)
        QVERIFY2(refuseDeletion(f, failure == QLatin1String("commit")), qPrintable(f.lastError));
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);

    // Keeps the current file size limits so they can be restored exactly.
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    // No file of this process grows past its first byte.
    const auto fillDisk = [&oldLimit] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process. The soft limit of one byte then makes every file of this process stop growing
        // past its first byte.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = oldLimit;
        small.rlim_cur = 1;
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    };
    // Restores the limit, the signal and the step handler on every exit, including the early
    // return of a failed QVERIFY.
    const auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, SIG_DFL);
        PurgeSteps::setHandler({});
    });
    bool planWritten = false;
    // The handler is told each step of the purge. It notes whether the plan was written and, in
    // the SQLite commit row, fills the disk only from that moment.
    PurgeSteps::setHandler([&](PurgeSteps::Step step, int) {
        if (step == PurgeSteps::Step::PlanWritten) {
            planWritten = true;
            if (fullDiskAtCommit)
                QVERIFY(fillDisk());
        }
    });
    // For the plan row the disk is full before the purge starts.
    if (failure == QLatin1String("plan"))
        QVERIFY(fillDisk());
    press(&w, "cmdDelete");
    // The limit is restored right after the press, so the checks and the fixture can write again.
    setrlimit(RLIMIT_FSIZE, &oldLimit);

    // The plan is written in every row except the one where the disk is full from the start.
    QCOMPARE(planWritten, failure != QLatin1String("plan"));
    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, Msg::Icon::Critical);
    QVERIFY2(shown[1].text.startsWith(QStringLiteral("The purge stopped: no record was deleted, and every file is ")),
             qPrintable(shown[1].text));
    if (failure == QLatin1String("plan"))
        QVERIFY2(shown[1].text.contains(QLatin1Char('\n') + PurgePlan::Folder() + QLatin1Char('/'))
                     && shown[1].text.endsWith(": File too large"),
                 qPrintable(shown[1].text));
    // Every file is where it was; every record stays; no plan, whole or
    // partial, is left.
    QCOMPARE(entries(dir), before);
    QCOMPARE(keptIds(f), QStringLiteral("1,2,3,4"));
    // The plan folder is empty, so neither a whole nor a partial plan outlives the failure.
    QCOMPARE(entries(PurgePlan::Folder()), QStringList());
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("No records were deleted."));
}

namespace {
// A save of a new index record by another workstation, on a thread of its
// own: waits in beginSave while the purge holds the lock, then commits.
struct OtherSave
{
    // id and path feed the insert. entered is set once the connection is open and just before
    // beginSave, waiting by the busy handler, and locked once beginSave succeeds. error is written
    // on the save's thread and read only after join.
    int id;
    QString path;
    std::atomic<bool> entered{false}, waiting{false}, locked{false};
    QString error;
    std::thread thread;

    // SQLite's own busy handler, sleep for sleep, which also tells that the
    // save is waiting for the lock.
    static int busy(void *save, int count)
    {
        // The delays in milliseconds for each retry; all twelve add up to 328.
        static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        constexpr int steps = int(std::size(delays));
        // slept is the time already spent before this retry. Example: count 3 gives 1 + 2 + 5 = 8
        // ms slept, then a sleep of delays[3] = 10 ms; count 14 gives 328 + 2 × 100 = 528 ms
        // slept, then a sleep of 100 ms.
        const int slept = count < steps ? std::accumulate(delays, delays + count, 0) : 328 + (count - steps) * 100;
        // Returning 0 once the time spent reaches CommandTimeout::milliseconds() makes SQLite give
        // up with a busy error.
        if (slept >= CommandTimeout::milliseconds())
            return 0;
        // Set before sleeping, so the test sees the save waiting on its first retry.
        static_cast<OtherSave *>(save)->waiting = true;
        QThread::msleep(ulong(count < steps ? delays[count] : 100));
        return 1;
    }

    void start(const DbSettings &settings)
    {
        // The thread keeps this and a copy of settings, so the OtherSave must outlive the thread
        // and the test joins every thread before saves is destroyed.
        thread = std::thread([this, settings] {
            DbConnection db;
            if (!db.open(settings, &error))
                return;
            // The handler is installed only when sqliteHandle gives a handle. On Postgres waiting
            // is never set, and the test counts waiting locks with waitingLocks instead.
            if (sqlite3 *handle = db.sqliteHandle())
                sqlite3_busy_handler(handle, &OtherSave::busy, this);
            entered = true;
            if (!db.beginSave(QStringLiteral("Tavelin"), &error))
                return;
            locked = true;
            if (db.execute(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, "
                                          "SubCatID, ChildCatID, FilePath, FileID, UpdatedBy) "
                                          "VALUES (?, ?, ?, 1, 1, 1, 1, ?, 1, 2)"),
                           {id, QDate(2020, 2, 2), QDate(2020, 2, 2), path}, &error))
                db.commitTrans(&error);
        });
    }
};

// How many lock requests wait on the PostgreSQL server.
int waitingLocks()
{
    DbConnection db;
    QString error;
    // Opens its own connection on each call. Any failure gives -1, which never equals a waiting
    // count, so qWaitFor keeps polling until it times out.
    if (!db.open(DbSettings::load(), &error))
        return -1;
    RecordSet rs;
    // The deleter lambda does nothing, because db lives on the stack and ends with this function.
    ConnectionRef ref(&db, [](DbConnection *) {});
    // Counts advisory locks not yet granted in the current database only, so sessions on other
    // databases of the same server do not count.
    if (!rs.open(ref,
                 QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted AND database = "
                                "(SELECT oid FROM pg_database WHERE datname = current_database())"),
                 {}, &error)
        || !rs.next())
        return -1;
    return rs.value(0).toInt();
}
} // namespace

void TestFrmSettings::purgeKeepsFilesOfWaitingSaves_data()
{
    QTest::addColumn<int>("waiting");   // saves waiting for the lock when the purge commits
    QTest::addColumn<bool>("afterCommit"); // a record committed right after the purge's commit
    QTest::newRow("one save waiting") << 1 << false;
    QTest::newRow("two saves waiting") << 2 << false;
    QTest::newRow("three saves waiting") << 3 << false;
    // No save waits here; instead a record naming old-3.pdf is committed inside the Committed
    // step, right after the purge's commit.
    QTest::newRow("a record committed after the commit") << 0 << true;
}

void TestFrmSettings::purgeKeepsFilesOfWaitingSaves()
{
    // Another workstation presses Save while the purge sets its files aside:
    // its save waits for the purge, then names an old record's file. The
    // purge decides its files after that save, and keeps the file.
    QFETCH(int, waiting);
    QFETCH(bool, afterCommit);
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    // Five old records, each with its own file, all dated before the default cut-off.
    constexpr int Old = 5;
    for (int i = 0; i < Old; ++i) {
        QVERIFY(makeFile(dir + QStringLiteral("old-%1.pdf").arg(i)));
        addRecord(f, i + 1, QDate(2008, 1, 1).addDays(i), dir + QStringLiteral("old-%1.pdf").arg(i));
    }
    // The saves name old files 0, 1, 2 (the first spelt otherwise); the
    // record after the commit names old file 3.
    std::vector<std::unique_ptr<OtherSave>> saves;
    for (int k = 0; k < waiting; ++k) {
        saves.push_back(std::make_unique<OtherSave>());
        saves.back()->id = 100 + k;
        // The first save spells old-0.pdf through "sub/../". The sub folder is made below, so the
        // path resolves to the same file.
        saves.back()->path = k == 0 ? dir + QStringLiteral("sub/../old-0.pdf") : dir + QStringLiteral("old-%1.pdf").arg(k);
    }
    QVERIFY(QDir().mkpath(dir + QStringLiteral("sub")));
    // named lists the files that must remain afterwards: one for each waiting save, plus old-3.pdf
    // in the commit row.
    QStringList named;
    for (int k = 0; k < waiting; ++k)
        named << QStringLiteral("old-%1.pdf").arg(k);
    if (afterCommit)
        named << QStringLiteral("old-3.pdf");

    const DbSettings settings = DbSettings::load();
    bool waitedAtCommit = false;
    // Starts as a non-empty text, so the check fails if the Committed step never ran the insert.
    QString afterCommitError = QStringLiteral("not reached");
    const auto restore = qScopeGuard([] { PurgeSteps::setHandler({}); });
    PurgeSteps::setHandler([&](PurgeSteps::Step step, int done) {
        // Once all five files are set aside, the saves start and must all be waiting for the lock
        // before the purge may go on.
        if (step == PurgeSteps::Step::SetAside && done == Old && waiting > 0) {
            for (auto &save : saves)
                save->start(settings);
            // Each is seen waiting for the lock.
            QVERIFY(QTest::qWaitFor([&] {
                for (auto &save : saves)
                    if (!save->entered)
                        return false;
                return true;
            }));
            // On Postgres the server's count of ungranted advisory locks must equal the number of
            // saves; on SQLite each save's busy handler must have run.
            if (f.isPostgres())
                QVERIFY(QTest::qWaitFor([&] { return waitingLocks() == waiting; }));
            else
                QVERIFY(QTest::qWaitFor([&] {
                    for (auto &save : saves)
                        if (!save->waiting)
                            return false;
                    return true;
                }));
        } else if (step == PurgeSteps::Step::Committed) {
            // At the purge's commit no save may hold the lock yet or have failed, which proves
            // each one was still waiting.
            waitedAtCommit = true;
            for (auto &save : saves)
                waitedAtCommit = waitedAtCommit && !save->locked && save->error.isEmpty();
            // This save begins only after the purge committed, so the purge must read the records
            // once more before it deletes its files.
            if (afterCommit) {
                DbConnection db;
                afterCommitError.clear();
                if (db.open(settings, &afterCommitError) && db.beginSave(QStringLiteral("Tavelin"), &afterCommitError)
                    && db.execute(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, "
                                                 "SubCatID, ChildCatID, FilePath, FileID, UpdatedBy) "
                                                 "VALUES (200, ?, ?, 1, 1, 1, 1, ?, 1, 2)"),
                                  {QDate(2020, 3, 3), QDate(2020, 3, 3), dir + QStringLiteral("old-3.pdf")},
                                  &afterCommitError))
                    db.commitTrans(&afterCommitError);
            }
        }
    });
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");
    // The saves finish only after the purge lets go of the lock, so they are joined after the
    // press.
    for (auto &save : saves) {
        save->thread.join();
        QVERIFY2(save->error.isEmpty(), qPrintable(save->error));
    }

    QVERIFY(waitedAtCommit);
    if (afterCommit)
        QVERIFY2(afterCommitError.isEmpty(), qPrintable(afterCommitError));
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed %1 records.").arg(Old));
    // The files the new records name are at their paths; the others went.
    named.sort();
    // Only the files that new records name remain, with their plain names. No aside file is left,
    // and the plan folder is empty.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), named);
    QCOMPARE(entries(PurgePlan::Folder()), QStringList());
}

void TestFrmSettings::purgeKeepsTheLockWhileItWorks()
{
    // The server ends a session left idle inside a transaction (a frozen
    // workstation); a purge that only pauses between its files, each pause
    // below that limit but all of them together far above it, keeps its
    // transaction and its lock to the end.
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    constexpr int Old = 4;
    for (int i = 0; i < Old; ++i) {
        QVERIFY(makeFile(dir + QStringLiteral("old-%1.pdf").arg(i)));
        addRecord(f, i + 1, QDate(2008, 1, 1).addDays(i), dir + QStringLiteral("old-%1.pdf").arg(i));
    }
    addRecord(f, 10, QDate(2011, 1, 1), dir + QStringLiteral("kept.pdf"));
    const auto restore = qScopeGuard([] {
        CommandTimeout::setMilliseconds(0);
        PurgeSteps::setHandler({});
    });
    // Another workstation, which gives up waiting for the lock soon.
    CommandTimeout::setMilliseconds(100);
    DbConnection other;
    QString error;
    QVERIFY2(other.open(DbSettings::load(), &error), qPrintable(error));
    // The purge's session may idle 900 ms inside its transaction.
    CommandTimeout::setMilliseconds(3000);
    // With the 900 ms idle limit named above, each pause is 900 × 6 / 10 = 540 ms, below the limit
    // on its own.
    const int pause = CommandTimeout::idleLimitMilliseconds() * 6 / 10;
    QStringList othersRefused;
    PurgeSteps::setHandler([&](PurgeSteps::Step step, int done) {
        if (step != PurgeSteps::Step::SetAside && step != PurgeSteps::Step::Deleted)
            return;
        // At the step where half the records are done the handler does not sleep but tries to take
        // the save lock, and it does so once for SetAside and once for Deleted.
        if (done != Old / 2) {
            QThread::msleep(pause);
            return;
        }
        // Meanwhile no other workstation saves.
        QString refused;
        // If the other connection gets the lock, "saved" is recorded and the transaction rolled
        // back, so the list comparison below fails.
        if (other.beginSave(QStringLiteral("Tavelin"), &refused)) {
            refused = QStringLiteral("saved");
            other.rollbackTrans();
        }
        othersRefused << refused;
    });
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    QElapsedTimer took;
    took.start();
    press(&w, "cmdDelete");

    const QStringList shownTexts = f.takeTexts();
    QVERIFY2(shownTexts == QStringList{Question}, qPrintable(shownTexts.join(QLatin1Char('|'))));
    // Together the pauses exceed three idle limits, so the purge's session stayed open across far
    // more idle time than one limit allows.
    QVERIFY(took.elapsed() > 3 * CommandTimeout::idleLimitMilliseconds());
    // Both tries were refused with the lock-wait message, so the purge held its lock at each of
    // those steps.
    QCOMPARE(othersRefused, QStringList({lockWaitMessage(), lockWaitMessage()}));
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed %1 records.").arg(Old));
    QCOMPARE(keptIds(f), QStringLiteral("10"));
    // kept.pdf was never created, so the folder ends empty once all four old files are deleted.
    QCOMPARE(entries(dir), QStringList());
}

void TestFrmSettings::purgeCannotLockAgain()
{
    // Another workstation holds the save lock from the moment the records'
    // deletion commits: the purge's files stay set aside under its plan, the
    // message says so, and the next login settles them.
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(makeFile(dir + QStringLiteral("old-%1.pdf").arg(i)));
        addRecord(f, i + 1, QDate(2008, 1, 1).addDays(i), dir + QStringLiteral("old-%1.pdf").arg(i));
    }
    // The other workstation is not frozen: its session may idle as long as
    // usual; the purge gives up waiting for the lock after a second.
    DbConnection other;
    QString error;
    // The other connection opens before the timeout is set to one second, so it keeps the usual
    // idle allowance.
    QVERIFY2(other.open(DbSettings::load(), &error), qPrintable(error));
    CommandTimeout::setMilliseconds(1000);
    const auto restore = qScopeGuard([] {
        CommandTimeout::setMilliseconds(0);
        PurgeSteps::setHandler({});
    });
    PurgeSteps::setHandler([&](PurgeSteps::Step step, int) {
        if (step == PurgeSteps::Step::Committed) {
            // The other connection takes the save lock as soon as the records' deletion commits,
            // so the purge cannot take it again to settle its files.
            QVERIFY2(other.beginSave(QStringLiteral("Tavelin"), &error), qPrintable(error));
        }
    });
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");
    // Releases the lock and clears the handler, so the next purge runs undisturbed.
    other.rollbackTrans();
    PurgeSteps::setHandler({});

    const QStringList shown = f.takeTexts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QStringLiteral("3 records were deleted. Their files stay set aside under names ending in "
                                      ".tavelin-purged, and the next login deletes them or puts them back (see Help, "
                                      "\"Old Records\").\n")
                           + lockWaitMessage());
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed 3 records."));
    // The three files keep their aside names and a single plan stays in the plan folder.
    QCOMPARE(entries(dir), QStringList({"old-0.pdf.tavelin-purged", "old-1.pdf.tavelin-purged", "old-2.pdf.tavelin-purged"}));
    QCOMPARE(entries(PurgePlan::Folder()).size(), 1);

    // The next purge settles them first.
    control<QCheckBox>(&w, "chkFiles")->setChecked(false);
    // No record is left to delete, yet this purge settles the earlier plan first, deleting the
    // aside files and the plan.
    press(&w, "cmdDelete");
    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(entries(dir), QStringList());
    QCOMPARE(entries(PurgePlan::Folder()), QStringList());
}

void TestFrmSettings::purgeRelativePaths()
{
    // A path that is not absolute names no file the purge touches: the old
    // record goes, the file of that name in the current folder stays; a kept
    // record's relative path keeps every old file of its name.
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    const QString current = f.folder() + QStringLiteral("/started-here/");
    for (const QString &file : {current + QStringLiteral("victim.txt"), dir + QStringLiteral("letter.pdf"),
                                dir + QStringLiteral("gone.pdf")})
        QVERIFY(makeFile(file));
    const QString before = QDir::currentPath();
    // The current folder holds victim.txt, the file a relative path would reach. The guard
    // restores the old folder on any exit.
    QVERIFY(QDir::setCurrent(current));
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    addRecord(f, 1, QDate(2008, 1, 1), QStringLiteral("victim.txt"));
    addRecord(f, 2, QDate(2008, 1, 2), dir + QStringLiteral("letter.pdf"));
    addRecord(f, 3, QDate(2008, 1, 3), dir + QStringLiteral("gone.pdf"));
    // The kept record names "LETTER.pdf" relatively. letter.pdf in docs stays, so a relative kept
    // path keeps old files of that name with letter case ignored.
    addRecord(f, 4, QDate(2011, 1, 1), QStringLiteral("LETTER.pdf"));
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");

    QCOMPARE(f.takeTexts(), QStringList{Question});
    QCOMPARE(keptIds(f), QStringLiteral("4"));
    // The old record naming "victim.txt" is deleted, but the file stays.
    QCOMPARE(entries(current), QStringList{QStringLiteral("victim.txt")});
    QCOMPARE(entries(dir), QStringList{QStringLiteral("letter.pdf")});
}

void TestFrmSettings::purgeNamesFilesLeftAside()
{
    // The records are deleted, but no file of them can be decided (each was
    // replaced by another file under its aside name): the message says how
    // many records went and lists the files, 20 at most; the plan stays for
    // the next login.
    Fixture f;
    const QString dir = f.folder() + QStringLiteral("/docs/");
    constexpr int Old = 25;
    for (int i = 0; i < Old; ++i) {
        // Zero-padded numbers, 00 to 24, make the names sort in numeric order.
        QVERIFY(makeFile(dir + QStringLiteral("old-%1.pdf").arg(i, 2, 10, QLatin1Char('0'))));
        addRecord(f, i + 1, QDate(2008, 1, 1).addDays(i), dir + QStringLiteral("old-%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
    }
    const auto restore = qScopeGuard([] { PurgeSteps::setHandler({}); });
    // At the commit every file in docs, each then under its aside name, is deleted and made anew.
    // The purge finds another file where it set one aside and keeps it.
    PurgeSteps::setHandler([&](PurgeSteps::Step step, int) {
        if (step != PurgeSteps::Step::Committed)
            return;
        for (const QString &name : QDir(dir).entryList(QDir::Files)) {
            QVERIFY(QFile::remove(dir + name));
            QVERIFY(makeFile(dir + name));
        }
    });
    Fixture::setUser(1, QStringLiteral("Modify"));
    frmSettings w;
    w.show();
    control<QCheckBox>(&w, "chkFiles")->setChecked(true);
    press(&w, "cmdDelete");

    const QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].icon, Msg::Icon::Critical);
    const QStringList lines = shown[1].text.split(QLatin1Char('\n'));
    // One heading line, 20 file lines and a closing line: 25 files less the 20 shown leave "and 5
    // more".
    QCOMPARE(lines.size(), 1 + 20 + 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("25 records were deleted. These of their files could not be deleted")),
             qPrintable(lines[0]));
    for (int i = 1; i <= 20; ++i)
        QVERIFY2(lines[i].startsWith(dir + QStringLiteral("old-")) && lines[i].contains(QStringLiteral(".tavelin-purged: another file")),
                 qPrintable(lines[i]));
    QCOMPARE(lines.last(), QStringLiteral("and 5 more"));
    QCOMPARE(control<QLabel>(&w, "lblProcess")->text(), QStringLiteral("Processed 25 records."));
    QCOMPARE(keptIds(f), QString());
    // All records are gone, and the plan stays so the next login can settle the files.
    QCOMPARE(entries(PurgePlan::Folder()).size(), 1);
}

// Builds the application object and runs the slots; the moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestFrmSettings)
#include "tst_frmSettings.moc"
