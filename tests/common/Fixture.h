#pragma once
// Shared test fixture: a temporary program folder and settings store, a
// recorder for message boxes, launcher and dialogs, and a database built from
// the schema. The database is SQLite, or PostgreSQL when the environment names
// a test server (TAVELIN_TEST_DRIVER=QPSQL, TAVELIN_TEST_PG_HOST, _PORT, _USER,
// _PASSWORD).
#include "platform/MessageBox.h"
#include "platform/ReportEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>
#include <memory>

class DbConnection;
class MDI;
class QComboBox;

struct RecordedMessage
{
    QString text;
    Msg::Icon icon;
    Msg::Buttons buttons;
};

struct LaunchRecord
{
    QString program;
    QStringList arguments;
};

class Fixture
{
public:
    // withDatabase: build a fresh database from the schema (no users).
    explicit Fixture(bool withDatabase = true);
    // A fresh database whose default collation follows an ICU language
    // locale ("de-DE") when the tests run on PostgreSQL; a SQLite database
    // has no locale of its own and is built as above.
    struct IcuLocale
    {
        QString name;
    };
    explicit Fixture(const IcuLocale &locale);
    ~Fixture();

    QString folder() const { return m_dir.path(); }
    bool isPostgres() const { return m_postgres; }

    // Messages shown since the last take; answers to questions come from the
    // queue (Yes when it is empty).
    QList<RecordedMessage> messages;
    QList<Msg::Answer> answers;
    QList<RecordedMessage> takeMessages();
    QStringList takeTexts();

    // Programs started through the launcher seam.
    QList<LaunchRecord> launches;
    bool launchSucceeds = true;

    // Reports shown, as laid out; no preview window opens.
    QList<Report::LaidOut> reports;

    // Answers of the file and folder dialogs; the last question is recorded.
    QString nextOpenFile;
    QString nextFolder;
    QString lastDialogTitle, lastDialogStart, lastDialogFilter;

    // Direct database access for arranging and checking.
    bool exec(const QString &sql, const QVariantList &params = {});
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    QString lastError;

    // One entry in each classification list and the paper-file register,
    // all with the key 1: Letter, Legal, Leases, Signed, F-1.
    void addLists();
    // Adds a user row (name and password in their stored forms).
    void addUser(int id, const QString &name, const QString &password, int view, int save, int modify);
    // Logs a user in for the window under test.
    static void setUser(int id, const QString &rights);

    // Closes the fixture's own connection, as no connection may be open
    // while a test puts another file in place of the SQLite database, and
    // opens it again on the database that the settings name.
    void closeDatabase();
    void openDatabase();

    // Makes the database unreachable (SQLite: the file goes; PostgreSQL: a
    // database name that does not exist).
    void breakDatabase();

private:
    void createDatabase(const QString &icuLocale = QString());

    QTemporaryDir m_dir;
    bool m_postgres = false;
    std::unique_ptr<DbConnection> m_db;
};

// The texts of the named report item on every page, in page order.
QStringList allTexts(const Report::LaidOut &report, const QString &name);

// Closes every report preview window still open.
void closeReportPreviews();

// Opens the box's drop-down list and presses Esc in it; true when the list
// opened and then closed.
bool escapeOpenList(QComboBox *combo);

// The main window shown after a login, or null.
MDI *mainWindow();
// Closes every main window, shown or not.
void closeMainWindows();

// True when the tests run against PostgreSQL.
bool testingPostgres();

// Ends the test program with a message naming the control that the window
// lacks; control() calls it.
[[noreturn]] void missingControl(const QObject *window, const QString &name, const char *type);

// The window's control of that name and type; a control that is missing, or
// of another type, ends the test program with a message naming it.
template <typename T>
T *control(const QObject *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        missingControl(window, name, T::staticMetaObject.className());
    return found;
}

// Presses the window's named button as a user does: a button that is
// disabled fails the test, since no user could press it.
void press(const QObject *window, const QString &button);
// The editor buttons by index: press(w, 2) presses "cmd_2".
void press(const QObject *window, int index);
