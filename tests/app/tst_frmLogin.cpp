// The login window driven as a user would.
#include "common/Fixture.h"

#include "app/MDI.h"
#include "app/frmLogin.h"
#include "data/Passwords.h"
#include "data/Rights.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void layout();
    void attempts_data();
    void attempts();
    void enterLogsInAndSetsGlobals();
    void unreachableDatabase();
    void lookupFailure();
    void escapeCancels();
};

namespace {
// Bundles a login window with its name and password boxes, found by object name.
struct LoginWindow
{
    frmLogin w;
    QLineEdit *user = control<QLineEdit>(&w, "txtUserName");
    QLineEdit *password = control<QLineEdit>(&w, "txtPassword");

    // Clears both boxes before inserting, so each call replaces whatever an earlier call left.
    void type(const QString &u, const QString &p)
    {
        user->clear();
        password->clear();
        user->insert(u);
        password->insert(p);
    }
};

// A name and password full of quotes, wildcards, a backslash, a semicolon and non-ASCII letters,
// to show they reach the look-up as plain text; kLongName is 25 characters, and one row adds a
// 26th.
const QString kOdd = QString::fromUtf8("O'Neil \"x\" %_\\; DROP é");
const QString kOddPassword = QString::fromUtf8("p'w\" OR '1'='1 ñ%");
const QString kLongName = QString(25, QChar('n'));
} // namespace

// Closes main windows left by a successful login, so each test's mainWindow() check starts from
// none.
void TestLogin::cleanup() { closeMainWindows(); }

void TestLogin::layout()
{
    Fixture f(false);
    LoginWindow l;
    QCOMPARE(l.w.windowTitle(), QString("Tavelin Login"));
    QVERIFY(l.w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(TextLimit(l.user), 50);
    QCOMPARE(TextLimit(l.password), 50);
    QCOMPARE(l.password->echoMode(), QLineEdit::Password);
    QCOMPARE(l.password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, l.password), int('$'));
    // Being the default button lets Return in a box log in, which enterLogsInAndSetsGlobals relies
    // on.
    QVERIFY(control<QPushButton>(&l.w, "cmdLogin")->isDefault());
    QCOMPARE(control<QPushButton>(&l.w, "cmdCancel")->text(), QString("Cancel"));
    // Tab order: name, password, Login, Cancel.
    QCOMPARE(l.user->nextInFocusChain(), static_cast<QWidget *>(l.password));
}

void TestLogin::attempts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("loggedIn");
    // Password verifications that libsodium ran: one for every attempt that
    // reaches the database, so a name that does not exist, or a stored
    // password that is no hash, costs as much as a wrong password and the
    // time does not tell which names exist.
    QTest::addColumn<int>("verifications");
    const QStringList none;
    const QStringList invalid{"Invalid Username or Password."};
    // Blank rows stop before the database: when both are blank only the name is reported, and no
    // password is verified.
    QTest::newRow("both blank") << "  " << "  " << QStringList{"Please specify Username."} << false << 0;
    QTest::newRow("password blank") << "Admin" << "   " << QStringList{"Please specify Password."} << false << 0;
    QTest::newRow("right") << "Admin" << "secret" << none << true << 1;
    // Blanks around the name and password are ignored, but case and inner blanks are not, as the
    // next three rows show.
    QTest::newRow("outer blanks ignored") << "  Admin " << " secret  " << none << true << 1;
    QTest::newRow("name in other case") << "admin" << "secret" << invalid << false << 1;
    QTest::newRow("password in other case") << "Admin" << "Secret" << invalid << false << 1;
    QTest::newRow("inner blank counts") << "Ad min" << "secret" << invalid << false << 1;
    QTest::newRow("odd characters right") << kOdd << kOddPassword << none << true << 1;
    QTest::newRow("odd characters wrong") << kOdd << "p'w\"" << invalid << false << 1;
    QTest::newRow("injection as name") << "x' OR '1'='1" << "secret" << invalid << false << 1;
    QTest::newRow("25 characters") << kLongName << "secret25" << none << true << 1;
    // One character past kLongName is refused with the same message, after one verification like
    // any other miss.
    QTest::newRow("26 characters") << kLongName + "n" << "secret25" << invalid << false << 1;
    // Stored passwords that are no hash, written by another program.
    QTest::newRow("stored password empty") << "Blank" << "secret" << invalid << false << 1;
    QTest::newRow("stored password in plain text") << "Plain" << "secret" << invalid << false << 1;
}

void TestLogin::attempts()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, messages);
    QFETCH(bool, loggedIn);
    QFETCH(int, verifications);
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    f.addUser(2, kOdd, kOddPassword, 0, 1, 0);
    f.addUser(3, kLongName, "secret25", 1, 0, 0);
    f.addUser(4, "Blank", "secret", 0, 0, 1);
    f.addUser(5, "Plain", "secret", 0, 0, 1);
    // Users 4 and 5 get stored passwords that are no hash: an empty value and the plain text
    // itself.
    QVERIFY(f.exec("UPDATE Logins SET Password = ? WHERE UserID = ?", {"", 4}));
    QVERIFY(f.exec("UPDATE Logins SET Password = ? WHERE UserID = ?", {"secret", 5}));
    LoginWindow l;
    l.w.show();
    l.type(user, password);
    int verified = 0;
    // Counts only Verify work during the one press; the watcher is cleared at once so it does not
    // outlive the local counter.
    Passwords::setWatcher([&verified](Passwords::Work work) { verified += work == Passwords::Work::Verify; });
    press(&l.w, "cmdLogin");
    Passwords::setWatcher({});
    QCOMPARE(verified, verifications);
    QCOMPARE(f.takeTexts(), messages);
    // A login means both that a main window exists and that the login window is hidden.
    QCOMPARE(mainWindow() != nullptr, loggedIn);
    QCOMPARE(l.w.isVisible(), !loggedIn);
    if (!loggedIn) {
        // The boxes keep their text, and nobody is logged in.
        QCOMPARE(l.user->text(), user);
        QCOMPARE(l.password->text(), password);
        QCOMPARE(int(gUserID), 0);
        QCOMPARE(gUserRights, QString());
    }
}

void TestLogin::enterLogsInAndSetsGlobals()
{
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    f.addUser(12, "Clerk", "pw", 0, 1, 1);
    LoginWindow l;
    l.w.show();
    l.type("Clerk", "pw");
    // Return in the password box triggers the default Login button.
    QTest::keyClick(l.password, Qt::Key_Return);
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(int(gUserID), 12);
    // The ID and rights come from user 12's row, not from the first user added.
    QCOMPARE(gUserRights, QString("Save"));
    MDI *m = mainWindow();
    QVERIFY(m);
    QCOMPARE(m->windowTitle(), QString("Tavelin"));
    QVERIFY(!l.w.isVisible());
}

void TestLogin::unreachableDatabase()
{
    Fixture f;
    f.addUser(1, "Admin", "secret", 0, 0, 1);
    f.breakDatabase();
    LoginWindow l;
    l.w.show();
    l.type("Admin", "secret");
    press(&l.w, "cmdLogin");
    const auto m = f.takeMessages();
    QCOMPARE(m.size(), 1);
    // One exclamation box, no busy cursor left behind, the window still up with its text, and no
    // main window.
    QVERIFY(m[0].text.startsWith("Database not found !"));
    QCOMPARE(m[0].icon, Msg::Icon::Exclamation);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(l.w.isVisible());
    QCOMPARE(l.user->text(), QString("Admin"));
    QVERIFY(!mainWindow());
    // With SQLite, the failed attempt must not create the database file at the path it looked for.
    if (!f.isPostgres())
        QVERIFY(!QFile::exists(f.folder() + "/Database/Tavelin.db"));
}

void TestLogin::lookupFailure()
{
    // The lookup itself fails: its error (critical), then the refusal.
    Fixture f;
    // Renaming the column makes the password look-up fail, which the checks below expect to yield
    // two messages.
    QVERIFY(f.exec("ALTER TABLE Logins RENAME COLUMN Password TO Secret"));
    LoginWindow l;
    l.w.show();
    l.type("Admin", "secret");
    press(&l.w, "cmdLogin");
    const auto m = f.takeMessages();
    QCOMPARE(m.size(), 2);
    QCOMPARE(m[0].icon, Msg::Icon::Critical);
    QCOMPARE(m[1].text, QString("Invalid Username or Password."));
    QCOMPARE(m[1].icon, Msg::Icon::Exclamation);
    QVERIFY(l.w.isVisible());
    QVERIFY(!mainWindow());
}

void TestLogin::escapeCancels()
{
    Fixture f(false);
    LoginWindow l;
    l.w.show();
    // Esc in the name box hides the window without logging in or showing anything.
    QTest::keyClick(l.user, Qt::Key_Escape);
    QVERIFY(!l.w.isVisible());
    QVERIFY(!mainWindow());
    QVERIFY(f.messages.isEmpty());
}

QTEST_MAIN(TestLogin)
#include "tst_frmLogin.moc"
