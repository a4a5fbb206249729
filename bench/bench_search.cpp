// Benchmark of the search window on a large index.
//
// Builds a SQLite database of N index records (default 200,000) with the
// program's schema, then times three searches from the click on "Search" to
// the filled and painted list, with the peak memory of each, and runs the same
// statements through the sqlite3 command-line program on the same file.
//
//   bench_search [N] [--keep <file>]
//
// The sqlite3 program lacks the casefold() function the program registers on
// its connections, so its statements use lower() in its place.
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Schema.h"
#include "index/SearchResultModel.h"
#include "index/frmSearchDocument.h"
#include "platform/ClickComboBox.h"
#include "platform/MessageBox.h"
#include "platform/NullableDatePicker.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream out(stdout);

// A small deterministic generator, so every run builds the same data.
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

const char *const kWords[] = {"lease", "invoice", "contract", "ledger", "minutes", "tax", "insurance", "order",
                              "receipt", "letter", "report", "statement", "permit", "survey", "claim",
                              "estimate", "agreement", "notice", "policy", "budget"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    const QRegularExpression re(QStringLiteral("^%1:\\s*(\\d+)").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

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
    Lcg rng;
    QSqlQuery q(db.database());
    auto run = [&](const QVariantList &values) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = describeError(q.lastError());
            return false;
        }
        return true;
    };
    const int types = 20, cats = 30, subsPerCat = 4, childsPerSub = 3, files = 300;
    q.prepare(QStringLiteral("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)"));
    for (int i = 1; i <= types; ++i)
        if (!run({i, QStringLiteral("Type %1").arg(i, 2, 10, QLatin1Char('0'))}))
            return false;
    q.prepare(QStringLiteral("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 1)"));
    for (int i = 1; i <= cats; ++i)
        if (!run({i, QStringLiteral("Category %1").arg(i, 2, 10, QLatin1Char('0'))}))
            return false;
    q.prepare(QStringLiteral("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, 1)"));
    for (int i = 1; i <= cats * subsPerCat; ++i)
        if (!run({i, (i - 1) / subsPerCat + 1, QStringLiteral("Sub %1").arg(i, 3, 10, QLatin1Char('0'))}))
            return false;
    q.prepare(QStringLiteral("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                             "VALUES (?, ?, ?, ?, 1)"));
    for (int i = 1; i <= cats * subsPerCat * childsPerSub; ++i) {
        const int sub = (i - 1) / childsPerSub + 1;
        if (!run({i, (sub - 1) / subsPerCat + 1, sub, QStringLiteral("Child %1").arg(i, 3, 10, QLatin1Char('0'))}))
            return false;
    }
    q.prepare(QStringLiteral("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, ?, 1)"));
    for (int i = 1; i <= files; ++i)
        if (!run({i, QStringLiteral("F-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Shelf %1").arg(i % 12)}))
            return false;

    q.prepare(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                             "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    const QDate first(2000, 1, 1);
    for (int id = 1; id <= records; ++id) {
        const QDate doc = first.addDays(rng.below(9000));
        const QDate follow = doc.addDays(rng.below(120));
        const int child = rng.below(cats * subsPerCat * childsPerSub) + 1;
        const int sub = (child - 1) / childsPerSub + 1;
        const int cat = (sub - 1) / subsPerCat + 1;
        const QString title1 = QStringLiteral("%1 %2 no. %3")
                                   .arg(QLatin1String(kWords[rng.below(kWordCount)]),
                                        QLatin1String(kWords[rng.below(kWordCount)]))
                                   .arg(id);
        const QString title2 = QStringLiteral("Ref %1/%2").arg(rng.below(10000)).arg(doc.year());
        const QString path = QStringLiteral("/srv/documents/%1/doc-%2.%3")
                                 .arg(doc.year())
                                 .arg(id)
                                 .arg(QLatin1String(id % 3 == 0 ? "pdf" : id % 3 == 1 ? "docx" : "jpg"));
        const QString bookmark = rng.below(4) == 0 ? QStringLiteral("page %1").arg(rng.below(40) + 1) : QStringLiteral("");
        const QString remarks = rng.below(3) == 0 ? QStringLiteral("checked by %1").arg(QLatin1String(kWords[rng.below(kWordCount)]))
                                                  : QStringLiteral("");
        if (!run({id, doc, follow, rng.below(types) + 1, cat, sub, child, title1, title2, path,
                  rng.below(files) + 1, bookmark, remarks}))
            return false;
    }
    return db.commitTrans(error);
}

// One search as a user sets it up.
struct Scenario
{
    QString name;
    std::function<void(frmSearchDocument &)> setUp;
};

struct RawResult
{
    double wallMs = -1;
    double queryMs = -1;
    long peakKb = -1;
};

// The program's statement, run by the sqlite3 program with the same values.
RawResult runRaw(const QString &file, const SearchQuery &query)
{
    QString sql = query.sql;
    sql.replace(QStringLiteral("casefold("), QStringLiteral("lower("));
    QString script = QStringLiteral(".timer on\n.output /dev/null\n");
    int n = 0;
    QString numbered;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            numbered += QStringLiteral("?%1").arg(++n);
        else
            numbered += c;
    }
    for (int i = 0; i < query.params.size(); ++i) {
        const QVariant &v = query.params[i];
        QString literal;
        if (v.typeId() == QMetaType::Int)
            literal = QString::number(v.toInt());
        else if (v.typeId() == QMetaType::QDate)
            literal = QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
        else
            literal = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        script += QStringLiteral(".parameter set ?%1 %2\n").arg(i + 1).arg(literal);
    }
    script += numbered + QStringLiteral(";\n");

    RawResult r;
    QProcess p;
    const bool timeTool = QFile::exists(QStringLiteral("/usr/bin/time"));
    QElapsedTimer t;
    t.start();
    if (timeTool)
        p.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-f"), QStringLiteral("maxrss=%M"),
                                                  QStringLiteral("sqlite3"), QStringLiteral("-batch"), file});
    else
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    r.wallMs = double(t.nsecsElapsed()) / 1e6;
    const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(p.readAllStandardError());
    const auto timer = QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).match(stdoutText);
    if (timer.hasMatch())
        r.queryMs = timer.captured(1).toDouble() * 1000.0;
    const auto rss = QRegularExpression(QStringLiteral("maxrss=(\\d+)")).match(stderrText);
    if (rss.hasMatch())
        r.peakKb = rss.captured(1).toLong();
    if (p.exitCode() != 0)
        out << "  sqlite3 failed: " << stderrText << Qt::endl;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));

    int records = 200000;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--keep") && i + 1 < args.size())
            keep = args[++i];
        else
            records = std::max(1, args[i].toInt());
    }

    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    Msg::setHandler([](const QString &text, Msg::Icon, Msg::Buttons) {
        out << "  message: " << text << Qt::endl;
        return Msg::Answer::Ok;
    });
    const QString file = keep.isEmpty() ? dir.filePath(QStringLiteral("Tavelin.db")) : keep;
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
        out << "Built " << records << " index records in " << t.elapsed() << " ms (" << file << ", "
            << QFileInfo(file).size() / 1024 << " KiB)" << Qt::endl;
    }

    frmSearchDocument w;
    w.resize(1200, 800);
    w.show();
    QApplication::processEvents();
    auto *search = w.findChild<QPushButton *>(QStringLiteral("cmdSearch"));
    auto *reset = w.findChild<QPushButton *>(QStringLiteral("cmd_0"));

    const QList<Scenario> scenarios = {
        {QStringLiteral("(a) no criteria"), [](frmSearchDocument &) {}},
        {QStringLiteral("(b) title fragment \"ledger\""),
         [](frmSearchDocument &f) { f.findChild<QLineEdit *>(QStringLiteral("txtTitle1"))->setText(QStringLiteral("ledger")); }},
        {QStringLiteral("(c) type + document dates 2005-2009"),
         [](frmSearchDocument &f) {
             auto *type = f.findChild<ClickComboBox *>(QStringLiteral("cboDocType"));
             type->setListIndex(type->findText(QStringLiteral("Type 03")));
             auto *from = f.findChild<NullableDatePicker *>(QStringLiteral("dtpDocFrom"));
             auto *to = f.findChild<NullableDatePicker *>(QStringLiteral("dtpDocTo"));
             from->setValue(QDate(2005, 1, 1));
             to->setValue(QDate(2009, 12, 31));
         }},
    };

    constexpr int runs = 3;
    out << Qt::endl << "Search window, from the click to the filled and painted list (" << runs
        << " runs; peak memory is the process's peak resident size during the run):" << Qt::endl;
    QList<SearchQuery> queries;
    QList<double> best;
    for (const Scenario &s : scenarios) {
        QList<double> times;
        long peak = 0, before = 0;
        int rows = 0;
        for (int run = 0; run < runs; ++run) {
            reset->click();
            QApplication::processEvents();
            s.setUp(w);
            before = statusKb("VmRSS");
            resetPeak();
            QElapsedTimer click;
            click.start();
            search->click();
            QApplication::processEvents();
            times << double(click.nsecsElapsed()) / 1e6;
            peak = std::max(peak, statusKb("VmHWM"));
            rows = w.resultModel()->rowCount();
        }
        queries << w.BuildQuery();
        std::sort(times.begin(), times.end());
        best << times.first();
        out << "  " << s.name << ": " << rows << " rows, best " << QString::number(times.first(), 'f', 0)
            << " ms, median " << QString::number(times[runs / 2], 'f', 0) << " ms, peak " << peak / 1024
            << " MiB (resident before the click " << before / 1024 << " MiB)" << Qt::endl;
    }

    out << Qt::endl << "The same statements through the sqlite3 program (lower() in place of casefold(); rows to /dev/null):"
        << Qt::endl;
    for (int i = 0; i < scenarios.size(); ++i) {
        QList<RawResult> results;
        for (int run = 0; run < runs; ++run)
            results << runRaw(file, queries[i]);
        std::sort(results.begin(), results.end(),
                  [](const RawResult &a, const RawResult &b) { return a.wallMs < b.wallMs; });
        const RawResult &r = results.first();
        out << "  " << scenarios[i].name << ": query " << QString::number(r.queryMs, 'f', 0) << " ms, whole program "
            << QString::number(r.wallMs, 'f', 0) << " ms, peak " << (r.peakKb < 0 ? QStringLiteral("?") : QString::number(r.peakKb / 1024))
            << " MiB; search window / (2 x raw + 100 ms) = "
            << QString::number(best[i] / (2 * r.wallMs + 100), 'f', 2) << Qt::endl;
    }
    return 0;
}
