// The users window: the rights boxes, the save sequence with its rights
// rules, the passwords it stores, the list, and two workstations saving at once.
#include "common/Fixture.h"

#include "admin/frmLoginDetails.h"
#include "app/MDI.h"
#include "app/frmLogin.h"
#include "data/Connection.h"
#include "data/Passwords.h"
#include "data/Rights.h"
#include "platform/Environment.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
// The four message texts are compared with the recorded messages character for character, so each
// must match the window's wording exactly as it stands.
const QString Saved = QStringLiteral("Saved Successfully.");
const QString NoRights = QStringLiteral("You donot have rights to Save or Modify data.");
const QString NoModify = QStringLiteral("You donot have rights to Modify data.");
const QString Duplicate = QStringLiteral("Duplicate username not allowed.");

// The named control of the window; a missing one ends the test program.
struct UsersWindow
{
    // Declared before the control pointers because members are initialised in declaration order,
    // so the window exists before each lookup runs; moving it below them would search a widget
    // that is not yet built.
    frmLoginDetails w;
    QLineEdit *name = control<QLineEdit>(&w, "txtUserName");
    QLineEdit *password = control<QLineEdit>(&w, "txtPassword");
    QCheckBox *view = control<QCheckBox>(&w, "chkView");
    QCheckBox *save = control<QCheckBox>(&w, "chkAdd");
    QCheckBox *modify = control<QCheckBox>(&w, "chkEdit");
    QListWidget *list = control<QListWidget>(&w, "lstUsers");

    // The three boxes as "VSM" flags, e.g. "010".
    QString boxes() const
    {
        // Each box's bool becomes 0 or 1 in View, Save, Modify order, so a window with only Save
        // ticked gives "010".
        return QStringLiteral("%1%2%3").arg(int(view->isChecked())).arg(int(save->isChecked())).arg(int(modify->isChecked()));
    }
    // Ticks at most the one box named and clears the other two; any other text, such as "none",
    // leaves all three clear.
    void tick(const QString &right)
    {
        view->setChecked(right == QLatin1String("View"));
        save->setChecked(right == QLatin1String("Save"));
        modify->setChecked(right == QLatin1String("Modify"));
    }
    QStringList listed() const
    {
        // Item texts from top to bottom, in the order the window filled the list.
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Edit, then a double-click on the entry with this text.
    void load(const QString &entry)
    {
        // Button 1 (Edit) fills and shows the list, which has to happen before the entry can be
        // searched for.
        press(&w, 1);
        const auto found = list->findItems(entry, Qt::MatchExactly);
        // On failure this returns from load only; the failure is still recorded, but the calling
        // test carries on.
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
        // The signal is emitted directly rather than simulating a mouse double-click, so the
        // window's handler runs with the index of the item just made current.
        emit list->doubleClicked(list->currentIndex());
    }
};

// Logins as "id:name in the clear:VSM:UpdatedBy|..." in key order.
QString users(Fixture &f)
{
    // One entry per row, e.g. "2:Clerk:010:1" is user 2, Clerk, Save only, last updated by user 1;
    // the three flag columns run together into one code, and the stored name goes through
    // ScrambleText so entries read with the typed names.
    QStringList out;
    for (const QVariantList &r :
         f.rows(QStringLiteral("SELECT UserID, UserName, \"View\", \"Save\", Modify, UpdatedBy FROM Logins ORDER BY UserID")))
        out << QStringLiteral("%1:%2:%3%4%5:%6")
                   .arg(r[0].toString(), ScrambleText(r[1].toString()), r[2].toString(), r[3].toString(),
                        r[4].toString(), r[5].toString());
    // With no rows the join gives an empty string.
    return out.join(QLatin1Char('|'));
}

QString storedHash(Fixture &f, int id)
{
    // Read before and after saves to show whether a password was replaced, and passed to
    // Passwords::verify to check what was stored.
    return f.scalar(QStringLiteral("SELECT Password FROM Logins WHERE UserID = ?"), {id}).toString();
}

// Logs in through the login window; answers the messages it showed.
QStringList logIn(Fixture &f, const QString &name, const QString &password)
{
    // Clearing the login globals first means the values read after this call can only come from
    // this login attempt.
    gUserID = 0;
    gUserRights.clear();
    frmLogin login;
    login.show();
    control<QLineEdit>(&login, "txtUserName")->setText(name);
    control<QLineEdit>(&login, "txtPassword")->setText(password);
    press(&login, "cmdLogin");
    // Success is judged by whether a main window opened, so it must be read before
    // closeMainWindows removes it.
    const bool in = mainWindow() != nullptr;
    closeMainWindows();
    // The recorded messages are taken and cleared, and "logged in" is appended so a single list
    // describes both the messages and the outcome.
    QStringList shown = f.takeTexts();
    if (in)
        shown << QStringLiteral("logged in");
    return shown;
}
} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows for the test
// of the same name, and cleanup runs after every test.
class TestLoginDetails : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void opens();
    void rightsBoxes_data();
    void rightsBoxes();
    void saveSequence_data();
    void saveSequence();
    void savedUserLogsIn();
    void noPasswordInTheClear();
    void listAndLoad();
    void failures();
    void hashedBeforeTheTransaction();
    void twoWorkstations_data();
    void twoWorkstations();
};

// Closes any main window a test left open, such as after a successful logIn, so the next test
// starts without one.
void TestLoginDetails::cleanup() { closeMainWindows(); }

void TestLoginDetails::opens()
{
    Fixture f;
    UsersWindow u;
    QCOMPARE(u.w.windowTitle(), QStringLiteral("Login details"));
    QCOMPARE(u.name->text(), QString());
    QCOMPARE(u.password->text(), QString());
    // A new window has only View ticked.
    QCOMPARE(u.boxes(), QStringLiteral("100"));
    QVERIFY(u.list->isHidden());
    QCOMPARE(u.list->toolTip(), QStringLiteral("Double click a record to edit"));
    QCOMPARE(TextLimit(u.name), 25);
    QCOMPARE(TextLimit(u.password), 25);
    QCOMPARE(u.password->echoMode(), QLineEdit::Password);
    // The echo mode alone does not show which mask character is drawn, so the style hint for the
    // password character is compared with '$'.
    QCOMPARE(u.password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, u.password), int('$'));
    QVERIFY(!u.password->testAttribute(Qt::WA_InputMethodEnabled));
    for (QCheckBox *box : {u.view, u.save, u.modify})
        QCOMPARE(box->text(), QString());
    // None of the four buttons cmd_0 to cmd_3 may be the dialog's default button.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!control<QPushButton>(&u.w, QStringLiteral("cmd_%1").arg(i))->isDefault());

    // Keyboard order: the buttons from the right, then the fields; the
    // window opens with the focus on Close.
    u.w.show();
    // The window must be active before focusWidget reports where the focus landed.
    QVERIFY(QTest::qWaitForWindowActive(&u.w));
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(&u.w, "cmd_3"));
    QStringList order;
    QWidget *at = control<QWidget>(&u.w, "cmd_3");
    // Walks ten stops of the focus chain from cmd_3; the inner loop skips widgets that take no
    // focus or have no object name, and the step at the end of each pass moves past the widget
    // just recorded.
    for (int i = 0; i < 10; ++i, at = at->nextInFocusChain()) {
        while (at->focusPolicy() == Qt::NoFocus || at->objectName().isEmpty())
            at = at->nextInFocusChain();
        order << at->objectName();
    }
    QCOMPARE(order, QStringList({"cmd_3", "cmd_2", "cmd_1", "cmd_0", "txtUserName", "txtPassword", "chkView",
                                 "chkAdd", "chkEdit", "lstUsers"}));
    // Opening the window shows no message.
    QVERIFY(f.messages.isEmpty());

    // Esc closes the window.
    QTest::keyClick(u.name, Qt::Key_Escape);
    QVERIFY(!u.w.isVisible());
}

// Each row clicks boxes or their labels in turn; the expected codes show that at most one box is
// ticked, that clicking a ticked box clears it and leaves none, and that a label click acts as a
// click on its box, e.g. chkView then lblView then chkAdd gives 000, 100, then "010".
void TestLoginDetails::rightsBoxes_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("boxes");
    QTest::newRow("Save data ticked") << QStringList{"chkAdd"} << "010";
    QTest::newRow("Save data clicked again: all clear") << QStringList{"chkAdd", "chkAdd"} << "000";
    QTest::newRow("Only View cleared") << QStringList{"chkView"} << "000";
    QTest::newRow("Modify after Save") << QStringList{"chkAdd", "chkEdit"} << "001";
    QTest::newRow("label Modify data") << QStringList{"lblModify"} << "001";
    QTest::newRow("label Modify data twice") << QStringList{"lblModify", "lblModify"} << "000";
    QTest::newRow("label of the ticked box clears it") << QStringList{"lblView"} << "000";
    QTest::newRow("label Save data after Modify") << QStringList{"chkEdit", "lblSave"} << "010";
    QTest::newRow("box then label of another") << QStringList{"chkView", "lblView", "chkAdd"} << "010";
}

void TestLoginDetails::rightsBoxes()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, boxes);
    Fixture f(false);
    UsersWindow u;
    u.w.show();
    // The window must be exposed for the mouse clicks below to reach its widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&u.w));
    for (const QString &name : clicks) {
        QWidget *target = control<QWidget>(&u.w, name);
        // Clicks at the centre of the target so the click lands on the box or label itself.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    QCOMPARE(u.boxes(), boxes);
}

// Columns: the logged-in user's level, whether Clerk is loaded first, the typed name and password,
// the box ticked, the one expected message, and the expected table as built by users().
void TestLoginDetails::saveSequence_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("loaded"); // user 2, Clerk, loaded first
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("state");

    // Admin holds Modify and Clerk holds Save, both last updated by user 1.
    const QString before = QStringLiteral("1:Admin:001:1|2:Clerk:010:1");
    // E.g. added("Carol", "010", 5) gives the two original rows plus "3:Carol:010:5": the new user
    // takes key 3 and is marked as updated by the logged-in user 5.
    auto added = [&](const QString &name, const QString &flags, int by) {
        return before + QStringLiteral("|3:%1:%2:%3").arg(name, flags).arg(by);
    };
    const QString noName = QStringLiteral("Please specify User name.");
    const QString noPassword = QStringLiteral("Please specify Password.");
    const QString noRights = QStringLiteral("Please specify Data rights.");

    // Levels x new/loaded x the right ticked.
    QTest::newRow("User, new") << "User" << false << "Carol" << "pw" << "View" << NoRights << before;
    // The rights check runs before validation: with nothing typed, a User-level save still reports
    // the rights message rather than the missing name.
    QTest::newRow("User, new, nothing typed: rights first") << "User" << false << "" << "" << "none" << NoRights << before;
    QTest::newRow("User, loaded") << "User" << true << "Clerk" << "" << "Save" << NoRights << before;
    // A Save-level login, or one with an empty level, may add a user with View or with Save.
    for (const char *right : {"View", "Save"}) {
        const QString flags = QLatin1String(right) == QLatin1String("View") ? QStringLiteral("100") : QStringLiteral("010");
        QTest::addRow("Save, new, %s", right) << "Save" << false << "Carol" << "pw" << right << Saved
                                              << added("Carol", flags, 5);
        QTest::addRow("empty level, new, %s", right) << "" << false << "Carol" << "pw" << right << Saved
                                                     << added("Carol", flags, 5);
    }
    // A login may not grant Modify unless it holds Modify itself; this is checked before the name,
    // so the rows with nothing typed still get NoModify.
    QTest::newRow("Save, new, Modify: above own rights") << "Save" << false << "Carol" << "pw" << "Modify" << NoModify
                                                         << before;
    QTest::newRow("empty level, new, Modify") << "" << false << "Carol" << "pw" << "Modify" << NoModify << before;
    QTest::newRow("Save, new, Modify, nothing typed: rights first") << "Save" << false << "" << "" << "Modify"
                                                                    << NoModify << before;
    // Changing a loaded user needs Modify, even when nothing has changed.
    QTest::newRow("Save, loaded, unchanged") << "Save" << true << "Clerk" << "" << "Save" << NoModify << before;
    QTest::newRow("empty level, loaded") << "" << true << "Clerk" << "" << "View" << NoModify << before;
    QTest::newRow("Modify, new, Modify") << "Modify" << false << "Carol" << "pw" << "Modify" << Saved
                                         << added("Carol", "001", 5);
    // Saving a loaded user rewrites row 2 in place with UpdatedBy set to 5; no row is added.
    QTest::newRow("Modify, loaded, Modify") << "Modify" << true << "Clerk" << "" << "Modify" << Saved
                                            << QStringLiteral("1:Admin:001:1|2:Clerk:001:5");
    QTest::newRow("Modify, loaded, renamed") << "Modify" << true << "Clara" << "" << "View" << Saved
                                             << QStringLiteral("1:Admin:001:1|2:Clara:100:5");
    // Renaming a user to its own name in other letter case is not a duplicate, because the match
    // is the record itself.
    QTest::newRow("Modify, loaded, own name in capitals") << "Modify" << true << "CLERK" << "" << "Save" << Saved
                                                          << QStringLiteral("1:Admin:001:1|2:CLERK:010:5");

    // Duplicates, ignoring letter case.
    QTest::newRow("new, name of another") << "Modify" << false << "admin" << "pw" << "View" << Duplicate << before;
    QTest::newRow("loaded, renamed to another") << "Modify" << true << "ADMIN" << "" << "Save" << Duplicate << before;

    // Validation, in order.
    QTest::newRow("all empty, none ticked: the name only") << "Modify" << false << "" << "" << "none" << noName << before;
    QTest::newRow("name of spaces") << "Modify" << false << "   " << "pw" << "View" << noName << before;
    QTest::newRow("password of spaces") << "Modify" << false << "Carol" << "   " << "View" << noPassword << before;
    QTest::newRow("none ticked") << "Modify" << false << "Carol" << "pw" << "none" << noRights << before;
    // A name of one space trims to empty; a loaded user needs no password, so the next row reaches
    // the rights check with an empty password box.
    QTest::newRow("loaded, name emptied") << "Modify" << true << " " << "" << "Save" << noName << before;
    QTest::newRow("loaded, none ticked") << "Modify" << true << "Clerk" << "" << "none" << noRights << before;
    // Only outer spaces are trimmed: the name is stored as "Carol Ann", and the stored hash must
    // match the trimmed "pw".
    QTest::newRow("outer spaces trimmed") << "Modify" << false << "  Carol Ann " << " pw " << "Save" << Saved
                                          << added("Carol Ann", "010", 5);
}

void TestLoginDetails::saveSequence()
{
    QFETCH(QString, rights);
    QFETCH(bool, loaded);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, ticked);
    QFETCH(QString, message);
    QFETCH(QString, state);

    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    f.addUser(2, "Clerk", "clerk", 0, 1, 0);
    // Taken before any save, so every row can confirm that Clerk's password hash stayed the same.
    const QString clerkHash = storedHash(f, 2);
    // The logged-in user is id 5, who has no row in Logins; the 5 in UpdatedBy shows where that
    // column's value comes from.
    Fixture::setUser(5, rights);
    UsersWindow u;
    if (loaded) {
        u.load(QStringLiteral("Clerk"));
        QVERIFY(u.w.editMode());
        QCOMPARE(u.w.recordId(), 2);
    }
    u.name->setText(name);
    u.password->setText(password);
    u.tick(ticked);
    // Button 2 is Save.
    press(&u.w, 2);

    const QList<RecordedMessage> shown = f.takeMessages();
    // Every row, whether it succeeds or fails, produces exactly one message.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, message);
    // Success is shown with the Information icon; every refusal is shown with the Exclamation
    // icon.
    QCOMPARE(shown[0].icon, message == Saved ? Msg::Icon::Information : Msg::Icon::Exclamation);
    QCOMPARE(users(f), state);
    // A loaded user saved with an empty password box keeps the password.
    QCOMPARE(storedHash(f, 2), clerkHash);
    // After a successful save the form returns to its new-user state.
    if (message == Saved) {
        QCOMPARE(u.name->text(), QString());
        QCOMPARE(u.password->text(), QString());
        QCOMPARE(u.boxes(), QStringLiteral("100"));
        QVERIFY(!u.w.editMode());
        if (!loaded)
            QVERIFY(Passwords::verify(password.trimmed(), storedHash(f, 3)));
    } else {
        // After a refusal the typed input stays and the window stays in the mode it was in.
        QCOMPARE(u.name->text(), name);
        QCOMPARE(u.password->text(), password);
        QCOMPARE(u.w.editMode(), loaded);
    }
}

void TestLoginDetails::savedUserLogsIn()
{
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    Fixture::setUser(1, QStringLiteral("Modify"));
    {
        UsersWindow u;
        u.name->setText(QStringLiteral("Carol"));
        u.password->setText(QStringLiteral("first pw"));
        u.tick(QStringLiteral("Save"));
        press(&u.w, 2);
        QCOMPARE(f.takeTexts(), QStringList{Saved});
    }
    // The first user added after Admin gets key 2, and its rights take effect at login.
    QCOMPARE(logIn(f, "Carol", "first pw"), QStringList{"logged in"});
    QCOMPARE(int(gUserID), 2);
    QCOMPARE(gUserRights, QStringLiteral("Save"));
    // Login matches the name and password with letter case significant, unlike the duplicate check
    // when saving.
    QCOMPARE(logIn(f, "carol", "first pw"), QStringList{"Invalid Username or Password."});
    QCOMPARE(logIn(f, "Carol", "First pw"), QStringList{"Invalid Username or Password."});

    // A new password: the old one no longer logs in.
    Fixture::setUser(1, QStringLiteral("Modify"));
    {
        UsersWindow u;
        u.load(QStringLiteral("Carol"));
        // Loading a user never fills the password box.
        QCOMPARE(u.password->text(), QString());
        u.password->setText(QStringLiteral("second"));
        press(&u.w, 2);
        QCOMPARE(f.takeTexts(), QStringList{Saved});
    }
    QCOMPARE(logIn(f, "Carol", "first pw"), QStringList{"Invalid Username or Password."});
    QCOMPARE(logIn(f, "Carol", "second"), QStringList{"logged in"});

    // New rights with the password box left empty: the password stays, the
    // rights apply at the next login.
    Fixture::setUser(1, QStringLiteral("Modify"));
    const QString hash = storedHash(f, 2);
    {
        UsersWindow u;
        u.load(QStringLiteral("Carol"));
        u.tick(QStringLiteral("Modify"));
        press(&u.w, 2);
        QCOMPARE(f.takeTexts(), QStringList{Saved});
    }
    QCOMPARE(storedHash(f, 2), hash);
    QCOMPARE(logIn(f, "Carol", "second"), QStringList{"logged in"});
    QCOMPARE(gUserRights, QStringLiteral("Modify"));
}

// No box is ticked here, so the default View is saved; the second save updates the loaded Carol
// rather than adding a new row.
void TestLoginDetails::noPasswordInTheClear()
{
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    Fixture::setUser(1, QStringLiteral("Modify"));
    const QStringList passwords{"Tulip7Garden", "Orchard42Lane"};
    UsersWindow u;
    u.name->setText(QStringLiteral("Carol"));
    u.password->setText(passwords[0]);
    press(&u.w, 2);
    u.load(QStringLiteral("Carol"));
    u.password->setText(passwords[1]);
    press(&u.w, 2);
    QCOMPARE(f.takeTexts(), QStringList({Saved, Saved}));

    QCOMPARE(f.rows(QStringLiteral("SELECT UserID FROM Logins")).size(), 2);
    for (const QVariantList &r : f.rows(QStringLiteral("SELECT Password FROM Logins")))
        QVERIFY2(r[0].toString().startsWith(QLatin1String("$argon2id$")), qPrintable(r[0].toString()));
    // The file check runs only for SQLite; the -wal file is read as well because recent writes may
    // not yet be in the main file, and a file that cannot be opened is skipped.
    if (!f.isPostgres()) {
        // Nowhere in the database's files, in the clear or scrambled.
        QByteArray bytes;
        for (const char *suffix : {"", "-wal"}) {
            QFile file(f.folder() + QStringLiteral("/Database/Tavelin.db") + QLatin1String(suffix));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        // The scrambled name is found in the bytes, which shows that the search reaches written
        // data; this makes the two absence checks below meaningful.
        QVERIFY(bytes.contains(ScrambleText(QStringLiteral("Carol")).toUtf8()));
        for (const QString &p : passwords) {
            QVERIFY(!bytes.contains(p.toUtf8()));
            QVERIFY(!bytes.contains(ScrambleText(p).toUtf8()));
        }
    }
}

void TestLoginDetails::listAndLoad()
{
    Fixture f;
    f.addUser(1, "Anna", "a", 0, 0, 1);
    f.addUser(2, "Zed", "z", 1, 0, 0);
    f.addUser(3, "bob", "b", 1, 1, 0); // two flags: the last one loads ticked
    f.addUser(4, "Mike", "m", 0, 1, 1);
    Fixture::setUser(1, QStringLiteral("Modify"));
    UsersWindow u;
    u.name->setText(QStringLiteral("typed"));
    u.password->setText(QStringLiteral("typed"));
    press(&u.w, 1);
    // Edit shows the list, filled from the table.
    QVERIFY(!u.list->isHidden());
    // Descending by the stored names (Zvxr, obo, Naan, Mrq), shown in the clear.
    QCOMPARE(u.listed(), QStringList({"Mike", "bob", "Anna", "Zed"}));
    // Each item holds its UserID under Qt::UserRole, so the top entry, Mike, carries 4.
    QCOMPARE(u.list->item(0)->data(Qt::UserRole).toInt(), 4);
    // Edit alone keeps the fields.
    QCOMPARE(u.name->text(), QStringLiteral("typed"));

    // No entry selected: the double-click loads nothing.
    u.list->setCurrentRow(-1);
    // With no current row, a double-click with an invalid index leaves the window out of edit
    // mode.
    emit u.list->doubleClicked(QModelIndex());
    QVERIFY(!u.w.editMode());

    u.load(QStringLiteral("bob"));
    QVERIFY(u.w.editMode());
    QVERIFY(u.list->isHidden());
    QCOMPARE(u.name->text(), QStringLiteral("bob"));
    QCOMPARE(u.password->text(), QString());
    // bob has both View and Save stored, and loads with only Save ticked; Mike, with Save and
    // Modify, loads with only Modify.
    QCOMPARE(u.boxes(), QStringLiteral("010"));
    u.load(QStringLiteral("Mike"));
    QCOMPARE(u.boxes(), QStringLiteral("001"));
    u.load(QStringLiteral("Zed"));
    QCOMPARE(u.boxes(), QStringLiteral("100"));
    QCOMPARE(u.w.recordId(), 2);

    // Reset: a new user again, Only View ticked.
    u.modify->setChecked(true);
    // Button 0 resets the form.
    press(&u.w, 0);
    QCOMPARE(u.name->text(), QString());
    QCOMPARE(u.boxes(), QStringLiteral("100"));
    QVERIFY(!u.w.editMode());
    QCOMPARE(u.w.recordId(), 0);
    QVERIFY(f.messages.isEmpty());
}

void TestLoginDetails::failures()
{
    // A duplicate look-up that fails, and a database that cannot be reached:
    // nothing saved, the input kept.
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    Fixture::setUser(1, QStringLiteral("Modify"));
    UsersWindow u;
    // Renaming the column makes the duplicate look-up query fail.
    QVERIFY(f.exec(QStringLiteral("ALTER TABLE Logins RENAME COLUMN UserName TO Nm")));
    u.name->setText(QStringLiteral("Carol"));
    u.password->setText(QStringLiteral("pw"));
    press(&u.w, 2);
    QList<RecordedMessage> shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    // A database failure is shown with the Critical icon, and no row is added.
    QCOMPARE(shown[0].icon, Msg::Icon::Critical);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Logins")).toInt(), 1);
    QCOMPARE(u.name->text(), QStringLiteral("Carol"));
    // After the failure no connection is left open.
    QVERIFY(!gConnection);

    // With the database unreachable, the message starts with "Database not found !" and the typed
    // password stays.
    f.breakDatabase();
    press(&u.w, 2);
    shown = f.takeMessages();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.startsWith(QLatin1String("Database not found !")));
    QCOMPARE(u.password->text(), QStringLiteral("pw"));
}

// Hashing a password takes a noticeable moment: the save does it before its
// transaction, so that it holds no lock meanwhile.
void TestLoginDetails::hashedBeforeTheTransaction()
{
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    Fixture::setUser(1, QStringLiteral("Modify"));
    UsersWindow u;
    u.name->setText(QStringLiteral("Carol"));
    u.password->setText(QStringLiteral("pw"));
    QStringList hashes; // whether a transaction was open at each hash
    // The watcher is called for each piece of password work, and for each hash it records whether
    // a transaction was open.
    Passwords::setWatcher([&hashes](Passwords::Work work) {
        if (work == Passwords::Work::Hash)
            hashes << ((gConnection && gConnection->inTransaction()) ? QStringLiteral("in") : QStringLiteral("before"));
    });
    // The guard removes the watcher even when a check returns early, so it cannot affect later
    // tests.
    const auto unwatch = qScopeGuard([] { Passwords::setWatcher({}); });
    press(&u.w, 2);
    QCOMPARE(f.takeTexts(), QStringList{Saved});
    // Exactly one hash was made, and it was made while no transaction was open.
    QCOMPARE(hashes, QStringList{QStringLiteral("before")});
    QVERIFY(Passwords::verify(QStringLiteral("pw"), storedHash(f, 2)));
}

// The messages are compared after sorting, so the order in which the two processes finish does not
// matter; Duplicate sorts before Saved. added is the number of new rows expected.
void TestLoginDetails::twoWorkstations_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("added");
    QTest::newRow("different names") << "Carol" << "Dave" << QStringList{Saved, Saved} << 2;
    QTest::newRow("the same name") << "Carol" << "CAROL" << QStringList{Duplicate, Saved} << 1;
}

void TestLoginDetails::twoWorkstations()
{
    // Two processes save a new user at the same moment.
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, messages);
    QFETCH(int, added);
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    // On any exit path, including a failed check, the guard kills every child and waits for it, so
    // no workstation outlives the test.
    std::vector<std::unique_ptr<QProcess>> stations;
    const auto stop = qScopeGuard([&stations] {
        for (auto &p : stations) {
            p->kill();
            p->waitForFinished();
        }
    });
    // Each child is this same test program; the environment variables send it to workstation()
    // with the shared folder and the name to save.
    for (const QString &name : {first, second}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVELIN_WORKSTATION"), f.folder());
        env.insert(QStringLiteral("TAVELIN_WORKSTATION_USER"), name);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
        stations.push_back(std::move(p));
    }
    for (auto &p : stations) {
        // Each child prints "ready" only once its fields are filled, so both are waiting before
        // the go file appears; each has 20 seconds.
        QVERIFY(p->waitForReadyRead(20000));
        const QByteArray out = p->readAllStandardOutput();
        QVERIFY2(out.contains("ready"), out.constData());
    }
    // Creating the empty go file releases both children together; the temporary QFile closes at
    // the end of the statement.
    QFile(f.folder() + QStringLiteral("/go")).open(QIODevice::WriteOnly);
    QStringList shown;
    for (auto &p : stations) {
        QVERIFY(p->waitForFinished(60000));
        // A child always returns 0 once it has saved, and prints its message as one line.
        QCOMPARE(p->exitCode(), 0);
        shown << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    shown.sort();
    QCOMPARE(shown, messages);
    // Each saved user has a key of its own.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Logins")).toInt(), 1 + added);
    // The count and the highest key together show that the saved users took keys 2 up to 1 +
    // added, each key different.
    QCOMPARE(f.scalar(QStringLiteral("SELECT max(UserID) FROM Logins")).toInt(), 1 + added);
}

// A second workstation: saves one new user through the window once the file
// "go" appears in the folder, and prints the message it got.
static int workstation(int argc, char **argv)
{
    // A child workstation gets its own QApplication, because it runs as a separate process.
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("TAVELIN_WORKSTATION");
    // Settings and both program folders point at the parent's test folder, so the child works on
    // the parent's fixture data.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + QStringLiteral("/settings"));
    Env::setProgramFolder(folder);
    Env::setDataFolder(folder);
    QString message;
    // Every message is answered Ok without showing a dialog, and its text is added to what the
    // child prints at the end.
    Msg::setHandler([&message](const QString &text, Msg::Icon, Msg::Buttons) {
        message += text;
        return Msg::Answer::Ok;
    });
    // The child saves as user 1 with Modify.
    Fixture::setUser(1, QStringLiteral("Modify"));
    {
        UsersWindow u;
        u.name->setText(qEnvironmentVariable("TAVELIN_WORKSTATION_USER"));
        u.password->setText(QStringLiteral("pw"));
        // Flushed at once, because output to a pipe is buffered and the parent is waiting for this
        // line.
        std::printf("ready\n");
        std::fflush(stdout);
        // Checks for the go file every 2 ms, so both children press Save at nearly the same
        // moment.
        while (!QFile::exists(folder + QStringLiteral("/go")))
            QThread::msleep(2);
        // Save is pressed inside the block, so the window is destroyed before the message is
        // printed.
        press(&u.w, 2);
    }
    std::printf("%s\n", message.toUtf8().constData());
    return 0;
}

int main(int argc, char **argv)
{
    // A process started as a workstation runs only workstation() and none of the tests.
    if (qEnvironmentVariableIsSet("TAVELIN_WORKSTATION"))
        return workstation(argc, argv);
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps widget sizes independent of the screen the tests run on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLoginDetails test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frmLoginDetails.moc"
