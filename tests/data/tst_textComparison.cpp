// Letter case and name order give the same answers on SQLite and PostgreSQL:
// duplicates, the name search and the title search ignore letter case alike,
// the name lists order by the lower-case name in code-point order whatever
// the database's locale, and a name of any length the window takes saves.
#include "common/Fixture.h"

#include "app/ChildWindow.h"
#include "data/Rights.h"
#include "index/SearchResultModel.h"
#include "index/frmSearchDocument.h"
#include "platform/ClickComboBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

std::unique_ptr<QWidget> openWindow(const char *name)
{
    std::unique_ptr<QWidget> w(CreateChildWindow(QString::fromLatin1(name)));
    if (!w)
        qFatal("no window %s", name);
    return w;
}

QStringList treeNames(QWidget *w, const char *list)
{
    QStringList out;
    auto *tree = control<QTreeWidget>(w, QString::fromLatin1(list));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(1);
    return out;
}

// The names the reference window's search lists for a search text.
QStringList referencesFound(const QString &search)
{
    auto w = openWindow("frmReferences");
    press(w.get(), 1);
    control<QCheckBox>(w.get(), "chkShowAll")->setChecked(false);
    control<QLineEdit>(w.get(), "txtSearchName")->setText(search);
    press(w.get(), "cmdSearch");
    return treeNames(w.get(), "lstRef");
}

// The message a save of this name in a new record gives.
QString saveNew(Fixture &f, const char *window, const char *nameBox, const QString &name)
{
    auto w = openWindow(window);
    control<QLineEdit>(w.get(), QString::fromLatin1(nameBox))->setText(name);
    if (QLineEdit *link = w->findChild<QLineEdit *>(QStringLiteral("txtLink")))
        link->setText(QStringLiteral("https://example.org/"));
    f.messages.clear();
    press(w.get(), 2);
    const QStringList texts = f.takeTexts();
    return texts.size() == 1 ? texts.first() : texts.join(QLatin1Char('|'));
}

// Every list that orders by name gets the same ten names, stored in an order
// of their own, with keys 1 to 10 in that order.
const char *const kSeeded[] = {"Zeta",  "Ärztekammer", "apfel", "Жуков", "\U00010400x",
                               "éclair", "10 Downing", "Ｆull", "Bär",    "Ωmega"};

void seedNames(Fixture &f)
{
    const char *const inserts[] = {
        "INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)",
        "INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 1)",
        "INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, 1, ?, 1)",
        "INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
        "VALUES (?, 1, 1, ?, 1)",
        "INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, '', 1)",
        "INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
        "VALUES (?, ?, '', 'https://example.org/', 1)",
        "INSERT INTO Contacts (ContactID, FullName, UpdatedBy) VALUES (?, ?, 1)",
    };
    int key = 0;
    for (const char *name : kSeeded) {
        ++key;
        for (const char *insert : inserts)
            QVERIFY2(f.exec(QString::fromLatin1(insert), {key, QString::fromUtf8(name)}), qPrintable(f.lastError));
        QVERIFY2(f.exec("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
                        "VALUES (?, ?, 'x', 0, 0, 1, 1)",
                        {key, ScrambleText(QString::fromUtf8(name))}),
                 qPrintable(f.lastError));
    }
}

// How a list is read: after Edit from a list of names or a report-view list
// (its second column), from the report that Print List shows, from a combo
// box as the window loads, or from the sub-category box once the first
// category is chosen.
enum class Read { EditList, EditTree, PrintList, Combo, SubCategoryCombo };

QStringList listed(Fixture &f, const char *window, Read read, const char *control_)
{
    auto w = openWindow(window);
    const QString name = QString::fromLatin1(control_);
    QStringList out;
    switch (read) {
    case Read::EditList: {
        press(w.get(), 1);
        auto *list = control<QListWidget>(w.get(), name);
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        break;
    }
    case Read::EditTree:
        press(w.get(), 1);
        out = treeNames(w.get(), control_);
        break;
    case Read::PrintList:
        press(w.get(), 4);
        if (!f.reports.isEmpty())
            out = allTexts(f.reports.last(), name);
        break;
    case Read::SubCategoryCombo: {
        auto *category = control<ClickComboBox>(w.get(), QStringLiteral("cboDocCategory"));
        category->setListIndex(category->findData(1));
        [[fallthrough]];
    }
    case Read::Combo: {
        auto *box = control<QComboBox>(w.get(), name);
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        break;
    }
    }
    return out;
}

QString randomLetters(int count)
{
    QRandomGenerator random(19);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString out;
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(letters[random.bounded(52)]);
    return out;
}

} // namespace

class TestTextComparison : public QObject
{
    Q_OBJECT
private slots:
    void letterCase_data();
    void letterCase();
    void nameOrder_data();
    void nameOrder();
    void longNames_data();
    void longNames();
};

void TestTextComparison::letterCase_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate"); // typed as a new name
    QTest::addColumn<bool>("found");     // typed as a search text

    // A word-final capital sigma lower-cases to the final form on one side
    // of the comparison and to the plain form on the other.
    QTest::newRow("final sigma, stored in capitals") << "ΝΙΚΟΣ" << "Νικος" << true << true;
    QTest::newRow("final sigma, typed in capitals") << "Νικος" << "ΝΙΚΟΣ" << true << true;
    QTest::newRow("final sigma typed as plain sigma") << "ΝΙΚΟΣ" << "νικοσ" << true << true;
    QTest::newRow("final sigma inside the text") << "ΝΙΚΟΣ ΠΑΠΑΣ" << "νικος" << false << true;
    QTest::newRow("Greek with accents") << "Οδός Σόλωνος" << "ΟΔΌΣ ΣΌΛΩΝΟΣ" << true << true;
    QTest::newRow("sigma inside a word") << "Σοφία" << "σΟΦΊΑ" << true << true;
    QTest::newRow("accented Latin") << "Élan" << "éLAN" << true << true;
    QTest::newRow("umlaut") << "Ärztekammer" << "äRZTEKAMMER" << true << true;
    QTest::newRow("sharp s is not ss") << "Straße" << "STRASSE" << false << false;
    QTest::newRow("Cyrillic") << "Жуков" << "жУКОВ" << true << true;
    QTest::newRow("outside the BMP") << "\U00010400\U00010401 Ltd" << "\U00010428\U00010429 LTD" << true << true;
    QTest::newRow("Kelvin sign") << "\u212Aelvin" << "KELVIN" << true << true;
    QTest::newRow("dotless i stays apart") << "Tıtle" << "TITLE" << false << false;
    QTest::newRow("ASCII") << "Zeta" << "zETA" << true << true;
    QTest::newRow("longer name") << "Zeta" << "Zetas" << false << false;
}

void TestTextComparison::letterCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);
    QFETCH(bool, found);

    Fixture f;
    Fixture::setUser(1, "Modify");
    QVERIFY(f.exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, ?, 1)", {stored}));
    QVERIFY(f.exec("INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
                   "VALUES (1, ?, '', 'https://example.org/', 1)",
                   {stored}));
    QVERIFY(f.exec("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, Title1, "
                   "Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                   "VALUES (1, ?, ?, 1, 1, 1, 1, ?, '', '/d/a.pdf', 1, '', '', 1)",
                   {QDate(2010, 1, 1), QDate(2010, 1, 1), stored}));
    QVERIFY(f.exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (1, 'F-1', '', 1)"));

    // The searches first: a save below may add the typed name.
    QCOMPARE(referencesFound(typed), found ? QStringList{stored} : QStringList{});
    {
        frmSearchDocument w;
        control<QLineEdit>(&w, "txtTitle1")->setText(typed);
        press(&w, "cmdSearch");
        QCOMPARE(f.takeTexts(), QStringList());
        QCOMPARE(w.resultModel()->rows().size(), found ? 1 : 0);
    }
    QCOMPARE(saveNew(f, "frmReferences", "txtRefName", typed),
             duplicate ? QString("Duplicate Reference details not allowed.") : QString("Saved Successfully."));
    QCOMPARE(saveNew(f, "frmDocType", "txtDocType", typed),
             duplicate ? QString("Duplicate Document Type not allowed.") : QString("Saved Successfully."));
}

void TestTextComparison::nameOrder_data()
{
    QTest::addColumn<QString>("icuLocale"); // of a PostgreSQL database
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("names");

    // By the lower-case name in code-point order: capitals and small letters
    // alike, letters beyond ASCII after z, a fullwidth letter before one
    // outside the BMP.
    const QStringList ascending{"10 Downing", "apfel", "Bär",   "Zeta",          "Ärztekammer",
                                "éclair",     "Ωmega", "Жуков", "Ｆull", "\U00010400x"};
    // Descending by the stored (substituted) name, which the list shows in the clear.
    const QStringList users{"\U00010400x", "Ｆull",  "Жуков", "Ωmega", "éclair",
                            "Ärztekammer", "Bär", "apfel", "Zeta",  "10 Downing"};
    const struct
    {
        const char *label, *window;
        Read read;
        const char *control;
        bool descendingUsers;
    } lists[] = {
        {"references", "frmReferences", Read::EditTree, "lstRef", false},
        {"references report", "frmReferences", Read::PrintList, "txtRefName", false},
        {"contacts", "frmImpContacts", Read::EditTree, "lstContacts", false},
        {"contacts report", "frmImpContacts", Read::PrintList, "txtFullName", false},
        {"users", "frmLoginDetails", Read::EditList, "lstUsers", true},
        {"document types", "frmDocType", Read::EditList, "lstType", false},
        {"categories", "frmDocCat", Read::EditList, "lstCategory", false},
        {"sub-categories", "frmDocSubCat", Read::EditList, "lstSubCategory", false},
        {"child categories", "frmDocChildCat", Read::EditList, "lstChildCategory", false},
        {"category box", "frmDocSubCat", Read::Combo, "cboDocCategory", false},
        {"paper files", "frmFile", Read::EditTree, "lstFile", false},
        {"paper files report", "frmFile", Read::PrintList, "txtFileNumber", false},
        {"index window types", "frmIndexDocument", Read::Combo, "cboDocType", false},
        {"index window sub-categories", "frmIndexDocument", Read::SubCategoryCombo, "cboDocSubCategory", false},
        {"index window paper files", "frmIndexDocument", Read::Combo, "cboFile", false},
        {"search window categories", "frmSearchDocument", Read::Combo, "cboDocCategory", false},
    };
    for (const QString &locale : {QString(), QStringLiteral("de-DE")}) {
        for (const auto &l : lists) {
            QTest::addRow("%s%s", l.label, locale.isEmpty() ? "" : qPrintable(", locale " + locale))
                << locale << QString::fromLatin1(l.window) << int(l.read) << QString::fromLatin1(l.control)
                << (l.descendingUsers ? users : ascending);
        }
    }
}

void TestTextComparison::nameOrder()
{
    QFETCH(QString, icuLocale);
    QFETCH(QString, window);
    QFETCH(int, read);
    QFETCH(QString, control);
    QFETCH(QStringList, names);

    if (!icuLocale.isEmpty() && !testingPostgres())
        QSKIP("a SQLite database has no locale of its own");
    Fixture f(Fixture::IcuLocale{icuLocale});
    seedNames(f);
    QCOMPARE(listed(f, qPrintable(window), Read(read), qPrintable(control)), names);
    QCOMPARE(f.takeTexts(), QStringList());
}

void TestTextComparison::longNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("nameBox");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("insert"); // a row with key 2 and a bound name
    QTest::addColumn<QString>("duplicate");
    QTest::newRow("reference") << "frmReferences" << "txtRefName" << "\"References\"" << "RefName"
                               << "INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
                                  "VALUES (2, ?, '', 'x', 1)"
                               << "Duplicate Reference details not allowed.";
    QTest::newRow("contact") << "frmImpContacts" << "txtName" << "Contacts" << "FullName"
                             << "INSERT INTO Contacts (ContactID, FullName, UpdatedBy) VALUES (2, ?, 1)"
                             << "Duplicate Contact details not allowed.";
}

void TestTextComparison::longNames()
{
    QFETCH(QString, window);
    QFETCH(QString, nameBox);
    QFETCH(QString, table);
    QFETCH(QString, nameColumn);
    QFETCH(QString, insert);
    QFETCH(QString, duplicate);

    Fixture f;
    Fixture::setUser(1, "Modify");
    // Letters at random: the database cannot compress the name into less room.
    const QString name = randomLetters(3000);
    const QString names = QString("SELECT %1 FROM %2").arg(nameColumn, table);
    QCOMPARE(saveNew(f, qPrintable(window), qPrintable(nameBox), name), QString("Saved Successfully."));
    QCOMPARE(f.rows(names), QList<QVariantList>{{name}});
    // The same name in other letter case: the window's duplicate message,
    // and the database itself refuses it.
    QCOMPARE(saveNew(f, qPrintable(window), qPrintable(nameBox), name.toLower()), duplicate);
    QVERIFY(!f.exec(insert, {name.toUpper()}));
    QCOMPARE(f.rows(names), QList<QVariantList>{{name}});
}

QTEST_MAIN(TestTextComparison)
#include "tst_textComparison.moc"
