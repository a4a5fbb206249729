// Benchmark of the purge of old index records in the settings window.
//
// Builds a SQLite database of N index records (default 200,000), half of them
// dated before the cut-off day, and times the purge ("Proceed", answered Yes)
// without files and with the old records' files on disk (one small file
// each). Every figure comes from a fresh process on a fresh copy of the
// database (and freshly made files): the first run is reported beside the
// median of the others. Each is set beside the same statements run by the
// sqlite3 program on an equal copy, with the same connection settings, and for
// the files beside rm deleting the same files.
//
//   bench_purge [N] [--runs R] [--dir <folder>]
#include "admin/frmSettings.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "data/Schema.h"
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
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

const QDate kCutoff(2010, 4, 25);

struct Lcg
{
    quint64 state = 20240601;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    }
    int below(int n) { return int(next() % quint32(n)); }
};

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(field)),
                                      QRegularExpression::MultilineOption)
                       .match(text);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

QString oldPath(const QString &files, int id) { return files + QStringLiteral("/doc-%1.pdf").arg(id); }

// Even keys are old records (before the cut-off), odd keys are kept. One kept
// record in a hundred names the file of an old one, which must stay.
bool buildDatabase(const QString &file, const QString &files, int records, QString *error)
{
    if (!Schema::createSqliteFile(file, error))
        return false;
    DbConnection db;
    DbSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.file = file;
    if (!db.open(s, error) || !Schema::create(db, error) || !db.beginTrans(error))
        return false;
    QSqlQuery q(db.database());
    q.prepare(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                             "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                             "VALUES (?, ?, ?, 1, 1, 1, 1, ?, '', ?, 1, '', '', 1)"));
    Lcg rng;
    const int oldDays = int(QDate(2000, 1, 1).daysTo(kCutoff));
    for (int id = 1; id <= records; ++id) {
        const bool old = id % 2 == 0;
        const QDate date = old ? QDate(2000, 1, 1).addDays(rng.below(oldDays)) : kCutoff.addDays(rng.below(3650));
        QString path = old ? oldPath(files, id) : files + QStringLiteral("/kept-%1.pdf").arg(id);
        if (!old && id % 200 == 1 && id > 1)
            path = oldPath(files, id - 1);
        for (const QVariant &v : QVariantList{id, date, date, QStringLiteral("Record %1").arg(id), path})
            q.addBindValue(v);
        if (!q.exec()) {
            *error = describeError(q.lastError());
            return false;
        }
    }
    return db.commitTrans(error);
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

// A fresh copy of the database and, when asked, of the files.
bool prepare(const QString &templ, const QString &work, const QString &files, int records, bool withFiles)
{
    QFile::remove(work);
    QDir(files).removeRecursively();
    if (!QFile::copy(templ, work))
        return false;
    return !withFiles || makeFiles(files, records);
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- the child process: one purge through the window

int runChild(QApplication &app, const QString &file, bool withFiles)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    AppSettings::setValue(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE"));
    AppSettings::setValue(QStringLiteral("Database/File"), file);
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
    const long before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    proceed->click();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    out << "ms=" << ms << " peak_kb=" << statusKb("VmHWM") << " before_kb=" << before << " label="
        << w.findChild<QLabel *>(QStringLiteral("lblProcess"))->text() << " message=" << message << Qt::endl;
    return message.isEmpty() ? 0 : 1;
}

struct Figure
{
    double ms = -1;
    long peakKb = -1;
    QString label;
};

Figure runProgram(const QString &self, const QString &work, bool withFiles)
{
    QProcess p;
    p.start(self, {QStringLiteral("--child"), withFiles ? QStringLiteral("files") : QStringLiteral("rows"), work});
    p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    Figure f;
    const auto m = QRegularExpression(QStringLiteral("ms=([0-9.]+) peak_kb=(\\d+).*label=(.*) message=(.*)")).match(text);
    if (!m.hasMatch() || p.exitCode() != 0) {
        out << "  the purge failed: " << text << QString::fromUtf8(p.readAllStandardError()) << Qt::endl;
        return f;
    }
    f.ms = m.captured(1).toDouble();
    f.peakKb = m.captured(2).toLong();
    f.label = m.captured(3).trimmed();
    return f;
}

// The program's statements through sqlite3 with the program's connection
// settings; with files, the paths go to rm.
Figure runRaw(const QString &work, bool withFiles)
{
    const QString cutoff = kCutoff.toString(Qt::ISODate);
    const QString settings = QStringLiteral(".timeout 100000\nPRAGMA journal_mode=WAL;\nPRAGMA mmap_size=1073741824;\n"
                                            "PRAGMA cache_size=-65536;\n");
    QString script = settings + QStringLiteral("BEGIN IMMEDIATE;\n");
    if (withFiles) {
        // The old records' paths that no kept record names, to rm; then the rows.
        script += QStringLiteral(".output %1.paths\n"
                                 "SELECT trim(FilePath, ' ') FROM Tavelin WHERE DocDate < '%2' AND trim(FilePath, ' ') "
                                 "NOT IN (SELECT DISTINCT trim(FilePath, ' ') FROM Tavelin WHERE DocDate >= '%2' "
                                 "AND trim(FilePath, ' ') IN (SELECT trim(FilePath, ' ') FROM Tavelin WHERE DocDate < '%2')) "
                                 "ORDER BY DocDate, IndexID;\n.output stdout\n"
                                 ".shell xargs -d '\\n' rm -f -- < %1.paths\n")
                      .arg(work, cutoff);
    } else {
        script += QStringLiteral("SELECT Count(IndexID) FROM Tavelin WHERE DocDate < '%1';\n").arg(cutoff);
    }
    script += QStringLiteral("DELETE FROM Tavelin WHERE DocDate < '%1';\nCOMMIT;\n").arg(cutoff);

    Figure f;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("/usr/bin/time"),
            {QStringLiteral("-f"), QStringLiteral("maxrss=%M"), QStringLiteral("sqlite3"), QStringLiteral("-batch"), work});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    f.ms = double(t.nsecsElapsed()) / 1e6;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const auto rss = QRegularExpression(QStringLiteral("maxrss=(\\d+)")).match(err);
    if (rss.hasMatch())
        f.peakKb = rss.captured(1).toLong();
    if (p.exitCode() != 0)
        out << "  sqlite3 failed: " << err << Qt::endl;
    QFile::remove(work + QStringLiteral(".paths"));
    return f;
}

QString fmt(double ms) { return QString::number(ms, 'f', 0) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return runChild(app, args[3], args[2] == QLatin1String("files"));

    int records = 200000;
    int runs = 5;
    QString base;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(2, args[++i].toInt());
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            base = args[++i];
        else
            records = std::max(2, args[i].toInt());
    }
    QTemporaryDir tmp(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_purge-XXXXXX")
                                     : base + QStringLiteral("/bench_purge-XXXXXX"));
    const QString templ = tmp.filePath(QStringLiteral("template.db"));
    const QString work = tmp.filePath(QStringLiteral("Tavelin.db"));
    const QString files = tmp.filePath(QStringLiteral("files"));

    QElapsedTimer t;
    t.start();
    QString error;
    if (!buildDatabase(templ, files, records, &error)) {
        out << "Building the database failed: " << error << Qt::endl;
        return 1;
    }
    out << "Built " << records << " index records (" << records / 2 << " before " << kCutoff.toString(Qt::ISODate)
        << ") in " << t.elapsed() << " ms; each figure is a fresh process on a fresh copy." << Qt::endl;

    for (const bool withFiles : {false, true}) {
        out << Qt::endl
            << (withFiles ? "Purge with files (" : "Purge without files (") << records / 2 << " records"
            << (withFiles ? QStringLiteral(", %1 files of 1 byte").arg(records / 2) : QString()) << "), " << runs
            << " runs each:" << Qt::endl;
        QList<double> program, raw;
        Figure first, firstRaw;
        long peak = 0, peakRaw = 0;
        for (int run = 0; run < runs; ++run) {
            if (!prepare(templ, work, files, records, withFiles)) {
                out << "  preparing the copy failed" << Qt::endl;
                return 1;
            }
            const Figure f = runProgram(app.applicationFilePath(), work, withFiles);
            if (f.ms < 0)
                return 1;
            if (run == 0) {
                first = f;
                out << "  the window says: " << f.label << Qt::endl;
            } else {
                program << f.ms;
            }
            peak = std::max(peak, f.peakKb);

            if (!prepare(templ, work, files, records, withFiles)) {
                out << "  preparing the copy failed" << Qt::endl;
                return 1;
            }
            const Figure r = runRaw(work, withFiles);
            if (run == 0)
                firstRaw = r;
            else
                raw << r.ms;
            peakRaw = std::max(peakRaw, r.peakKb);
        }
        out << "  program (click on Proceed to the result text): first " << fmt(first.ms) << ", median of the rest "
            << fmt(median(program)) << ", peak " << peak / 1024 << " MiB" << Qt::endl;
        out << "  raw (sqlite3" << (withFiles ? " and rm" : "") << ", whole process): first " << fmt(firstRaw.ms)
            << ", median of the rest " << fmt(median(raw)) << ", peak " << peakRaw / 1024 << " MiB" << Qt::endl;
    }
    QDir(files).removeRecursively();
    return 0;
}
