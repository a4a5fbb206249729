/*
 * Sets up each test in a temporary folder. It points settings, program and data folders there,
 * resets the login globals and the shared connection, and installs handlers that record message
 * boxes, launches, file dialogs and report previews in public fields. It then optionally builds a
 * database, and the destructor removes each handler again. createDatabase builds either a SQLite
 * file in the temporary folder or a PostgreSQL database named after the test program. A PostgreSQL
 * database is reused between fixtures and emptied by dropping and recreating its public schema.
 * exec, rows and scalar go through the fixture's own connection m_db and leave any error text in
 * lastError.
 */
#include "common/Fixture.h"

#include "app/MDI.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Passwords.h"
#include "data/Rights.h"
#include "data/Schema.h"
#include "data/TavelinDE.h"
#include "platform/Environment.h"
#include "platform/FileDialogs.h"
#include "platform/Launcher.h"
#include "platform/ReportPreview.h"
#include "platform/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

MDI *mainWindow()
{
    // Only a visible MDI counts, so a main window left hidden is skipped.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<MDI *>(w); m && m->isVisible())
            return m;
    return nullptr;
}

void closeMainWindows()
{
    // The windows are gathered before any is deleted, and QPointer turns into null if deleting one
    // window has already destroyed another. Deleting a null pointer then does nothing.
    QList<QPointer<MDI>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<MDI *>(w))
            windows << m;
    for (const QPointer<MDI> &m : windows)
        delete m.data();
}

bool testingPostgres()
{
    return qEnvironmentVariable("TAVELIN_TEST_DRIVER") == QLatin1String("QPSQL");
}

namespace {
DbSettings postgresSettings(const QString &database)
{
    DbSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = qEnvironmentVariable("TAVELIN_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    // The port defaults to 5432; a value that is not a number becomes 0 through toInt.
    s.port = qEnvironmentVariable("TAVELIN_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    s.user = qEnvironmentVariable("TAVELIN_TEST_PG_USER", QStringLiteral("tavelin"));
    s.password = qEnvironmentVariable("TAVELIN_TEST_PG_PASSWORD");
    s.name = database;
    return s;
}

// The test program's own database, one more for each ICU locale it asks for.
QString testDatabaseName(const QString &icuLocale)
{
    // The name is lowercased because PostgreSQL folds the unquoted name in CREATE DATABASE to
    // lower case, and the pg_database lookup compares the exact text.
    QString name = QCoreApplication::applicationName().toLower();
    if (!icuLocale.isEmpty())
        name += QStringLiteral("_icu_") + icuLocale.toLower();
    // Any character that is not an ASCII letter or digit becomes "_", which keeps the name fit to
    // splice unquoted into SQL. For example, "tst_contactEditors" with locale "de-DE" gives
    // "tst_contacteditors_icu_de-de" and then "tv_tst_contacteditors_icu_de_de".
    for (QChar &c : name)
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f)
            c = QLatin1Char('_');
    return QStringLiteral("tv_") + name;
}
} // namespace

// Runs the plain set-up without a database, then builds one with the locale's collation.
Fixture::Fixture(const IcuLocale &locale)
    : Fixture(false)
{
    createDatabase(locale.name);
}

Fixture::Fixture(bool withDatabase)
{
    // QStandardPaths test mode keeps standard locations away from the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    // User-scope settings in both formats go under the temporary folder, so nothing a test writes
    // reaches the real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    {
        // The program's own settings store is cleared so each fixture starts with no settings.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavelin"), QStringLiteral("Tavelin"));
        s.clear();
    }
    Env::setProgramFolder(m_dir.path());
    Env::setDataFolder(m_dir.path());
    Env::setToday(QDate());
    // No user is logged in and no rights are held until a test calls setUser.
    gUserID = 0;
    gUserRights.clear();
    // Closes any shared connection an earlier fixture or test left open.
    CloseConnection();

    // Every message is recorded. A Yes/No question takes the first queued answer, or Yes when the
    // queue is empty; anything else gets Ok.
    Msg::setHandler([this](const QString &text, Msg::Icon icon, Msg::Buttons buttons) {
        messages.append({text, icon, buttons});
        if (buttons == Msg::Buttons::YesNo)
            return answers.isEmpty() ? Msg::Answer::Yes : answers.takeFirst();
        return Msg::Answer::Ok;
    });
    // Every launch is recorded. When launchSucceeds is false, the launch fails and fills the
    // caller's error text if a pointer was passed.
    Launcher::setHandler([this](const QString &program, const QStringList &args, QString *error) {
        launches.append({program, args});
        if (!launchSucceeds && error)
            *error = QStringLiteral("The system cannot find the file specified.");
        return launchSucceeds;
    });
    // The queued answers are returned but not cleared, so each later dialog gets the same answer
    // until a test changes it.
    FileDialogs::setOpenHandler([this](const QString &caption, const QString &start, const QString &filter) {
        lastDialogTitle = caption;
        lastDialogStart = start;
        lastDialogFilter = filter;
        return nextOpenFile;
    });
    FileDialogs::setFolderHandler([this](const QString &title, const QString &start) {
        lastDialogTitle = title;
        lastDialogStart = start;
        return nextFolder;
    });

    TavelinDE::release();
    ReportPreview::setHandler([this](const Report::LaidOut &report) { reports.append(report); });

    // Must be set before createDatabase, which branches on it.
    m_postgres = testingPostgres();
    if (withDatabase)
        createDatabase();
}

Fixture::~Fixture()
{
    // The handlers capture this, so each is replaced with an empty one before the fixture's
    // members go away.
    CloseConnection();
    TavelinDE::release();
    ReportPreview::setHandler({});
    m_db.reset();
    Msg::setHandler({});
    Launcher::setHandler({});
    FileDialogs::setOpenHandler({});
    FileDialogs::setFolderHandler({});
    Env::setProgramFolder(QString());
    Env::setDataFolder(QString());
    Env::setToday(QDate());
}

void Fixture::createDatabase(const QString &icuLocale)
{
    QString error;
    if (m_postgres) {
        const QString name = testDatabaseName(icuLocale);
        {
            // Admin connection to the "postgres" maintenance database. Its scope ends before the
            // test database is opened.
            DbConnection admin;
            QVERIFY2(admin.open(postgresSettings(QStringLiteral("postgres")), &error), qPrintable(error));
            RecordSet rs;
            // The empty deleter lets the record set use the stack-owned admin connection without
            // taking it over.
            ConnectionRef ref(&admin, [](DbConnection *) {});
            QVERIFY2(rs.open(ref, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}, &error),
                     qPrintable(error));
            // One row means the database already exists and is reused.
            const bool exists = rs.next();
            rs.close();
            if (!exists) {
                // The name is built from the test program's name, letters and
                // digits only; a locale is a constant of the test (letters and
                // "-"), which the statement cannot take as a parameter.
                QString sql = QStringLiteral("CREATE DATABASE ") + name
                    + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'");
                if (!icuLocale.isEmpty()) {
                    // The locale is spliced into a quoted literal, so only letters, digits and "-"
                    // pass.
                    for (const QChar c : icuLocale)
                        QVERIFY2(c.isLetterOrNumber() || c == QLatin1Char('-'), qPrintable(icuLocale));
                    sql += QStringLiteral(" LOCALE_PROVIDER icu ICU_LOCALE '%1' LOCALE 'C.UTF-8'").arg(icuLocale);
                }
                QVERIFY2(admin.execute(sql, {}, &error), qPrintable(error));
            }
        }
        m_db = std::make_unique<DbConnection>();
        const DbSettings s = postgresSettings(name);
        QVERIFY2(m_db->open(s, &error), qPrintable(error));
        // A reused database is emptied by dropping the public schema with everything in it, then
        // recreating it for Schema::create.
        QVERIFY2(m_db->execute(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"), {}, &error), qPrintable(error));
        QVERIFY2(m_db->execute(QStringLiteral("CREATE SCHEMA public"), {}, &error), qPrintable(error));
        QVERIFY2(Schema::create(*m_db, &error), qPrintable(error));
        // The settings name the same database, so code that loads DbSettings, and openDatabase,
        // reach the database just built.
        AppSettings::setValue(QStringLiteral("Database/Driver"), s.driver);
        AppSettings::setValue(QStringLiteral("Database/Host"), s.host);
        AppSettings::setValue(QStringLiteral("Database/Port"), s.port);
        AppSettings::setValue(QStringLiteral("Database/Name"), s.name);
        AppSettings::setValue(QStringLiteral("Database/User"), s.user);
        AppSettings::setValue(QStringLiteral("Database/Password"), s.password);
    } else {
        // The Database folder is made in the temporary folder before the default file is created.
        QDir(m_dir.path()).mkpath(QStringLiteral("Database"));
        const QString file = DbSettings::defaultFile();
        QVERIFY2(Schema::createSqliteFile(file, &error), qPrintable(error));
        m_db = std::make_unique<DbConnection>();
        DbSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.file = file;
        QVERIFY2(m_db->open(s, &error), qPrintable(error));
        QVERIFY2(Schema::create(*m_db, &error), qPrintable(error));
    }
}

void Fixture::addLists()
{
    QVERIFY(exec("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (1, 'Letter', 1)"));
    QVERIFY(exec("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (1, 'Legal', 1)"));
    QVERIFY(exec("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (1, 1, 'Leases', 1)"));
    QVERIFY(exec("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                 "VALUES (1, 1, 1, 'Signed', 1)"));
    QVERIFY(exec("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (1, 'F-1', '', 1)"));
}

void Fixture::closeDatabase() { m_db.reset(); }

// Opens a new fixture connection on whatever the settings currently name.
void Fixture::openDatabase()
{
    QString error;
    m_db = std::make_unique<DbConnection>();
    QVERIFY2(m_db->open(DbSettings::load(), &error), qPrintable(error));
}

void Fixture::breakDatabase()
{
    // The fixture's connection goes first. For SQLite the file and its "-wal" and "-shm" side
    // files are then removed.
    m_db.reset();
    if (m_postgres) {
        AppSettings::setValue(QStringLiteral("Database/Name"), QStringLiteral("tv_no_such_database"));
    } else {
        const QString file = DbSettings::defaultFile();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
    }
}

QList<RecordedMessage> Fixture::takeMessages()
{
    QList<RecordedMessage> out;
    // Swapping hands back the recorded messages and leaves the fixture's list empty.
    out.swap(messages);
    return out;
}

QStringList Fixture::takeTexts()
{
    QStringList out;
    for (const RecordedMessage &m : takeMessages())
        out << m.text;
    return out;
}

bool Fixture::exec(const QString &sql, const QVariantList &params)
{
    lastError.clear();
    // Without a connection, exec returns false and lastError stays empty.
    return m_db && m_db->execute(sql, params, &lastError);
}

QList<QVariantList> Fixture::rows(const QString &sql, const QVariantList &params)
{
    QList<QVariantList> out;
    if (!m_db)
        return out;
    RecordSet rs;
    ConnectionRef ref(m_db.get(), [](DbConnection *) {});
    lastError.clear();
    // A failing query gives an empty list with the error in lastError, which is how it differs
    // from a query that finds no rows.
    if (!rs.open(ref, sql, params, &lastError))
        return out;
    while (rs.next()) {
        QVariantList row;
        // Each row holds one QVariant per column, in column order.
        for (int i = 0; i < rs.columnCount(); ++i)
            row << rs.value(i);
        out << row;
    }
    return out;
}

QVariant Fixture::scalar(const QString &sql, const QVariantList &params)
{
    const auto r = rows(sql, params);
    // The first column of the first row, or a null QVariant when there are no rows, no columns or
    // the query failed.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

void Fixture::addUser(int id, const QString &name, const QString &password, int view, int save, int modify)
{
    QString hash;
    QVERIFY(Passwords::hash(password, &hash));
    // The name is stored through ScrambleText and the password as its hash. "View" and "Save" are
    // quoted in the SQL, and UpdatedBy is 1.
    QVERIFY2(exec(QStringLiteral("INSERT INTO Logins (UserID, UserName, Password, \"View\", \"Save\", Modify, UpdatedBy) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {id, ScrambleText(name), hash, view, save, modify, 1}),
             qPrintable(lastError));
}

void Fixture::setUser(int id, const QString &rights)
{
    // The id is narrowed to qint16 to fit gUserID.
    gUserID = static_cast<qint16>(id);
    gUserRights = rights;
}

QStringList allTexts(const Report::LaidOut &report, const QString &name)
{
    QStringList out;
    for (const Report::Page &p : report.pages)
        out << p.textsOf(name);
    return out;
}

void closeReportPreviews()
{
    QList<ReportPreview::Window *> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *preview = qobject_cast<ReportPreview::Window *>(w))
            previews << preview;
    qDeleteAll(previews);
}

bool escapeOpenList(QComboBox *combo)
{
    // The box is focused first. With no active popup after showPopup, the list did not open and
    // the result is false.
    combo->setFocus();
    combo->showPopup();
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return false;
    // Esc goes to the popup's focus widget when it has one, else to the popup itself. The result
    // is whether the popup is gone within qWaitFor's default wait.
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    return QTest::qWaitFor([] { return !QApplication::activePopupWidget(); });
}

void missingControl(const QObject *window, const QString &name, const char *type)
{
    // qFatal ends the test program, as the [[noreturn]] declaration requires.
    qFatal("%s has no %s named \"%s\"", qPrintable(window->objectName()), type, qPrintable(name));
}

void press(const QObject *window, const QString &button)
{
    QAbstractButton *b = control<QAbstractButton>(window, button);
    // A disabled button is reported with QTest::qFail and not clicked. Unlike QVERIFY, this does
    // not return from the caller's test function, which goes on.
    if (!b->isEnabled()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 is disabled").arg(button)), __FILE__, __LINE__);
        return;
    }
    b->click();
}

void press(const QObject *window, int index)
{
    // For example, press(w, 0) presses "cmd_0".
    press(window, QStringLiteral("cmd_%1").arg(index));
}
