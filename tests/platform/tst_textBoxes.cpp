// Text boxes count their limits in characters, never keep half of a
// character, and drop U+0000; what a window saves is stored and read back
// whole, and what it loads is shown whole. Reset and a save that leaves the
// window open put the focus where the next entry is typed.
#include "common/Fixture.h"

#include "admin/frmLoginDetails.h"
#include "admin/frmSettings.h"
#include "contacts/frmImpContacts.h"
#include "contacts/frmPersonal.h"
#include "contacts/frmReferences.h"
#include "data/Rights.h"
#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "lists/frmDocChildCat.h"
#include "lists/frmDocSubCat.h"
#include "lists/frmDocType.h"
#include "lists/frmFile.h"
#include "platform/Settings.h"
#include "platform/TextBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <memory>

namespace {
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
const QChar Nul(0);

// The windows that load stored text: how each lists, saves and reports.
struct WindowKind
{
    const char *name;
    const char *list;     // the record list that Edit fills; none: the window loads on opening
    int save;             // the index of its Save button
    const char *saved;    // its success message
    const char *firstBox; // where the focus goes after a save; none: the save closes the window
};

const WindowKind Kinds[] = {
    {"index", "lstDocs", 2, "Saved Successfully.", "txtTitle1"},
    {"docType", "lstType", 2, "Saved Successfully.", "txtDocType"},
    {"docSubCat", "lstSubCategory", 2, "Saved Successfully.", "txtDocSubCat"},
    {"docChildCat", "lstChildCategory", 2, "Saved Successfully.", "txtChildCat"},
    {"file", "lstFile", 2, "Saved Successfully.", "txtFileNo"},
    {"contacts", "lstContacts", 2, "Saved Successfully.", "txtName"},
    {"references", "lstRef", 2, "Saved Successfully.", "txtRefName"},
    {"users", "lstUsers", 2, "Saved Successfully.", "txtUserName"},
    {"personal", "", 1, "Saved successfully.", ""},
    {"settings", "", 0, "Settings saved successfully.", ""},
    {"search", "", -1, "", ""},
};

const WindowKind &kind(const QString &name)
{
    for (const WindowKind &k : Kinds)
        if (name == QLatin1String(k.name))
            return k;
    qFatal("no window kind %s", qPrintable(name));
}

std::unique_ptr<QWidget> openWindow(const QString &name)
{
    if (name == "index") return std::make_unique<frmIndexDocument>();
    if (name == "docType") return std::make_unique<frmDocType>();
    if (name == "docSubCat") return std::make_unique<frmDocSubCat>();
    if (name == "docChildCat") return std::make_unique<frmDocChildCat>();
    if (name == "file") return std::make_unique<frmFile>();
    if (name == "contacts") return std::make_unique<frmImpContacts>();
    if (name == "references") return std::make_unique<frmReferences>();
    if (name == "users") return std::make_unique<frmLoginDetails>();
    if (name == "personal") return std::make_unique<frmPersonal>();
    if (name == "settings") return std::make_unique<frmSettings>();
    return std::make_unique<frmSearchDocument>();
}

// One stored record of each kind, with short texts.
void arrangeRecords(Fixture &f)
{
    const char *const rows[] = {
        "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)",
        "INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'Finance', 1)",
        "INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (1, 1, 'Bank', 1)",
        "INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
        "VALUES (1, 1, 1, 'Statements', 1)",
        "INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (1, 'F-1', '', 1)",
        "INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, Title2, "
        "FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
        "VALUES (1, '2024-01-05', '2024-01-05', 1, 1, 1, 1, '', '', '/docs/a.pdf', 1, '', '', 1)",
        "INSERT INTO Contacts (ContactID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, Remarks, UpdatedBy) "
        "VALUES (1, 'Ann', '', '', '', '', '', '', '', '', 1)",
        "INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
        "VALUES (1, 'Ref', '', 'http://example.org/', 1)",
        "INSERT INTO Personal (ID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, UpdatedBy) "
        "VALUES (1, 'Ann', '', '', '', '', '', '', '', 1)",
        "INSERT INTO FieldCaptions (DocType, DocCat, DocSubCat, DocChildCat, DocTitle1, DocTitle2) "
        "VALUES ('Type', 'Category', 'Sub', 'Child', 'Title 1', 'Title 2')",
    };
    for (const char *sql : rows)
        QVERIFY2(f.exec(QString::fromLatin1(sql)), qPrintable(f.lastError));
    f.addUser(1, "admin", "secret", 0, 0, 1);
    // The settings save only with a viewer program chosen.
    AppSettings::setValue(QStringLiteral("Settings/Image"), QStringLiteral("/usr/bin/xdg-open"));
}

// Where a case keeps its text: a column (written and read by the two
// statements) or, after "setting:", a key of the settings store.
void storeText(Fixture &f, const QString &write, const QString &text)
{
    if (write.startsWith("setting:"))
        AppSettings::setValue(write.mid(8), text);
    else
        QVERIFY2(f.exec(write, {text}), qPrintable(f.lastError));
}

QString storedText(Fixture &f, const QString &read)
{
    if (read.startsWith("setting:"))
        return AppSettings::value(read.mid(8)).toString();
    return f.scalar(read).toString();
}

// Opens the window and loads its record: Edit and a double-click on the
// first entry, or the window's own loading.
std::unique_ptr<QWidget> openAndLoad(const WindowKind &k)
{
    std::unique_ptr<QWidget> w = openWindow(QLatin1String(k.name));
    if (*k.list) {
        press(w.get(), 1);
        auto *list = control<QAbstractItemView>(w.get(), QLatin1String(k.list));
        const QAbstractItemModel *model = list->model();
        if (model->rowCount() == 0)
            return w;
        list->setCurrentIndex(model->index(0, model->columnCount() - 1));
        emit list->doubleClicked(list->currentIndex());
    }
    return w;
}

// A text of the given length that begins with "A" and ends with "Z", no
// spaces at its ends.
QString longText(int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(i % 9 == 8 ? ' ' : QChar(u'a' + i % 26));
    text[0] = QLatin1Char('A');
    text[length - 1] = QLatin1Char('Z');
    return text;
}

QString boxText(const QWidget *box)
{
    if (auto *line = qobject_cast<const QLineEdit *>(box))
        return line->text();
    return qobject_cast<const QPlainTextEdit *>(box)->toPlainText();
}
} // namespace

class TestTextBoxes : public QObject
{
    Q_OBJECT
private slots:
    void lineEdit_data();
    void lineEdit();
    void pasteAndSetText();
    void multiLineBoxesDropNul();
    void windowStoresWholeCharacters();
    void storedTextLoadsWhole_data();
    void storedTextLoadsWhole();
    void multiLineBoxLineEnds_data();
    void multiLineBoxLineEnds();
    void windowKeepsLineEnds_data();
    void windowKeepsLineEnds();
    void resetFocusesFirstTextBox_data();
    void resetFocusesFirstTextBox();
};

void TestTextBoxes::lineEdit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("start");  // text before typing, cursor at its end
    QTest::addColumn<bool>("stored");    // start is a loaded text, which may be longer than the limit
    QTest::addColumn<int>("deleted");    // characters taken from the end of start before typing
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const QString a4 = QString(4, 'a');
    QTest::newRow("emoji fills the last place") << 5 << a4 << false << 0 << Emoji << a4 + Emoji;
    QTest::newRow("no half emoji past the limit") << 5 << a4 + "b" << false << 0 << Emoji << a4 + "b";
    QTest::newRow("emoji count one each") << 3 << "" << false << 0 << Emoji + Emoji + Emoji << Emoji + Emoji + Emoji;
    QTest::newRow("nul removed") << 5 << "ab" << false << 0 << QString("c") + Nul + "d" << "abcd";
    QTest::newRow("nul does not take a place") << 3 << "ab" << false << 0 << QString(Nul) + "c" << "abc";
    // A loaded text longer than the limit keeps its length in characters:
    // the places deleted take any characters again, each one whole.
    QTest::newRow("loaded: emoji in a deleted place") << 2 << a4 + "a" << true << 1 << Emoji << a4 + Emoji;
    QTest::newRow("loaded: no more than it had") << 2 << a4 + "a" << true << 1 << Emoji + Emoji << a4 + Emoji;
    QTest::newRow("loaded: emojis in place of letters")
        << 3 << a4 << true << 4 << Emoji + Emoji + Emoji + Emoji + Emoji << Emoji + Emoji + Emoji + Emoji;
}

void TestTextBoxes::lineEdit()
{
    QFETCH(int, limit);
    QFETCH(QString, start);
    QFETCH(bool, stored);
    QFETCH(int, deleted);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QWidget window;
    auto *box = new QLineEdit(&window);
    box->setMaxLength(limit);
    ApplyTextLimits(&window);
    ApplyTextLimits(&window); // a second call changes nothing
    QCOMPARE(TextLimit(box), limit);
    if (stored)
        SetStoredText(box, start);
    else
        box->setText(start);
    QCOMPARE(box->text(), start);
    box->setCursorPosition(int(start.size()));
    for (int i = 0; i < deleted; ++i)
        box->backspace();
    // Typed one character at a time, as the keyboard delivers them.
    for (int i = 0; i < typed.size(); ++i) {
        const bool pair = typed.at(i).isHighSurrogate() && i + 1 < typed.size();
        box->insert(typed.mid(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
    QCOMPARE(box->text(), expected);
}

void TestTextBoxes::pasteAndSetText()
{
    QWidget window;
    auto *box = new QLineEdit(&window);
    box->setMaxLength(5);
    ApplyTextLimits(&window);
    // A paste in the middle of a full box takes nothing and keeps the text.
    box->setText("abcde");
    box->setCursorPosition(2);
    QApplication::clipboard()->setText("XY");
    box->paste();
    QCOMPARE(box->text(), QString("abcde"));
    // A long paste takes what fits, whole characters only.
    box->clear();
    QApplication::clipboard()->setText(QString("ab") + Nul + "c" + Emoji + Emoji + "d");
    box->paste();
    QCOMPARE(box->text(), QString("abc") + Emoji + Emoji);
    // Text set by the program follows the same rules.
    box->setText(QString("abcd") + Emoji + "e");
    QCOMPARE(box->text(), QString("abcd") + Emoji);
}

void TestTextBoxes::multiLineBoxesDropNul()
{
    QWidget window;
    auto *plain = new QPlainTextEdit(&window);
    auto *rich = new QTextEdit(&window);
    ApplyTextLimits(&window);
    const QString text = QString("one") + Nul + "\ntwo" + Nul + Emoji;
    plain->setPlainText(text);
    rich->setPlainText(text);
    plain->moveCursor(QTextCursor::End);
    plain->insertPlainText(QString(Nul) + "!");
    QCOMPARE(plain->toPlainText(), QString("one\ntwo") + Emoji + "!");
    QCOMPARE(rich->toPlainText(), QString("one\ntwo") + Emoji);
}

// Both databases get the name as the box shows it: a character outside the
// BMP whole at the limit, no U+0000.
void TestTextBoxes::windowStoresWholeCharacters()
{
    Fixture f;
    Fixture::setUser(1, "Modify");
    frmDocType w;
    auto *name = control<QLineEdit>(&w, "txtDocType");
    const QString a24(24, 'a');
    name->setText(a24);
    name->setCursorPosition(24);
    name->insert(Emoji + "b"); // the 25th character fits, the 26th does not
    name->setCursorPosition(3);
    name->insert(QString(Nul)); // a pasted NUL goes
    press(&w, 2);
    QCOMPARE(f.takeTexts(), QStringList{"Saved Successfully."});
    const QString stored = f.scalar("SELECT DocType FROM DocumentType").toString();
    QCOMPARE(stored, a24 + Emoji);
    QCOMPARE(stored.toUcs4().size(), 25);
}

void TestTextBoxes::storedTextLoadsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("write"); // puts the text where the box loads it from
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("pgColumnSize"); // the most a VARCHAR column takes on PostgreSQL; 0: unbounded
    QTest::addColumn<bool>("fromEnd");     // the box shows the text's end
    QTest::addColumn<bool>("typed");       // a one-line box the user types into
    QTest::addColumn<bool>("scrambled");   // stored through ScrambleText

    auto row = [](const char *name, const char *window, const char *box, const char *column, const char *table,
                  int pgColumnSize, bool fromEnd = false, bool typed = true, bool scrambled = false) {
        QTest::newRow(name) << window << box << QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column)
                            << QStringLiteral("SELECT %2 FROM %1").arg(table, column) << pgColumnSize << fromEnd
                            << typed << scrambled;
    };
    row("index title", "index", "txtTitle1", "Title1", "Tavelin", 200);
    row("index bookmark", "index", "txtBookmark", "Bookmark", "Tavelin", 200);
    row("index file path", "index", "txtFilePath", "FilePath", "Tavelin", 0, true, false);
    row("index remarks", "index", "txtRemarks", "Remarks", "Tavelin", 0, false, false);
    row("document type", "docType", "txtDocType", "DocType", "DocumentType", 25);
    row("child category", "docChildCat", "txtChildCat", "ChildCategory", "DocumentChildCategory", 25);
    row("file number", "file", "txtFileNo", "FileNumber", "\"File\"", 25);
    row("file particulars", "file", "txtParticulars", "Particulars", "\"File\"", 25);
    row("contact e-mail", "contacts", "txtEmail", "Email", "Contacts", 0);
    row("contact remarks", "contacts", "txtRemarks", "Remarks", "Contacts", 0, false, false);
    row("reference link", "references", "txtLink", "OnlineLink", "\"References\"", 0);
    row("reference particulars", "references", "txtParticulars", "Particulars", "\"References\"", 0, false, false);
    row("personal e-mail", "personal", "txtEmail", "Email", "Personal", 0);
    row("settings caption", "settings", "txtDocTitle1", "DocTitle1", "FieldCaptions", 500);
    row("user name", "users", "txtUserName", "UserName", "Logins", 25, false, true, true);
    QTest::newRow("settings viewer path") << "settings" << "txtImagePath" << "setting:Settings/Image"
                                          << "setting:Settings/Image" << 0 << false << false << false;
}

// A text written by another program, longer than its box takes (beyond
// Qt's default of 32,767 where the box has no limit of its own), loads whole
// and an unchanged save writes it back unchanged; a stored U+0000 goes. The
// user's typing cannot make it longer; deleting works. PostgreSQL holds
// neither U+0000 nor more than a VARCHAR's size: there the text fills the
// column.
void TestTextBoxes::storedTextLoadsWhole()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(int, pgColumnSize);
    QFETCH(bool, fromEnd);
    QFETCH(bool, typed);
    QFETCH(bool, scrambled);
    Fixture f;
    Fixture::setUser(1, "Modify");
    arrangeRecords(f);
    const bool pg = f.isPostgres();
    const QString shown = longText(pg && pgColumnSize ? pgColumnSize : 40000);
    const QString stored = pg ? shown : shown.left(3) + Nul + shown.mid(3);
    auto form = [scrambled](const QString &text) { return scrambled ? ScrambleText(text) : text; };
    storeText(f, write, form(stored));
    const WindowKind &k = kind(window);

    {
        std::unique_ptr<QWidget> w = openAndLoad(k);
        const QWidget *b = control<QWidget>(w.get(), box);
        QCOMPARE(boxText(b).size(), shown.size());
        QCOMPARE(boxText(b), shown);
        if (auto *line = qobject_cast<const QLineEdit *>(b))
            QCOMPARE(line->cursorPosition(), fromEnd ? int(shown.size()) : 0);
        else
            QCOMPARE(qobject_cast<const QPlainTextEdit *>(b)->textCursor().position(), 0);
        control<QWidget>(w.get(), QStringLiteral("cmd_%1").arg(k.save))->setFocus();
        press(w.get(), k.save);
        QCOMPARE(f.takeTexts(), QStringList{QLatin1String(k.saved)});
        QCOMPARE(form(storedText(f, read)), shown);
        if (*k.firstBox)
            QCOMPARE(w->focusWidget(), control<QWidget>(w.get(), QLatin1String(k.firstBox)));
    }
    if (!typed)
        return;
    std::unique_ptr<QWidget> w = openAndLoad(k);
    auto *line = control<QLineEdit>(w.get(), box);
    QCOMPARE(line->text(), shown);
    line->end(false);
    QTest::keyClick(line, Qt::Key_X);
    QCOMPARE(line->text(), shown);
    line->setCursorPosition(5);
    QTest::keyClick(line, Qt::Key_X);
    QCOMPARE(line->text(), shown);
    line->end(false);
    QTest::keyClick(line, Qt::Key_Backspace);
    QCOMPARE(line->text(), shown.chopped(1));
    // What was deleted may be typed again, and no more.
    QTest::keyClicks(line, "yz");
    QCOMPARE(line->text(), shown.chopped(1) + "y");
}

void TestTextBoxes::multiLineBoxLineEnds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("emptied"); // the user first deletes the whole text
    QTest::addColumn<QString>("typed"); // at the end; "\n" presses Enter
    QTest::addColumn<int>("erased");    // Backspaces after the typing
    QTest::addColumn<QString>("expected");
    const QString crlf = "rem1\r\nrem2";
    const QString cr = "rem1\rrem2";
    const QString mixed = "a\r\nb\rc\nd";
    QTest::newRow("\\r\\n unchanged") << crlf << false << "" << 0 << crlf;
    QTest::newRow("lone \\r unchanged") << cr << false << "" << 0 << cr;
    QTest::newRow("mixed unchanged") << mixed << false << "" << 0 << mixed;
    QTest::newRow("other separators unchanged")
        << QString("a\u00A0b\u2028c\u2029d") << false << "" << 0 << QString("a\u00A0b\u2028c\u2029d");
    QTest::newRow("edited back") << mixed << false << "x\ny" << 3 << mixed;
    // An edited text keeps its own kind of line end, for the lines typed too.
    QTest::newRow("\\r\\n: word added") << crlf << false << "x" << 0 << crlf + "x";
    QTest::newRow("\\r\\n: line added") << crlf << false << "\nrem3" << 0 << crlf + "\r\nrem3";
    QTest::newRow("lone \\r: line added") << cr << false << "\nrem3" << 0 << cr + "\rrem3";
    // No one kind to keep: line breaks as the program types them.
    QTest::newRow("mixed: line added") << mixed << false << "\ne" << 0 << QString("a\nb\nc\nd\ne");
    QTest::newRow("one line: line added") << "rem1" << false << "\nrem3" << 0 << QString("rem1\nrem3");
    QTest::newRow("emptied and typed anew") << crlf << true << "a\nb" << 0 << QString("a\nb");
}

// What a multi-line box gives back to be stored: the text it loaded as it
// was stored while the user leaves it as shown; once edited, its line breaks
// in the text's own kind of line end.
void TestTextBoxes::multiLineBoxLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(bool, emptied);
    QFETCH(QString, typed);
    QFETCH(int, erased);
    QFETCH(QString, expected);
    QWidget window;
    auto *plain = new QPlainTextEdit(&window);
    auto *rich = new QTextEdit(&window);
    ApplyTextLimits(&window);
    for (QWidget *box : {static_cast<QWidget *>(plain), static_cast<QWidget *>(rich)}) {
        SetStoredText(box, stored);
        QCOMPARE(BoxText(box), stored);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        if (emptied) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
        }
        for (int i = 0; i < typed.size(); ++i) {
            if (typed.at(i) == '\n')
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::keyClicks(box, typed.mid(i, 1));
        }
        for (int i = 0; i < erased; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(BoxText(box), expected);
    }
}

void TestTextBoxes::windowKeepsLineEnds_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("edited"); // after a line "more" is typed at the end
    const struct
    {
        const char *name, *window, *box, *column, *table;
    } boxes[] = {
        {"index remarks", "index", "txtRemarks", "Remarks", "Tavelin"},
        {"contact remarks", "contacts", "txtRemarks", "Remarks", "Contacts"},
        {"reference particulars", "references", "txtParticulars", "Particulars", "\"References\""},
    };
    const struct
    {
        const char *name;
        QString stored, edited;
    } texts[] = {
        {"\\r\\n", "rem1\r\nrem2", "rem1\r\nrem2\r\nmore"},
        {"lone \\r", "rem1\rrem2\r", "rem1\rrem2\r\rmore"},
        {"mixed", "rem1\r\nrem2\rrem3\nrem4", "rem1\nrem2\nrem3\nrem4\nmore"},
    };
    for (const auto &b : boxes)
        for (const auto &t : texts)
            QTest::addRow("%s, %s", b.name, t.name)
                << b.window << b.box << QStringLiteral("UPDATE %1 SET %2 = ?").arg(b.table, b.column)
                << QStringLiteral("SELECT %2 FROM %1").arg(b.table, b.column) << t.stored << t.edited;
}

// A multi-line text written by another program goes back as it came, its
// carriage returns included, on an unchanged save; a line the user adds
// takes the text's own line end.
void TestTextBoxes::windowKeepsLineEnds()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, write);
    QFETCH(QString, read);
    QFETCH(QString, stored);
    QFETCH(QString, edited);
    Fixture f;
    Fixture::setUser(1, "Modify");
    arrangeRecords(f);
    storeText(f, write, stored);
    const WindowKind &k = kind(window);
    {
        std::unique_ptr<QWidget> w = openAndLoad(k);
        press(w.get(), k.save);
        QCOMPARE(f.takeTexts(), QStringList{QLatin1String(k.saved)});
        QCOMPARE(storedText(f, read), stored);
    }
    std::unique_ptr<QWidget> w = openAndLoad(k);
    auto *edit = control<QPlainTextEdit>(w.get(), box);
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "more");
    press(w.get(), k.save);
    QCOMPARE(f.takeTexts(), QStringList{QLatin1String(k.saved)});
    QCOMPARE(storedText(f, read), edited);
}

void TestTextBoxes::resetFocusesFirstTextBox_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("first");
    QTest::newRow("index") << "index" << "txtTitle1";
    QTest::newRow("document type") << "docType" << "txtDocType";
    QTest::newRow("sub-category") << "docSubCat" << "txtDocSubCat";
    QTest::newRow("child category") << "docChildCat" << "txtChildCat";
    QTest::newRow("paper files") << "file" << "txtFileNo";
    QTest::newRow("contacts") << "contacts" << "txtName";
    QTest::newRow("references") << "references" << "txtRefName";
    QTest::newRow("users") << "users" << "txtUserName";
    QTest::newRow("personal details") << "personal" << "txtName";
    QTest::newRow("search") << "search" << "txtTitle1";
}

// Reset leaves the focus in the first box, in the keyboard order, that takes
// text: not on the Reset button, nor on a combo box or date picker before it.
void TestTextBoxes::resetFocusesFirstTextBox()
{
    QFETCH(QString, window);
    QFETCH(QString, first);
    Fixture f;
    Fixture::setUser(1, "Modify");
    std::unique_ptr<QWidget> w = openWindow(window);
    QWidget *reset = control<QWidget>(w.get(), "cmd_0");
    reset->setFocus();
    QCOMPARE(w->focusWidget(), reset);
    press(w.get(), 0);
    QCOMPARE(w->focusWidget(), control<QWidget>(w.get(), first));
}

QTEST_MAIN(TestTextBoxes)
#include "tst_textBoxes.moc"
