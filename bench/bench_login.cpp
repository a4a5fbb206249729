// Benchmark of the login window's refusals: a user name that does not exist
// beside a stored name with a wrong password. Both answers should take the
// same time, so that the time does not tell which names exist.
//
// Builds a SQLite database with its first user, then times Login from the
// click to "Invalid Username or Password." in fresh processes: each process
// logs in once (first use) and R more times (steady use); the two kinds take
// turns, process by process. Beside them the sqlite3 program runs the
// login's look-up of the user row alone, in a fresh process each time, with
// its ".timer" figure (the database's share of the answer).
//
//   bench_login [--processes P] [--repeats R] [--data DIR]
#include "BenchCommon.h"
#include "app/frmLogin.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "data/Schema.h"
#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

using Bench::median;

QTextStream out(stdout);

const QString kUser = QStringLiteral("Admin");
const QString kPassword = QStringLiteral("the right password");
const QString kRefused = QStringLiteral("Invalid Username or Password.");

QString ms(double value) { return value < 0 ? QStringLiteral("?") : QString::number(value, 'f', 2) + QStringLiteral(" ms"); }

bool buildDatabase(const QString &file, QString *error)
{
    if (!Schema::createSqliteFile(file, error))
        return false;
    DbConnection db;
    DbSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.file = file;
    return db.open(s, error) && Schema::create(db, error) && Schema::addFirstUser(db, kUser, kPassword, error);
}

// ---- the program's side: one fresh process per figure -------------------

// Presses Login 1 + repeats times with the name and a wrong password, and
// prints each time from the click to the refusal.
int child(const QString &settings, const QString &name, int repeats)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    Env::setProgramFolder(QFileInfo(settings).absolutePath());
    QString last;
    Msg::setHandler([&last](const QString &text, Msg::Icon, Msg::Buttons) {
        last = text;
        return Msg::Answer::Ok;
    });
    frmLogin w;
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(name);
    w.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("a wrong password"));
    auto *login = w.findChild<QPushButton *>(QStringLiteral("cmdLogin"));
    for (int i = 0; i <= repeats; ++i) {
        last.clear();
        QElapsedTimer t;
        t.start();
        login->click();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (last != kRefused) {
            out << "failed: " << last << Qt::endl;
            return 1;
        }
        out << "time " << QString::number(elapsed, 'f', 3) << Qt::endl;
    }
    return 0;
}

struct Figures
{
    QList<double> first;  // one per process
    QList<double> steady; // every later attempt of every process
};

bool runProgram(const QString &settings, const QString &name, int repeats, Figures *f)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), settings, name, QString::number(repeats)});
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QList<double> times;
    for (const auto &m : QRegularExpression(QStringLiteral("time ([0-9.]+)")).globalMatch(text))
        times << m.captured(1).toDouble();
    if (p.exitCode() != 0 || times.size() != repeats + 1) {
        out << "  the program's run failed: " << text << QString::fromUtf8(p.readAllStandardError()) << Qt::endl;
        return false;
    }
    f->first << times.takeFirst();
    f->steady << times;
    return true;
}

// ---- the raw side: the sqlite3 program's look-up of the user row ----------

bool runRaw(const QString &database, const QString &storedName, int repeats, Figures *f)
{
    QString script;
    for (int i = 0; i <= repeats; ++i)
        script += QStringLiteral("SELECT UserID, Password FROM Logins WHERE UserName = '%1';\n").arg(storedName);
    Bench::SqliteRun run = Bench::runSqliteTimed(database, script);
    if (!run.ok || run.ms.size() != repeats + 1) {
        out << "  sqlite3 failed: " << run.errors << Qt::endl;
        return false;
    }
    f->first << run.ms.takeFirst();
    f->steady << run.ms;
    return true;
}

void line(const QString &label, const Figures &f)
{
    out << QStringLiteral("  %1 first use %2, steady %3")
               .arg(label.leftJustified(40), ms(median(f.first)).rightJustified(10),
                    ms(median(f.steady)).rightJustified(10))
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4].toInt());

    int processes = 7, repeats = 5;
    QString data;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--processes") && i + 1 < args.size())
            processes = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--repeats") && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            data = args[++i];
    }
    QTemporaryDir temporary;
    const QString folder = data.isEmpty() ? temporary.path() : data;
    QDir().mkpath(folder);
    const QString settings = QDir(folder).filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    const QString file = QDir(folder).filePath(QStringLiteral("Database/Tavelin.db"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    AppSettings::setValue(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE"));
    AppSettings::setValue(QStringLiteral("Database/File"), file);
    QString error;
    if (!QFile::exists(file) && !buildDatabase(file, &error)) {
        out << "Building the database failed: " << error << Qt::endl;
        return 1;
    }
    out << processes << " fresh processes per figure, each pressing Login once (first use) and " << repeats
        << " times more (steady use); medians." << Qt::endl
        << Qt::endl;

    const QString unknown = QStringLiteral("Nobody");
    Figures unknownName, wrongPassword, rawUnknown, rawKnown;
    for (int i = 0; i < processes; ++i) {
        if (!runProgram(settings, unknown, repeats, &unknownName)
            || !runProgram(settings, kUser, repeats, &wrongPassword)
            || !runRaw(file, ScrambleText(unknown), repeats, &rawUnknown)
            || !runRaw(file, ScrambleText(kUser), repeats, &rawKnown))
            return 1;
    }
    out << "Login, from the click to \"Invalid Username or Password.\":" << Qt::endl;
    line(QStringLiteral("program, a name that does not exist:"), unknownName);
    line(QStringLiteral("program, a stored name, wrong password:"), wrongPassword);
    out << QStringLiteral("  %1 first use %2, steady %3")
               .arg(QStringLiteral("ratio:").leftJustified(40))
               .arg(QString::number(median(unknownName.first) / median(wrongPassword.first), 'f', 2).rightJustified(10),
                    QString::number(median(unknownName.steady) / median(wrongPassword.steady), 'f', 2).rightJustified(10))
        << Qt::endl;
    line(QStringLiteral("sqlite3, look-up of a missing name:"), rawUnknown);
    line(QStringLiteral("sqlite3, look-up of a stored name:"), rawKnown);
    return 0;
}
