// Benchmark of the purge of old index records in the settings window.
//
// Builds a database of N index records (default 200,000), half of them dated
// before the cut-off day, and times the purge ("Proceed", answered Yes)
// without files and with the old records' files on disk (one small file
// each; about one in a hundred is also named by a kept record and must
// stay). Each figure comes from a fresh process on a fresh copy of the
// database (and freshly made files), both synced to the disk before the
// process starts: the first run is reported beside the median of the
// others. Each is set beside the same statements run by the sqlite3 or psql
// program on an equal copy, with the same connection settings, in one
// transaction, and for the files beside rm deleting the same files.
//
// What is timed, on both sides alike: the whole child process, from just
// before this program starts it to its exit (for the program: starting up,
// opening the settings window, the purge, closing down), and its peak
// resident memory as /usr/bin/time reports it. The program's own figure,
// from the click on Proceed to the result text, is shown beside it.
//
// After every purge with files the files folder must hold exactly the old
// files that kept records name; a run of either side that leaves another
// file, or loses one of those, ends the benchmark without a figure.
//
//   bench_purge [N] [--runs R] [--dir <folder>] [--pg <host>:<port>:<user>]
//
// With --pg the database is a PostgreSQL database on that server (the
// password comes from PGPASSWORD); the benchmark creates and drops the
// databases tv_bench_purge_template and tv_bench_purge there, and checkpoints
// the server before each run (which takes a superuser or pg_checkpoint).
#include "BenchCommon.h"
#include "admin/frmSettings.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "data/Schema.h"
#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Bench::Lcg;
using Bench::median;

QTextStream out(stdout);

const QDate kCutoff(2010, 4, 25);
const QString kPgTemplate = QStringLiteral("tv_bench_purge_template");
const QString kPgWork = QStringLiteral("tv_bench_purge");

// Where the databases live: a SQLite file, or databases on a PostgreSQL server.
struct Target
{
    bool postgres = false;
    QString host, user;
    int port = 5432;
    QString folder; // SQLite: the template and the working copy

    DbSettings settings(bool work) const
    {
        DbSettings s;
        if (postgres) {
            s.driver = QStringLiteral("QPSQL");
            s.host = host;
            s.port = port;
            s.user = user;
            s.password = qEnvironmentVariable("PGPASSWORD");
            s.name = work ? kPgWork : kPgTemplate;
        } else {
            s.driver = QStringLiteral("QSQLITE");
            s.file = folder + (work ? QStringLiteral("/Tavelin.db") : QStringLiteral("/template.db"));
        }
        return s;
    }
};

QString oldPath(const QString &files, int id) { return files + QStringLiteral("/doc-%1.pdf").arg(id); }

// Runs one statement on a PostgreSQL maintenance connection.
bool pgAdmin(const Target &target, const QStringList &statements, QString *error)
{
    DbSettings s = target.settings(false);
    s.name = QStringLiteral("postgres");
    DbConnection admin;
    if (!admin.open(s, error))
        return false;
    for (const QString &sql : statements)
        if (!admin.execute(sql, {}, error))
            return false;
    return true;
}

// Even keys are old records (before the cut-off), odd keys are kept. One kept
// record in a hundred names the file of an old one, which must stay.
bool buildDatabase(const Target &target, const QString &files, int records, QString *error)
{
    const DbSettings s = target.settings(false);
    if (target.postgres) {
        // Fixed names of the benchmark's own, not taken from outside.
        if (!pgAdmin(target,
                     {QStringLiteral("DROP DATABASE IF EXISTS ") + kPgWork,
                      QStringLiteral("DROP DATABASE IF EXISTS ") + kPgTemplate,
                      QStringLiteral("CREATE DATABASE ") + kPgTemplate + QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8'")},
                     error))
            return false;
    } else if (!Schema::createSqliteFile(s.file, error)) {
        return false;
    }
    DbConnection db;
    if (!db.open(s, error) || !Schema::create(db, error) || !db.beginTrans(error))
        return false;
    // Rows go in blocks, so that a server gets few round trips.
    constexpr int kBlock = 250;
    const QString row = QStringLiteral("(?, ?, ?, 1, 1, 1, 1, ?, '', ?, 1, '', '', 1)");
    const QString insert = QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, "
                                          "ChildCatID, Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) VALUES ");
    Lcg rng;
    const int oldDays = int(QDate(2000, 1, 1).daysTo(kCutoff));
    for (int first = 1; first <= records; first += kBlock) {
        const int last = std::min(records, first + kBlock - 1);
        QStringList rows;
        QVariantList values;
        for (int id = first; id <= last; ++id) {
            const bool old = id % 2 == 0;
            const QDate date = old ? QDate(2000, 1, 1).addDays(rng.below(oldDays)) : kCutoff.addDays(rng.below(3650));
            QString path = old ? oldPath(files, id) : files + QStringLiteral("/kept-%1.pdf").arg(id);
            if (!old && id % 200 == 1 && id > 1)
                path = oldPath(files, id - 1);
            rows << row;
            values << id << date << date << QStringLiteral("Record %1").arg(id) << path;
        }
        if (!db.execute(insert + rows.join(QStringLiteral(", ")), values, error))
            return false;
    }
    if (!db.commitTrans(error))
        return false;
    if (target.postgres)
        db.execute(QStringLiteral("VACUUM ANALYZE Tavelin"), {}, error);
    return true;
}

// The files of the old records, one byte each.
bool makeFiles(const QString &files, int records)
{
    QDir().mkpath(files);
    for (int id = 2; id <= records; id += 2) {
        QFile f(oldPath(files, id));
        if (!f.open(QIODevice::WriteOnly) || f.write("x", 1) != 1)
            return false;
    }
    return true;
}

// The old records' files that a purge must leave: those that a kept record
// names (see buildDatabase).
QSet<QString> filesToKeep(int records)
{
    QSet<QString> keep;
    for (int id = 201; id <= records; id += 200)
        keep.insert(QStringLiteral("doc-%1.pdf").arg(id - 1));
    return keep;
}

// What a purge with files left in the files folder, set beside what it must
// leave: every other entry is a file it should have deleted (or one it made).
struct FilesLeft
{
    qsizetype kept = 0, toKeep = 0, extra = 0;
    QString example;
    bool right() const { return extra == 0 && kept == toKeep; }
};

FilesLeft filesLeft(const QString &files, int records)
{
    const QSet<QString> keep = filesToKeep(records);
    FilesLeft left;
    left.toKeep = keep.size();
    const QStringList names = QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (keep.contains(name)) {
            ++left.kept;
        } else if (left.extra++ == 0) {
            left.example = name;
        }
    }
    return left;
}

// Says what is wrong with the files a purge left, if anything.
bool checkFiles(const QString &who, const QString &files, int records)
{
    const FilesLeft left = filesLeft(files, records);
    if (left.right())
        return true;
    out << "  " << who << " left the files wrong: ";
    if (left.extra)
        out << left.extra << " it should have deleted (such as " << left.example << ")";
    if (left.extra && left.kept != left.toKeep)
        out << ", and ";
    if (left.kept != left.toKeep)
        out << left.toKeep - left.kept << " of the " << left.toKeep << " that kept records name are gone";
    out << "; no figure from it." << Qt::endl;
    return false;
}

// Writes to the disk whatever the file system of the folder holds in memory.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

// A fresh copy of the database and, when asked, of the files.
bool prepare(const Target &target, const QString &files, int records, bool withFiles, QString *error)
{
    QDir(files).removeRecursively();
    if (target.postgres) {
        if (!pgAdmin(target,
                     {QStringLiteral("DROP DATABASE IF EXISTS ") + kPgWork,
                      QStringLiteral("CREATE DATABASE ") + kPgWork + QStringLiteral(" TEMPLATE ") + kPgTemplate},
                     error))
            return false;
    } else {
        const QString work = target.settings(true).file;
        QFile::remove(work);
        if (!QFile::copy(target.settings(false).file, work)) {
            *error = QStringLiteral("copying the database failed");
            return false;
        }
    }
    if (withFiles && !makeFiles(files, records)) {
        *error = QStringLiteral("making the files failed");
        return false;
    }
    // Old documents and their database have long been on the disk: so are
    // these before the timed process starts. The server writes its copy out
    // at a checkpoint; the database file and the files are in this folder.
    if (target.postgres && !pgAdmin(target, {QStringLiteral("CHECKPOINT")}, error)) {
        *error = QStringLiteral("the server's checkpoint failed: ") + *error;
        return false;
    }
    if (!syncFolder(target.folder)) {
        *error = QStringLiteral("syncing %1 failed: %2").arg(target.folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

// ---- the child process: one purge through the window

int runChild(QApplication &app, const Target &target, bool withFiles)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    // The purge's plan goes to this data folder, never the user's.
    Env::setDataFolder(dir.path());
    const DbSettings s = target.settings(true);
    AppSettings::setValue(QStringLiteral("Database/Driver"), s.driver);
    AppSettings::setValue(QStringLiteral("Database/File"), s.file);
    AppSettings::setValue(QStringLiteral("Database/Host"), s.host);
    AppSettings::setValue(QStringLiteral("Database/Port"), s.port);
    AppSettings::setValue(QStringLiteral("Database/Name"), s.name);
    AppSettings::setValue(QStringLiteral("Database/User"), s.user);
    AppSettings::setValue(QStringLiteral("Database/Password"), s.password);
    QString message;
    Msg::setHandler([&message](const QString &text, Msg::Icon, Msg::Buttons buttons) {
        if (buttons == Msg::Buttons::YesNo)
            return Msg::Answer::Yes;
        message = text;
        return Msg::Answer::Ok;
    });
    gUserID = 1;
    gUserRights = QStringLiteral("Modify");

    frmSettings w;
    w.show();
    app.processEvents();
    w.findChild<QDateEdit *>(QStringLiteral("dtpDelete"))->setDate(kCutoff);
    w.findChild<QCheckBox *>(QStringLiteral("chkFiles"))->setChecked(withFiles);
    auto *proceed = w.findChild<QPushButton *>(QStringLiteral("cmdDelete"));
    QElapsedTimer t;
    t.start();
    proceed->click();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    out << "ms=" << QString::number(ms, 'f', 3) << " label="
        << w.findChild<QLabel *>(QStringLiteral("lblProcess"))->text() << " message=" << message << Qt::endl;
    return message.isEmpty() ? 0 : 1;
}

// One timed process: its wall time as this process sees it, from just before
// it starts to its exit, and its peak resident memory as /usr/bin/time
// reports it (%M, the largest of it and the processes it waited for).
struct Figure
{
    double ms = -1;
    long peakKb = -1;
    double inProcessMs = -1; // the program's own figure, click to result text
    QString label;
};

struct Timed
{
    bool ok = false;
    double ms = -1;
    long peakKb = -1;
    QString output, errors;
};

Timed runTimed(const QStringList &command, const QString &folder, const QByteArray &input)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("\ntv_bench_maxrss=%M")} + command);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    Timed run;
    run.ms = double(t.nsecsElapsed()) / 1e6;
    run.output = QString::fromUtf8(p.readAllStandardOutput());
    run.errors = QString::fromUtf8(p.readAllStandardError());
    const qsizetype at = run.errors.lastIndexOf(QStringLiteral("tv_bench_maxrss="));
    if (at >= 0) {
        run.peakKb = QStringView(run.errors).mid(at + 16).trimmed().toLong();
        run.errors.truncate(at);
    }
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && run.peakKb >= 0;
    return run;
}

QStringList targetArgs(const Target &target)
{
    if (target.postgres)
        return {QStringLiteral("--pg"), QStringLiteral("%1:%2:%3").arg(target.host).arg(target.port).arg(target.user)};
    return {QStringLiteral("--dir"), target.folder};
}

Figure runProgram(const QString &self, const Target &target, bool withFiles)
{
    const Timed run = runTimed(QStringList{self, QStringLiteral("--child"),
                                           withFiles ? QStringLiteral("files") : QStringLiteral("rows")}
                                   + targetArgs(target),
                               target.folder, {});
    Figure f;
    const auto m = QRegularExpression(QStringLiteral("ms=([0-9.]+) label=(.*) message=(.*)")).match(run.output);
    if (!m.hasMatch() || !run.ok) {
        out << "  the purge failed: " << run.output << run.errors << Qt::endl;
        return f;
    }
    f.ms = run.ms;
    f.peakKb = run.peakKb;
    f.inProcessMs = m.captured(1).toDouble();
    f.label = m.captured(2).trimmed();
    return f;
}

// The program's statements through sqlite3 or psql with the program's
// connection settings; with files, the paths go to rm.
Figure runRaw(const Target &target, bool withFiles)
{
    const QString cutoff = QLatin1Char('\'') + kCutoff.toString(Qt::ISODate) + QLatin1Char('\'');
    const QString trim = target.postgres ? QStringLiteral("btrim") : QStringLiteral("trim");
    // Both names are relative to the folder the client runs in. sqlite3 takes
    // a dot command's arguments apart itself and drops their quotes and
    // backslashes, so the rm command goes to the shell in a script of its own,
    // the same script on both sides.
    const QString pathList = QStringLiteral("raw-files.paths");
    const QString rmScript = QStringLiteral("raw-files.sh");
    QDir folder(target.folder);
    if (withFiles) {
        QFile sh(folder.filePath(rmScript));
        if (!sh.open(QIODevice::WriteOnly)
            || sh.write(QStringLiteral("xargs -d '\\n' rm -f -- < %1\n").arg(pathList).toUtf8()) < 0) {
            out << "  the raw run failed: cannot write " << sh.fileName() << Qt::endl;
            return {};
        }
    }
    QString script;
    if (target.postgres)
        script = QStringLiteral("SET statement_timeout = 100000;\nBEGIN;\nSELECT pg_advisory_xact_lock(1, 2);\n");
    else
        script = QStringLiteral(".timeout 100000\nPRAGMA journal_mode=WAL;\nPRAGMA mmap_size=1073741824;\n"
                                "PRAGMA cache_size=-65536;\nBEGIN IMMEDIATE;\n");
    if (withFiles) {
        // The old records' paths that no kept record names go to rm; then the rows.
        script += (target.postgres ? QStringLiteral("\\o %1\n") : QStringLiteral(".output %1\n")).arg(pathList);
        script += QStringLiteral("SELECT %1(FilePath, ' ') FROM Tavelin WHERE DocDate < %2 AND %1(FilePath, ' ') "
                                 "NOT IN (SELECT DISTINCT %1(FilePath, ' ') FROM Tavelin WHERE DocDate >= %2 "
                                 "AND %1(FilePath, ' ') IN (SELECT %1(FilePath, ' ') FROM Tavelin WHERE DocDate < %2)) "
                                 "ORDER BY DocDate, IndexID;\n")
                      .arg(trim, cutoff);
        script += (target.postgres ? QStringLiteral("\\o\n\\! sh %1\n") : QStringLiteral(".output stdout\n.shell sh %1\n"))
                      .arg(rmScript);
    } else {
        script += QStringLiteral("SELECT Count(IndexID) FROM Tavelin WHERE DocDate < %1;\n").arg(cutoff);
    }
    script += QStringLiteral("DELETE FROM Tavelin WHERE DocDate < %1;\nCOMMIT;\n").arg(cutoff);

    QStringList command;
    if (target.postgres)
        command << QStringLiteral("psql") << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-t")
                << QStringLiteral("-A") << QStringLiteral("-v") << QStringLiteral("ON_ERROR_STOP=1")
                << QStringLiteral("-h") << target.host << QStringLiteral("-p") << QString::number(target.port)
                << QStringLiteral("-U") << target.user << QStringLiteral("-d") << kPgWork;
    else
        command << QStringLiteral("sqlite3") << QStringLiteral("-batch") << target.settings(true).file;
    const Timed run = runTimed(command, target.folder, script.toUtf8());
    folder.remove(pathList);
    folder.remove(rmScript);
    if (!run.ok) {
        out << "  the raw run failed: " << run.errors << Qt::endl;
        return {};
    }
    Figure f;
    f.ms = run.ms;
    f.peakKb = run.peakKb;
    return f;
}

QString fmt(double ms) { return QString::number(ms, 'f', 0) + QStringLiteral(" ms"); }

bool parsePg(const QString &spec, Target *target)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    target->postgres = true;
    target->host = parts[0];
    target->port = parts[1].toInt();
    target->user = parts[2];
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QStringList args = app.arguments();

    int records = 200000;
    int runs = 5;
    QString base, child;
    Target target;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(2, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            base = args[++i];
        else if (args[i] == QLatin1String("--child") && i + 1 < args.size())
            child = args[++i];
        else if (args[i] == QLatin1String("--pg") && i + 1 < args.size()) {
            if (!parsePg(args[++i], &target)) {
                out << "--pg wants <host>:<port>:<user>" << Qt::endl;
                return 2;
            }
        } else
            records = std::max(2, args[i].toInt());
    }
    if (!child.isEmpty()) {
        target.folder = base;
        return runChild(app, target, child == QLatin1String("files"));
    }

    QTemporaryDir tmp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_purge-XXXXXX")
                                     : base + QStringLiteral("/bench_purge-XXXXXX"));
    if (!tmp.isValid()) {
        // Without it every path below would be relative to the current
        // folder, which the clean-up would then remove.
        out << "cannot make a folder in " << (base.isEmpty() ? QDir::tempPath() : base) << ": " << tmp.errorString()
            << Qt::endl;
        return 1;
    }
    target.folder = tmp.path();
    const QString files = tmp.filePath(QStringLiteral("files"));

    QElapsedTimer t;
    t.start();
    QString error;
    if (!buildDatabase(target, files, records, &error)) {
        out << "Building the database failed: " << error << Qt::endl;
        return 1;
    }
    out << "Built " << records << " index records (" << records / 2 << " before " << kCutoff.toString(Qt::ISODate)
        << ") on " << (target.postgres ? "PostgreSQL" : "SQLite") << " in " << t.elapsed()
        << " ms." << Qt::endl
        << "Each figure is a fresh process on a fresh copy synced to the disk; time: the whole process, start to"
        << " exit, on both sides; peak: /usr/bin/time's %M." << Qt::endl;

    for (const bool withFiles : {false, true}) {
        out << Qt::endl
            << (withFiles ? "Purge with files (" : "Purge without files (") << records / 2 << " records"
            << (withFiles ? QStringLiteral(", %1 files of 1 byte, %2 of them named by a kept record")
                                .arg(records / 2)
                                .arg(filesToKeep(records).size())
                          : QString())
            << "), " << runs << " runs each:" << Qt::endl;
        QList<double> program, programInside, raw;
        Figure first, firstRaw;
        long peak = 0, peakRaw = 0;
        for (int run = 0; run < runs; ++run) {
            if (!prepare(target, files, records, withFiles, &error)) {
                out << "  preparing the copy failed: " << error << Qt::endl;
                return 1;
            }
            const Figure f = runProgram(app.applicationFilePath(), target, withFiles);
            if (f.ms < 0 || (withFiles && !checkFiles(QStringLiteral("the program"), files, records)))
                return 1;
            if (run == 0) {
                first = f;
                out << "  the window says: " << f.label << Qt::endl;
            } else {
                program << f.ms;
                programInside << f.inProcessMs;
            }
            peak = std::max(peak, f.peakKb);

            if (!prepare(target, files, records, withFiles, &error)) {
                out << "  preparing the copy failed: " << error << Qt::endl;
                return 1;
            }
            const Figure r = runRaw(target, withFiles);
            if (r.ms < 0 || (withFiles && !checkFiles(QStringLiteral("the raw run"), files, records)))
                return 1;
            if (run == 0)
                firstRaw = r;
            else
                raw << r.ms;
            peakRaw = std::max(peakRaw, r.peakKb);
        }
        if (withFiles)
            out << "  after every run the files folder held exactly the files that kept records name" << Qt::endl;
        out << "  program (whole process, start to exit): first " << fmt(first.ms) << ", median of the rest "
            << fmt(median(program)) << ", peak " << peak / 1024 << " MiB" << Qt::endl;
        out << "  raw (" << (target.postgres ? "psql" : "sqlite3") << (withFiles ? " and rm" : "")
            << ", whole process, start to exit): first " << fmt(firstRaw.ms) << ", median of the rest "
            << fmt(median(raw)) << ", peak " << peakRaw / 1024 << " MiB" << Qt::endl;
        out << "  (inside the program's process, from the click on Proceed to the result text: first "
            << fmt(first.inProcessMs) << ", median of the rest " << fmt(median(programInside)) << ")" << Qt::endl;
    }
    QDir(files).removeRecursively();
    if (target.postgres)
        pgAdmin(target, {QStringLiteral("DROP DATABASE IF EXISTS ") + kPgWork,
                         QStringLiteral("DROP DATABASE IF EXISTS ") + kPgTemplate},
                &error);
    return 0;
}
