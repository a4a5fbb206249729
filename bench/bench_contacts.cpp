// Benchmark of the internet references and important contacts: their record
// lists (Edit, from the click to the filled and painted list) and their
// printed lists (Print List, from the click to the laid-out report in its
// preview), on a SQLite database of N records in each table.
//
//   bench_contacts [N] [--runs R] [--steady S]
//
// Every figure comes from fresh processes: each of R child processes opens
// the window once, times the first use, then S further uses (steady use).
// The figures are the medians over the children. Beside each, the same
// statement runs through the sqlite3 program with the program's connection
// settings (busy time-out, WAL, memory map, cache), also R fresh processes of
// 1 + S runs each. The sqlite3 program lacks the casefold() function the
// program registers on its connections; lower() stands in its place there.
#include "BenchCommon.h"
#include "contacts/RptContactList.h"
#include "contacts/RptInternetRef.h"
#include "contacts/frmImpContacts.h"
#include "contacts/frmReferences.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "data/Schema.h"
#include "data/TavelinDE.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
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
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>

namespace {

using Bench::Lcg;
using Bench::median;
using Bench::statusKb;

// Builds a SQLite database of N references and N contacts from a fixed seed, then, case by case,
// starts copies of this program with --child to time a list or a printed report, and after each
// child runs the same statement through the sqlite3 program. A child prints one line of figures
// that main parses with a matching pattern, so the two formats must change together. Children and
// sqlite3 runs take turns, and each case's figures are medians over the children.
QTextStream out(stdout);

// The rng.below() calls draw from exactly 10 first names, 12 last names and 10 words, so these
// counts must stay in step with those calls. The non-ASCII names are stored as UTF-8 and read back
// with fromUtf8.
const char *const kFirst[] = {"Anna", "Ravi", "Jürgen", "Maria", "Chen", "Olu", "Sofia", "Pierre", "Ayşe", "Tom"};
const char *const kLast[] = {"Müller", "Shankar", "O`Hara", "Rossi", "Wang", "Adeyemi", "García", "Dubois", "Yılmaz",
                             "Smith", "Kowalski", "Nakamura"};
const char *const kWords[] = {"tax", "council", "supplier", "bank", "insurance", "library", "court", "registry",
                              "archive", "software"};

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
    // The fixed seed makes every run build the same rows. The draws happen in insertion order, so
    // reordering the calls changes the data.
    Lcg rng(20241214);
    QSqlQuery q(db.database());
    // Binds the values by position in the order given and executes the prepared statement that q
    // holds at that moment. On failure it stores the driver's message in *error, and the caller
    // stops building.
    auto run = [&](const QVariantList &values) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = describeError(q.lastError());
            return false;
        }
        return true;
    };
    q.prepare(QStringLiteral("INSERT INTO \"References\" (RefID, RefName, Particulars, OnlineLink, UpdatedBy) "
                             "VALUES (?, ?, ?, ?, 1)"));
    for (int id = 1; id <= records; ++id) {
        const QString word = QString::fromUtf8(kWords[rng.below(10)]);
        // below(3) == 0 picks about one reference in three for the two-line particulars.
        const QString particulars = rng.below(3) == 0
            ? QStringLiteral("Forms and deadlines of the %1 office\nsecond line of notes").arg(word)
            : QStringLiteral("%1 portal").arg(word);
        // The name carries the id, so no two references share a RefName.
        if (!run({id, QStringLiteral("%1 reference %2").arg(word).arg(id), particulars,
                  QStringLiteral("https://%1.example.org/pages/%2/index.html").arg(word).arg(id)}))
            return false;
    }
    // Everything from the first insert to the commit runs in the one transaction begun above.
    q.prepare(QStringLiteral("INSERT INTO Contacts (ContactID, FullName, Add1, Add2, Add3, Phone, Cell, Fax, Email, "
                             "Remarks, UpdatedBy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int id = 1; id <= records; ++id) {
        const QString first = QString::fromUtf8(kFirst[rng.below(10)]);
        const QString last = QString::fromUtf8(kLast[rng.below(12)]);
        // About one contact in four gets two-line remarks; the rest get an empty string.
        const QString remarks = rng.below(4) == 0 ? QStringLiteral("Call before noon\nprefers e-mail") : QString("");
        if (!run({id, QStringLiteral("%1 %2 %3").arg(first, last).arg(id), QStringLiteral("%1 High Street").arg(id % 300),
                  QStringLiteral("Suite %1").arg(id % 40), QStringLiteral("Springfield"),
                  QStringLiteral("555 %1").arg(id % 10000, 4, 10, QLatin1Char('0')), QStringLiteral("0170 %1").arg(id),
                  QStringLiteral("555 9%1").arg(id % 1000, 3, 10, QLatin1Char('0')),
                  QStringLiteral("%1.%2@example.com").arg(first.toLower()).arg(id), remarks}))
            return false;
    }
    return db.commitTrans(error);
}

// The cases: a window's list, or its printed list.
struct Case
{
    const char *name;
    const char *label;
    // Sorting by lower(x), then x, then the id gives every row one fixed place, even when names
    // differ only in case.
    const char *rawSql; // the program's statement, lower() for casefold()
};
// A name ending in "-list" takes the window branch of runChild, and any other name takes the
// report branch. The prefix "refs" selects references, and any other prefix selects contacts.
const Case kCases[] = {
    {"refs-list", "Internet References: Edit, list filled and painted",
     "SELECT RefID, RefName, OnlineLink FROM \"References\" ORDER BY lower(RefName), RefName, RefID"},
    {"contacts-list", "Important Contacts: Edit, list filled and painted",
     "SELECT ContactID, FullName, Phone, Cell, Email FROM Contacts ORDER BY lower(FullName), FullName, ContactID"},
    {"refs-report", "Internet References: Print List, report laid out and shown",
     "SELECT * FROM \"References\" ORDER BY lower(RefName), RefName, RefID"},
    {"contacts-report", "Important Contacts: Print List, report laid out and shown",
     "SELECT * FROM Contacts ORDER BY lower(FullName), FullName, ContactID"},
};

// The second processEvents delivers what the first round and the posted events queued, so that
// work is finished before the caller reads the clock.
void waitEvents()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// One child process: the first use and `steady` further uses of one case.
int runChild(const QString &caseName, const QString &file, int steady)
{
    // These writes land in the child's own settings folder, which main set before calling.
    AppSettings::setValue(QStringLiteral("Database/Driver"), QStringLiteral("QSQLITE"));
    AppSettings::setValue(QStringLiteral("Database/File"), file);
    // The child runs as user 1 with the rights string "Modify", with no login step.
    gUserID = 1;
    gUserRights = QStringLiteral("Modify");
    // Messages are answered Ok so no dialog waits. They go to stderr, which main shows only when a
    // child's output does not match.
    Msg::setHandler([](const QString &text, Msg::Icon, Msg::Buttons) {
        QTextStream(stderr) << "message: " << text << Qt::endl;
        return Msg::Answer::Ok;
    });

    QList<double> times;
    int rows = 0, pages = 0;
    if (caseName.endsWith(QLatin1String("-list"))) {
        // The window is built and shown once per process. Each pass clicks cmd_0 outside the timed
        // span, then times cmd_1 plus the events it causes.
        std::unique_ptr<SearchListEditor> w;
        if (caseName.startsWith(QLatin1String("refs")))
            w = std::make_unique<frmReferences>();
        else
            w = std::make_unique<frmImpContacts>();
        w->resize(800, 600);
        w->show();
        waitEvents();
        auto *edit = w->findChild<QPushButton *>(QStringLiteral("cmd_1"));
        auto *reset = w->findChild<QPushButton *>(QStringLiteral("cmd_0"));
        // findChild without a name takes the first QTreeWidget it finds under the window.
        auto *list = w->findChild<QTreeWidget *>();
        for (int i = 0; i <= steady; ++i) {
            reset->click();
            waitEvents();
            QElapsedTimer t;
            t.start();
            edit->click();
            waitEvents();
            // repaint() paints the viewport at once, so the painting falls inside the measured
            // time.
            list->viewport()->repaint();
            times << double(t.nsecsElapsed()) / 1e6;
            // Only the last pass's row count is kept.
            rows = list->topLevelItemCount();
        }
    } else {
        const bool refs = caseName.startsWith(QLatin1String("refs"));
        for (int i = 0; i <= steady; ++i) {
            QElapsedTimer t;
            t.start();
            if (refs)
                ShowInternetRefList();
            else
                ShowContactList();
            // The clock stops once events are processed, so looking up the preview afterwards is
            // not counted.
            waitEvents();
            times << double(t.nsecsElapsed()) / 1e6;
            ReportPreview::Window *preview =
                ReportPreview::openWindow(refs ? QStringLiteral("RptInternetRef") : QStringLiteral("RptContactList"));
            // When no preview is found, pages and rows stay 0.
            if (preview) {
                pages = int(preview->report().pages.size());
                rows = refs ? TavelinDE::instance().rscmdInternetRefList.rowCount()
                            : TavelinDE::instance().rscmdContactList.rowCount();
            }
        }
    }
    // times holds steady + 1 values, and main keeps steady at least 1, so the median below never
    // sees an empty list.
    const double first = times.takeFirst();
    // main's pattern expects this exact order of fields.
    out << "first=" << first << " steady=" << median(times) << " rows=" << rows << " pages=" << pages
        << " peak=" << statusKb("VmHWM") << Qt::endl;
    return 0;
}

struct Figures
{
    // first and steady hold one value per process. wall is the whole child or sqlite3 process,
    // start-up included.
    QList<double> first, steady, wall;
    // Peaks are in KiB, with -1 when unknown.
    QList<long> peak;
    // These hold the figures of the last child only.
    int rows = 0, pages = 0;
};

// The statement through the sqlite3 program: one fresh process, 1 + steady runs.
bool runRaw(const QString &file, const char *sql, int steady, Figures *f)
{
    // .output /dev/null keeps result rows off stdout, leaving mostly the timer lines. A negative
    // cache_size counts KiB, so -65536 is 64 MiB, and the mmap size is 1 GiB.
    QString script = QStringLiteral(".timeout 100000\n.output /dev/null\n"
                                    "PRAGMA journal_mode=WAL;\nPRAGMA mmap_size=1073741824;\nPRAGMA cache_size=-65536;\n"
                                    ".timer on\n");
    for (int i = 0; i <= steady; ++i)
        script += QLatin1String(sql) + QStringLiteral(";\n");
    QProcess p;
    // Without /usr/bin/time no maxrss line appears, so the peak becomes -1 and prints as "?".
    const bool timeTool = QFile::exists(QStringLiteral("/usr/bin/time"));
    QElapsedTimer t;
    t.start();
    if (timeTool)
        p.start(QStringLiteral("/usr/bin/time"),
                {QStringLiteral("-f"), QStringLiteral("maxrss=%M"), QStringLiteral("sqlite3"), QStringLiteral("-batch"), file});
    else
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    if (!p.waitForStarted())
        return false;
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    f->wall << double(t.nsecsElapsed()) / 1e6;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QList<double> runs;
    auto it = QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).globalMatch(text);
    while (it.hasNext())
        runs << it.next().captured(1).toDouble() * 1000.0;
    // The pragmas report their times too; the statement's runs are the last ones.
    runs = runs.mid(std::max<qsizetype>(0, runs.size() - (steady + 1)));
    if (runs.isEmpty() || p.exitCode() != 0) {
        out << "  sqlite3 failed: " << QString::fromUtf8(p.readAllStandardError()) << Qt::endl;
        return false;
    }
    f->first << runs.takeFirst();
    // Each process adds one median of its later runs, matching what a child prints for the
    // program's side.
    f->steady << median(runs);
    const auto rss = QRegularExpression(QStringLiteral("maxrss=(\\d+)")).match(QString::fromUtf8(p.readAllStandardError()));
    f->peak << (rss.hasMatch() ? rss.captured(1).toLong() : -1);
    return true;
}

QString ms(double v)
{
    // One decimal below 10 ms, so 4.27 prints "4.3 ms" and 42.7 prints "43 ms". The -1 that
    // median() gives for no values prints "?".
    return v < 0 ? QStringLiteral("?") : QString::number(v, 'f', v < 10 ? 1 : 0) + QStringLiteral(" ms");
}

QString mib(const QList<long> &kb)
{
    // Negative entries mark unknown peaks and are dropped before the median. For example, 204800
    // KiB prints "200 MiB".
    QList<double> v;
    for (long k : kb)
        if (k >= 0)
            v << double(k);
    return v.isEmpty() ? QStringLiteral("?") : QString::number(median(v) / 1024.0, 'f', 0) + QStringLiteral(" MiB");
}

} // namespace

int main(int argc, char **argv)
{
    // Windows are created with no display under the offscreen platform. Children inherit the
    // variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set before the child branch, so children format numbers the same way.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QStringList args = app.arguments();

    // Arguments: case name, database file, and the number of further uses.
    if (args.size() >= 5 && args[1] == QLatin1String("--child")) {
        // Settings of the child go to a folder of its own.
        QTemporaryDir dir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        return runChild(args[2], args[3], args[4].toInt());
    }

    int records = 20000, runs = 5, steady = 5;
    // Any argument that is not an option sets N. A non-number gives toInt() 0, which max raises to
    // 1.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--steady") && i + 1 < args.size())
            steady = std::max(1, args[++i].toInt());
        else
            records = std::max(1, args[i].toInt());
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tavelin.db"));
    QElapsedTimer t;
    t.start();
    QString error;
    if (!buildDatabase(file, records, &error)) {
        out << "Building the database failed: " << error << Qt::endl;
        return 1;
    }
    out << "Built " << records << " references and " << records << " contacts in " << t.elapsed() << " ms ("
        << QFileInfo(file).size() / 1024 << " KiB)." << Qt::endl
        << "Each figure: median over " << runs << " fresh processes; first use, then the median of " << steady
        << " further uses in the same process." << Qt::endl
        << Qt::endl;

    for (const Case &c : kCases) {
        Figures program, raw;
        // Each round starts a child and then a sqlite3 process, so both sides meet the same cache
        // state.
        for (int r = 0; r < runs; ++r) {
            QProcess child;
            QElapsedTimer wall;
            wall.start();
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QLatin1String(c.name), file, QString::number(steady)});
            child.waitForFinished(-1);
            program.wall << double(wall.nsecsElapsed()) / 1e6;
            const QString text = QString::fromUtf8(child.readAllStandardOutput());
            // The exponent characters allow for doubles that the child writes in scientific form.
            const auto m = QRegularExpression(
                               QStringLiteral("first=([0-9.e+-]+) steady=([0-9.e+-]+) rows=(\\d+) pages=(\\d+) peak=(-?\\d+)"))
                               .match(text);
            if (!m.hasMatch()) {
                out << "  " << c.name << ": the child failed: " << text << child.readAllStandardError() << Qt::endl;
                return 1;
            }
            program.first << m.captured(1).toDouble();
            program.steady << m.captured(2).toDouble();
            // Each child overwrites rows and pages, so the last child's figures are printed.
            program.rows = m.captured(3).toInt();
            program.pages = m.captured(4).toInt();
            program.peak << m.captured(5).toLong();
            if (!runRaw(file, c.rawSql, steady, &raw))
                return 1;
        }
        // Pages are shown only when nonzero, which leaves the list cases with their row count
        // alone.
        out << c.label << " (" << program.rows << " rows" << (program.pages ? QStringLiteral(", %1 pages").arg(program.pages) : QString())
            << "):" << Qt::endl
            << "  program: first " << ms(median(program.first)) << ", steady " << ms(median(program.steady))
            << ", process peak " << mib(program.peak) << Qt::endl
            << "  sqlite3: first " << ms(median(raw.first)) << ", steady " << ms(median(raw.steady))
            << " (statement, rows to /dev/null), whole process " << ms(median(raw.wall)) << ", peak " << mib(raw.peak)
            << Qt::endl;
    }
    return 0;
}
