// Benchmark of the backup window's two steps on a large database.
//
// Builds a SQLite database of N index records (default 200,000) with the
// program's schema, then times, each in fresh processes:
//   - "Start Backup" from the click to its message, beside the sqlite3
//     program running VACUUM INTO on the same file and checking the copy
//     (PRAGMA integrity_check), with the check's own time beside;
//   - "Check & Repair Errors in Database" from the click to its message,
//     beside the sqlite3 program running PRAGMA integrity_check, VACUUM and
//     PRAGMA wal_checkpoint(TRUNCATE) on the same file.
// Every process does its step once (first use) and then R more times (steady
// use); the figures are medians over the processes. The sqlite3 program runs
// with the busy time-out the program uses (100 s), and its times are its own
// ".timer" figures, so its start-up is not counted against it.
//
//   bench_backup [N] [--processes P] [--repeats R] [--keep <file>]
#include "BenchCommon.h"
#include "admin/frmDataBackup.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Schema.h"
#include "platform/Environment.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

using Bench::median;
using Bench::statusKb;

QTextStream out(stdout);

QString ms(double value) { return value < 0 ? QStringLiteral("?") : QString::number(value, 'f', 0) + QStringLiteral(" ms"); }

bool buildDatabase(const QString &file, int records, QString *error)
{
    if (!Schema::createSqliteFile(file, error))
        return false;
    DbConnection db;
    DbSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.file = file;
    if (!db.open(s, error) || !Schema::create(db, error) || !db.beginTrans(error))
        return false;
    // Records of the size a real index has: two titles, a path, now and then
    // a bookmark and remarks.
    const bool ok = db.execute(
        QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                       "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "SELECT i, date('2000-01-01', '+' || (i * 7919 % 9000) || ' days'), "
                       "date('2000-01-01', '+' || (i * 7919 % 9000 + i % 120) || ' days'), "
                       "i % 20 + 1, i % 30 + 1, i % 120 + 1, i % 360 + 1, "
                       "'ledger invoice no. ' || i, 'Ref ' || (i * 31 % 10000) || '/' || (2000 + i % 25), "
                       "'/srv/documents/' || (2000 + i % 25) || '/doc-' || i || '.pdf', i % 300 + 1, "
                       "CASE WHEN i % 4 = 0 THEN 'page ' || (i % 40 + 1) ELSE '' END, "
                       "CASE WHEN i % 3 = 0 THEN 'checked by the office' ELSE '' END, 1 FROM n"),
        {records}, error);
    return ok && db.commitTrans(error);
}

// ---- the program's side: one fresh process per measurement -------------

// Presses the step's button 1 + repeats times and prints each time, from the
// click to the step's last message, then the process's peak memory.
int child(const QString &step, const QString &settings, const QString &folder, int repeats)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    Env::setProgramFolder(QFileInfo(settings).absolutePath());
    QString last;
    Msg::setHandler([&last](const QString &text, Msg::Icon, Msg::Buttons) {
        last = text;
        return Msg::Answer::Yes;
    });
    FileDialogs::setFolderHandler([&folder](const QString &, const QString &) { return folder; });
    frmDataBackup w;
    w.findChild<QPushButton *>(QStringLiteral("cmdBrowse"))->click();
    auto *button = w.findChild<QPushButton *>(step == QLatin1String("backup") ? QStringLiteral("cmdStartBackup")
                                                                              : QStringLiteral("cmdRepair"));
    const QString expected = step == QLatin1String("backup") ? QStringLiteral("Backup Successfull.")
                                                             : QStringLiteral("Your Database is OK.");
    for (int i = 0; i <= repeats; ++i) {
        QElapsedTimer t;
        t.start();
        button->click();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (last != expected) {
            out << "failed: " << last << Qt::endl;
            return 1;
        }
        out << "time " << QString::number(elapsed, 'f', 3) << Qt::endl;
    }
    out << "peak " << statusKb("VmHWM") << Qt::endl;
    return 0;
}

struct Figures
{
    QList<double> first;  // one per process
    QList<double> steady; // every later run of every process
    QList<double> peakKb;
};

bool runProgram(const QString &step, const QString &settings, const QString &folder, int repeats, Figures *f)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), step, settings, folder, QString::number(repeats)});
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QList<double> times;
    for (const auto &m : QRegularExpression(QStringLiteral("time ([0-9.]+)")).globalMatch(text))
        times << m.captured(1).toDouble();
    const auto peak = QRegularExpression(QStringLiteral("peak (\\d+)")).match(text);
    if (p.exitCode() != 0 || times.size() != repeats + 1) {
        out << "  the program's run failed: " << text << QString::fromUtf8(p.readAllStandardError()) << Qt::endl;
        return false;
    }
    f->first << times.takeFirst();
    f->steady << times;
    if (peak.hasMatch())
        f->peakKb << peak.captured(1).toDouble();
    return true;
}

// ---- the raw side: the sqlite3 program, one fresh process per measurement

// Runs the statements of one step 1 + repeats times in one sqlite3 process;
// a step's time is the sum of its statements' ".timer" real times.
bool runRaw(const QString &database, const QStringList &step, int repeats, Figures *f)
{
    QString script;
    for (int i = 0; i <= repeats; ++i)
        for (const QString &statement : step)
            script += QString(statement).replace(QStringLiteral("%RUN%"), QString::number(i)) + QStringLiteral(";\n");
    const Bench::SqliteRun run = Bench::runSqliteTimed(database, script);
    if (!run.ok || run.ms.size() != step.size() * (repeats + 1)) {
        out << "  sqlite3 failed: " << run.errors << Qt::endl;
        return false;
    }
    for (int i = 0; i <= repeats; ++i) {
        double sum = 0;
        for (qsizetype s = 0; s < step.size(); ++s)
            sum += run.ms[i * step.size() + s];
        (i == 0 ? f->first : f->steady) << sum;
    }
    if (run.peakKb >= 0)
        f->peakKb << run.peakKb;
    return true;
}

void report(const QString &title, const QString &rawTitle, const Figures &program, const Figures &raw)
{
    const double pf = median(program.first), ps = median(program.steady);
    const double rf = median(raw.first), rs = median(raw.steady);
    out << title << Qt::endl;
    out << QStringLiteral("  %1 first use %2, steady %3, peak %4 MiB")
               .arg(QStringLiteral("program:").leftJustified(10), ms(pf).rightJustified(9), ms(ps).rightJustified(9))
               .arg(median(program.peakKb) / 1024, 0, 'f', 0)
        << Qt::endl;
    out << QStringLiteral("  %1 first use %2, steady %3, peak %4 MiB   (%5)")
               .arg(QStringLiteral("sqlite3:").leftJustified(10), ms(rf).rightJustified(9), ms(rs).rightJustified(9))
               .arg(median(raw.peakKb) / 1024, 0, 'f', 0)
               .arg(rawTitle)
        << Qt::endl;
    out << QStringLiteral("  %1 first use %2, steady %3")
               .arg(QStringLiteral("ratio:").leftJustified(10))
               .arg(QString::number(pf / rf, 'f', 2).rightJustified(9), QString::number(ps / rs, 'f', 2).rightJustified(9))
        << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4], args[5].toInt());

    int records = 200000, processes = 5, repeats = 3;
    QString keep;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QLatin1String("--processes") && i + 1 < args.size())
            processes = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--repeats") && i + 1 < args.size())
            repeats = std::max(1, args[++i].toInt());
        else
            records = std::max(1, args[i].toInt());
    }

    // The program's folder: the settings, the database and the backup folder.
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    const QString file = keep.isEmpty() ? dir.filePath(QStringLiteral("Database/Tavelin.db")) : keep;
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString backups = dir.filePath(QStringLiteral("Backup"));
    QDir().mkpath(backups);
    AppSettings::setValue(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE"));
    AppSettings::setValue(QStringLiteral("Database/File"), file);

    QElapsedTimer t;
    t.start();
    QString error;
    if (QFile::exists(file)) {
        out << "Using the existing database " << file << Qt::endl;
    } else if (!buildDatabase(file, records, &error)) {
        out << "Building the database failed: " << error << Qt::endl;
        return 1;
    } else {
        out << "Built " << records << " index records in " << t.elapsed() << " ms" << Qt::endl;
    }
    out << "Database file: " << QFileInfo(file).size() / 1024 << " KiB; " << processes
        << " fresh processes per figure, each doing its step once (first use) and " << repeats
        << " times more (steady use); medians." << Qt::endl
        << Qt::endl;

    Figures backupProgram, backupRaw, checkRaw, repairProgram, repairRaw;
    const QString rawTarget = QDir(backups).filePath(QStringLiteral("raw-%RUN%.db"));
    const QString attach = QStringLiteral("ATTACH '%1' AS copy").arg(rawTarget);
    const QString check = QStringLiteral("PRAGMA copy.integrity_check(1)");
    const QString detach = QStringLiteral("DETACH copy");
    for (int i = 0; i < processes; ++i) {
        // The two sides take turns, so that both meet the same state of the
        // machine's caches.
        if (!runProgram(QStringLiteral("backup"), settings, backups, repeats, &backupProgram))
            return 1;
        // The backup checks its fresh copy before it replaces Backup.db.
        if (!runRaw(file, {QStringLiteral("VACUUM INTO '%1'").arg(rawTarget), attach, check, detach}, repeats,
                    &backupRaw))
            return 1;
        // The check alone, on the copies just made.
        if (!runRaw(file, {attach, check, detach}, repeats, &checkRaw))
            return 1;
        for (int r = 0; r <= repeats; ++r)
            QFile::remove(QString(rawTarget).replace(QStringLiteral("%RUN%"), QString::number(r)));
        if (!runProgram(QStringLiteral("repair"), settings, backups, repeats, &repairProgram))
            return 1;
        if (!runRaw(file,
                    {QStringLiteral("PRAGMA integrity_check"), QStringLiteral("VACUUM"),
                     QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")},
                    repeats, &repairRaw))
            return 1;
    }
    report(QStringLiteral("Start Backup, from the click to \"Backup Successfull.\":"),
           QStringLiteral("VACUUM INTO a new file, PRAGMA integrity_check on it"), backupProgram, backupRaw);
    out << QStringLiteral("  %1 first use %2, steady %3   (PRAGMA integrity_check on the copy alone)")
               .arg(QStringLiteral("check:").leftJustified(10), ms(median(checkRaw.first)).rightJustified(9),
                    ms(median(checkRaw.steady)).rightJustified(9))
        << Qt::endl;
    out << Qt::endl;
    report(QStringLiteral("Check & Repair Errors in Database, from the click to \"Your Database is OK.\":"),
           QStringLiteral("PRAGMA integrity_check; VACUUM; PRAGMA wal_checkpoint(TRUNCATE)"), repairProgram, repairRaw);
    return 0;
}
