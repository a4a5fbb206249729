// Benchmark of the large lists, searches and reports.
//
//   bench_search [--records 200000,1000000] [--data DIR] [--clicks K] [--rounds R]
//                [--rebuild] [--only NAME,...] [--pg "host=H port=P dbname=D user=U"]
//
// For each size it builds (or reuses, in DIR) a SQLite database of that many
// index records, then runs every scenario R times in a fresh process of its
// own: the first click after the window opened, then K-1 steady clicks
// (median), and the peak resident memory of that process. Each program run
// is followed by its raw counterparts, each in a fresh process: the same
// statement through the sqlite3 tool with the program's own connection
// settings (page cache, memory mapping), and the floor, a reader that steps
// the statement through the SQLite C API on a connection opened as the
// program opens it (its casefold() included) and reads every column without
// printing. The figures printed are the medians of the R runs, each beside
// its raw medians, with the goal and pass or fail.
//
// With --pg the same runs at the first size go against a PostgreSQL database
// (the password comes from PGPASSWORD), the raw figures through psql.
//
// Internally the program starts itself for one run:
//   bench_search --worker NAME --db FILE|--pg CONNINFO --clicks K
//   bench_search --floor read|copy --db FILE --sql SQL --params JSON --clicks K
// each of which prints one line "RESULT <json>".
#include "BenchCommon.h"
#include "data/Connection.h"
#include "data/DbSettings.h"
#include "data/Rights.h"
#include "data/Schema.h"
#include "data/TavelinDE.h"
#include "index/IndexListModel.h"
#include "index/SearchResultModel.h"
#include "index/frmIndexDocument.h"
#include "index/frmSearchDocument.h"
#include "lists/frmFile.h"
#include "platform/ClickComboBox.h"
#include "platform/MessageBox.h"
#include "platform/NullableDatePicker.h"
#include "platform/ReportPreview.h"
#include "platform/Settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

using Bench::Lcg;
using Bench::median;
using Bench::statusKb;

// Shared by every process this program runs as: the driver prints its report here, and the worker
// and floor processes print their single RESULT line here, which runSelf reads back from the
// child's standard output.
QTextStream out(stdout);

// ---------------------------------------------------------------------------
// Data

const char *const kWords[] = {"lease", "invoice", "contract", "ledger", "minutes", "tax", "insurance", "order",
                              "receipt", "letter", "report", "statement", "permit", "survey", "claim",
                              "estimate", "agreement", "notice", "policy", "budget"};
// The number of entries in kWords (20), the bound handed to rng.below whenever a word is drawn for
// a title or a remark.
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// The paper-file register grows with the index: one file per 100 records.
int fileCount(int records) { return std::max(300, records / 100); }

// Fills the lookup tables and then Tavelin in one transaction through a single QSqlQuery, which is
// prepared again for each table; run binds its values in order to the '?' placeholders of whatever
// statement was prepared last, so each values list must match that statement's placeholder count
// and order.
bool fillDatabase(DbConnection &db, int records, QString *error)
{
    // All the inserts below share this one transaction, which the commit at the end closes.
    if (!db.beginTrans(error))
        return false;
    // One generator serves every draw below in the order the code makes them, so moving or adding
    // a draw changes every value drawn after it.
    Lcg rng;
    QSqlQuery q(db.database());
    // On a failed exec it stores the driver's error text through describeError and returns false,
    // and the caller returns at once.
    auto run = [&](const QVariantList &values) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = describeError(q.lastError());
            return false;
        }
        return true;
    };
    // Sizes of the lookup tables: 20 types, 30 categories, 120 sub-categories (30 x 4) and 360
    // child categories (120 x 3); files is fileCount's figure, 2,000 at 200,000 records, 10,000 at
    // 1,000,000, never below 300.
    const int types = 20, cats = 30, subsPerCat = 4, childsPerSub = 3, files = fileCount(records);
    q.prepare(QStringLiteral("INSERT INTO DocumentType (TypeID, DocType, UpdatedBy) VALUES (?, ?, 1)"));
    // The names are zero-padded to two digits ("Type 03"), which is the exact text setUpTypeDates
    // looks up in the type combo box.
    for (int i = 1; i <= types; ++i)
        if (!run({i, QStringLiteral("Type %1").arg(i, 2, 10, QLatin1Char('0'))}))
            return false;
    // Categories get ids 1 to 30 and names "Category 01" to "Category 30".
    q.prepare(QStringLiteral("INSERT INTO DocumentCategory (CatID, DocCategory, UpdatedBy) VALUES (?, ?, 1)"));
    for (int i = 1; i <= cats; ++i)
        if (!run({i, QStringLiteral("Category %1").arg(i, 2, 10, QLatin1Char('0'))}))
            return false;
    q.prepare(QStringLiteral("INSERT INTO DocumentSubCategory (SubCatID, CatID, SubCategory, UpdatedBy) VALUES (?, ?, ?, 1)"));
    // Sub-category i belongs to category (i - 1) / 4 + 1: subs 1 to 4 go to category 1, sub 5 to
    // category 2, sub 120 to category 30.
    for (int i = 1; i <= cats * subsPerCat; ++i)
        if (!run({i, (i - 1) / subsPerCat + 1, QStringLiteral("Sub %1").arg(i, 3, 10, QLatin1Char('0'))}))
            return false;
    q.prepare(QStringLiteral("INSERT INTO DocumentChildCategory (ChildCatID, CatID, SubCatID, ChildCategory, UpdatedBy) "
                             "VALUES (?, ?, ?, ?, 1)"));
    for (int i = 1; i <= cats * subsPerCat * childsPerSub; ++i) {
        // Child i hangs under sub (i - 1) / 3 + 1 and that sub's category: child 7 gives sub 3 and
        // category 1, child 13 gives sub 5 and category 2.
        const int sub = (i - 1) / childsPerSub + 1;
        if (!run({i, (sub - 1) / subsPerCat + 1, sub, QStringLiteral("Child %1").arg(i, 3, 10, QLatin1Char('0'))}))
            return false;
    }
    // File numbers are five-digit and zero-padded, "F-00001" upwards; the shelf and box text
    // varies with i % 12 and i % 97.
    q.prepare(QStringLiteral("INSERT INTO \"File\" (FileID, FileNumber, Particulars, UpdatedBy) VALUES (?, ?, ?, 1)"));
    for (int i = 1; i <= files; ++i)
        if (!run({i, QStringLiteral("F-%1").arg(i, 5, 10, QLatin1Char('0')),
                  QStringLiteral("Shelf %1, box %2").arg(i % 12).arg(i % 97)}))
            return false;

    // Thirteen bound values per record; UpdatedBy is fixed at 1 in the statement itself.
    q.prepare(QStringLiteral("INSERT INTO Tavelin (IndexID, DocDate, FollowupDate, TypeID, CatID, SubCatID, ChildCatID, "
                             "Title1, Title2, FilePath, FileID, Bookmark, Remarks, UpdatedBy) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"));
    // Document dates count from 2000-01-01.
    const QDate first(2000, 1, 1);
    // One exec per record, all inside the one transaction opened above.
    for (int id = 1; id <= records; ++id) {
        // The document date lies rng.below(9000) days after 2000-01-01, and the follow-up date
        // rng.below(120) days after the document date.
        const QDate doc = first.addDays(rng.below(9000));
        const QDate follow = doc.addDays(rng.below(120));
        // Only the child category is drawn; sub and category come from it with the same formulas
        // as the lookup rows above, so every record's category chain matches rows that exist.
        const int child = rng.below(cats * subsPerCat * childsPerSub) + 1;
        const int sub = (child - 1) / childsPerSub + 1;
        const int cat = (sub - 1) / subsPerCat + 1;
        // Two drawn words and the id, e.g. "ledger tax no. 42"; "ledger" is one of kWords, which
        // is what the search-title scenario searches for.
        const QString title1 = QStringLiteral("%1 %2 no. %3")
                                   .arg(QLatin1String(kWords[rng.below(kWordCount)]),
                                        QLatin1String(kWords[rng.below(kWordCount)]))
                                   .arg(id);
        // A drawn reference number and the document's year, e.g. "Ref 517/2006".
        const QString title2 = QStringLiteral("Ref %1/%2").arg(rng.below(10000)).arg(doc.year());
        // The extension cycles with the id: id 3 gets pdf, id 4 docx, id 5 jpg.
        const QString path = QStringLiteral("/srv/documents/%1/doc-%2.%3")
                                 .arg(doc.year())
                                 .arg(id)
                                 .arg(QLatin1String(id % 3 == 0 ? "pdf" : id % 3 == 1 ? "docx" : "jpg"));
        // A bookmark "page n" when rng.below(4) gives 0, otherwise an empty text; the remark below
        // follows the same pattern with rng.below(3).
        const QString bookmark = rng.below(4) == 0 ? QStringLiteral("page %1").arg(rng.below(40) + 1) : QStringLiteral("");
        const QString remarks = rng.below(3) == 0 ? QStringLiteral("checked by %1").arg(QLatin1String(kWords[rng.below(kWordCount)]))
                                                  : QStringLiteral("");
        // FileID is drawn from 1 to files, so it names one of the File rows inserted above.
        if (!run({id, doc, follow, rng.below(types) + 1, cat, sub, child, title1, title2, path,
                  rng.below(files) + 1, bookmark, remarks}))
            return false;
    }
    // The build succeeds only if this commit does.
    return db.commitTrans(error);
}

// ---------------------------------------------------------------------------
// Connections

struct PgTarget
{
    // Used when the conninfo gives no host.
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString name, user;
    // True when a non-empty conninfo was passed; settingsFor picks PostgreSQL over the SQLite file
    // by this flag alone.
    bool given = false;

    // Splits on spaces into key=value pairs, so no value can contain a space; section(..., 1)
    // keeps everything after the first '=', so a value may itself contain '='. Unknown keys are
    // dropped, and a port that is not a number becomes 0 through toInt.
    static PgTarget parse(const QString &conninfo)
    {
        PgTarget t;
        t.given = !conninfo.isEmpty();
        for (const QString &pair : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            if (key == QLatin1String("host"))
                t.host = value;
            else if (key == QLatin1String("port"))
                t.port = value.toInt();
            else if (key == QLatin1String("dbname"))
                t.name = value;
            else if (key == QLatin1String("user"))
                t.user = value;
        }
        return t;
    }
    // Rebuilt from the four parsed fields only; this is the text passed to worker processes and to
    // psql.
    QString conninfo() const
    {
        return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(host).arg(port).arg(name, user);
    }
};

// With a PostgreSQL target the file argument is ignored and the password is read from PGPASSWORD;
// otherwise only the driver and the file are set.
DbSettings settingsFor(const QString &file, const PgTarget &pg)
{
    DbSettings s;
    if (pg.given) {
        s.driver = QStringLiteral("QPSQL");
        s.host = pg.host;
        s.port = pg.port;
        s.name = pg.name;
        s.user = pg.user;
        s.password = qEnvironmentVariable("PGPASSWORD");
    } else {
        s.driver = QStringLiteral("QSQLITE");
        s.file = file;
    }
    return s;
}

void storeSettings(const DbSettings &s)
{
    AppSettings::setValue(QStringLiteral("Database/Driver"), s.driver);
    AppSettings::setValue(QStringLiteral("Database/File"), s.file);
    AppSettings::setValue(QStringLiteral("Database/Host"), s.host);
    AppSettings::setValue(QStringLiteral("Database/Port"), s.port);
    AppSettings::setValue(QStringLiteral("Database/Name"), s.name);
    AppSettings::setValue(QStringLiteral("Database/User"), s.user);
    AppSettings::setValue(QStringLiteral("Database/Password"), s.password);
}

// Makes sure the database holds `records` index records; builds it when not.
bool ensureDatabase(const DbSettings &s, int records, bool rebuild, QString *error)
{
    // --rebuild deletes only a SQLite file; a PostgreSQL database is filled anew only when its
    // record count is wrong.
    if (!s.isPostgres() && rebuild)
        QFile::remove(s.file);
    // A missing SQLite file is created, together with its folder, before it is opened.
    if (!s.isPostgres() && !QFile::exists(s.file)) {
        QDir().mkpath(QFileInfo(s.file).absolutePath());
        if (!Schema::createSqliteFile(s.file, error))
            return false;
    }
    DbConnection db;
    if (!db.open(s, error))
        return false;
    // Receives whether the schema's tables already exist.
    bool has = false;
    if (!Schema::hasTables(db, &has, error))
        return false;
    if (has) {
        QSqlQuery q(db.database());
        // A database is reused only when Tavelin holds exactly `records` rows: a file of 200,000
        // serves size 200,000, while one of 199,999 does not.
        if (q.exec(QStringLiteral("SELECT count(*) FROM Tavelin")) && q.next() && q.value(0).toInt() == records) {
            out << "Using the database of " << records << " records" << (s.isPostgres() ? " on PostgreSQL" : "")
                << Qt::endl;
            return true;
        }
        // A mismatched SQLite file is never overwritten; the user must remove it or pass
        // --rebuild.
        if (!s.isPostgres()) {
            *error = QStringLiteral("%1 holds other data; remove it or pass --rebuild").arg(s.file);
            return false;
        }
        // The benchmark's own PostgreSQL database is emptied and filled anew.
        for (const char *table : {"PrintSearchResult", "Tavelin", "\"File\"", "DocumentChildCategory",
                                  "DocumentSubCategory", "DocumentCategory", "DocumentType"})
            if (!db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table), {}, error))
                return false;
    } else if (!Schema::create(db, error)) {
        return false;
    }
    QElapsedTimer t;
    t.start();
    out << "Building " << records << " index records" << (s.isPostgres() ? " on PostgreSQL" : "") << "..."
        << Qt::endl;
    // The tables are empty at this point, either newly created or emptied above for PostgreSQL.
    if (!fillDatabase(db, records, error))
        return false;
    // Gathers planner statistics on the new rows before any timed statement; its result is not
    // checked.
    db.execute(QStringLiteral("ANALYZE"), {}, error);
    // Whole seconds, since elapsed() is in milliseconds and is divided by 1000 as an integer.
    out << "  built in " << t.elapsed() / 1000 << " s" << Qt::endl;
    return true;
}

// ---------------------------------------------------------------------------
// Worker: one scenario in this process

QJsonArray paramsJson(const QVariantList &params)
{
    // Each parameter becomes an object with one key, "int", "date" (ISO text) or "text"; any other
    // type goes as its string. paramsFromJson and sqlLiteral read these keys back.
    QJsonArray a;
    for (const QVariant &v : params) {
        QJsonObject o;
        if (v.typeId() == QMetaType::Int) {
            o[QStringLiteral("int")] = v.toInt();
        } else if (v.typeId() == QMetaType::QDate) {
            o[QStringLiteral("date")] = v.toDate().toString(Qt::ISODate);
        } else {
            o[QStringLiteral("text")] = v.toString();
        }
        a << o;
    }
    return a;
}

void setUpTitle(frmSearchDocument &f)
{
    // Title 1 is searched for "ledger", a word fillDatabase puts into titles.
    f.findChild<QLineEdit *>(QStringLiteral("txtTitle1"))->setText(QStringLiteral("ledger"));
}

void setUpTypeDates(frmSearchDocument &f)
{
    // findText finds "Type 03" because fillDatabase names types with two zero-padded digits.
    auto *type = f.findChild<ClickComboBox *>(QStringLiteral("cboDocType"));
    type->setListIndex(type->findText(QStringLiteral("Type 03")));
    f.findChild<NullableDatePicker *>(QStringLiteral("dtpDocFrom"))->setValue(QDate(2005, 1, 1));
    f.findChild<NullableDatePicker *>(QStringLiteral("dtpDocTo"))->setValue(QDate(2009, 12, 31));
}

// Lets the window handle what the click left pending and paints it.
void paint(QWidget *w)
{
    // Handles the events the click left pending, then repaints at once; w may be null, in which
    // case only the events are handled.
    QApplication::processEvents();
    if (w)
        w->repaint();
}

// Runs one scenario in this process and prints one RESULT line: the click times (the first is the
// first click after the window opened), the row count, its own peak resident size, and for lists
// the statement and parameters that the raw and floor runs repeat. An unknown scenario returns 2.
int runWorker(const QString &scenario, const DbSettings &settings, int clicks)
{
    storeSettings(settings);
    gUserID = 1;
    gUserRights = QStringLiteral("Modify");

    QJsonObject result;
    QList<double> times;
    int rows = -1;
    // Each timing covers the click and everything the passed function does after it, painting
    // included.
    auto timed = [&](const std::function<void()> &click) {
        QElapsedTimer t;
        t.start();
        click();
        times << double(t.nsecsElapsed()) / 1e6;
    };

    // All four search scenarios share one window and differ only in the criteria set up and in
    // what is clicked.
    if (scenario.startsWith(QLatin1String("search"))) {
        frmSearchDocument w;
        w.resize(1200, 800);
        w.show();
        paint(&w);
        auto *search = w.findChild<QPushButton *>(QStringLiteral("cmdSearch"));
        auto *reset = w.findChild<QPushButton *>(QStringLiteral("cmd_0"));
        auto *print = w.findChild<QPushButton *>(QStringLiteral("cmd_2"));
        auto *list = w.findChild<QAbstractItemView *>(QStringLiteral("lstList"));
        // A no-op for search-all, so its search runs without criteria.
        std::function<void(frmSearchDocument &)> setUp = [](frmSearchDocument &) {};
        if (scenario == QLatin1String("search-title"))
            setUp = setUpTitle;
        else if (scenario == QLatin1String("search-type-dates"))
            setUp = setUpTypeDates;
        // One untimed search first, so the print has a result to copy; each timed click then
        // prints and paints the preview window.
        if (scenario == QLatin1String("search-report")) {
            search->click();
            paint(&w);
            for (int i = 0; i < clicks; ++i)
                timed([&] {
                    print->click();
                    paint(ReportPreview::openWindow(QStringLiteral("rptSearchReport")));
                });
            // main counts this as a pass only when it equals the number of prints, one table read
            // per print.
            result[QStringLiteral("reads")] = TavelinDE::instance().rscmdSearchResult.reads();
            // The rows copied are those of the search without criteria.
            const SearchQuery q = w.BuildQuery();
            result[QStringLiteral("sql")] = q.sql;
            result[QStringLiteral("params")] = paramsJson(q.params);
        } else {
            // Resetting the form and setting the criteria are left out of the timing; only the
            // search click and the painting of the list are timed.
            for (int i = 0; i < clicks; ++i) {
                reset->click();
                setUp(w);
                paint(&w);
                timed([&] {
                    search->click();
                    paint(list->viewport());
                });
            }
            // Taken after the last click, so it holds that search's criteria; main hands it to the
            // raw and floor runs.
            const SearchQuery q = w.BuildQuery();
            result[QStringLiteral("sql")] = q.sql;
            result[QStringLiteral("params")] = paramsJson(q.params);
        }
        // The number of result rows, which report compares with the raw and floor row counts.
        rows = w.resultModel()->rowCount();
    } else if (scenario == QLatin1String("index-list")) {
        frmIndexDocument w;
        w.resize(1200, 800);
        w.show();
        paint(&w);
        // Each timed click on this button is followed by painting the record list.
        auto *edit = w.findChild<QPushButton *>(QStringLiteral("cmd_1"));
        auto *list = w.findChild<QAbstractItemView *>(QStringLiteral("lstDocs"));
        for (int i = 0; i < clicks; ++i)
            timed([&] {
                edit->click();
                paint(list->viewport());
            });
        rows = list->model()->rowCount();
        // The list statement takes no parameters, hence the empty array.
        result[QStringLiteral("sql")] = IndexListModel::query();
        result[QStringLiteral("params")] = QJsonArray();
    } else if (scenario == QLatin1String("file-list")) {
        frmFile w;
        w.resize(900, 700);
        w.show();
        paint(&w);
        // Each timed click prints the file list and paints its preview window.
        auto *print = w.findChild<QPushButton *>(QStringLiteral("cmd_4"));
        for (int i = 0; i < clicks; ++i)
            timed([&] {
                print->click();
                paint(ReportPreview::openWindow(QStringLiteral("RptFileList")));
            });
        // Rows and reads are read from the data environment's file-list recordset after the last
        // print.
        rows = TavelinDE::instance().rscmdFileList.rowCount();
        result[QStringLiteral("reads")] = TavelinDE::instance().rscmdFileList.reads();
    } else {
        // The exit code 2 makes runMeasured report a failure to the driver.
        out << "unknown scenario " << scenario << Qt::endl;
        return 2;
    }
    // pages is set only when a preview window comes back; when the key is absent, runSelf reads
    // -1.
    if (auto *preview = ReportPreview::openWindow(QStringLiteral("rptSearchReport")))
        result[QStringLiteral("pages")] = int(preview->report().pages.size());
    if (auto *preview = ReportPreview::openWindow(QStringLiteral("RptFileList")))
        result[QStringLiteral("pages")] = int(preview->report().pages.size());

    QJsonArray t;
    for (double ms : times)
        t << ms;
    result[QStringLiteral("times")] = t;
    result[QStringLiteral("rows")] = rows;
    // The process's own peak resident size, read from VmHWM through statusKb; runSelf reports this
    // one rather than /usr/bin/time's figure.
    result[QStringLiteral("peakKiB")] = double(statusKb("VmHWM"));
    // Compact JSON keeps the result on one line, which runSelf's "^RESULT (.*)$" expects.
    out << "RESULT " << QJsonDocument(result).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}


// The reverse of paramsJson: an object with neither "int" nor "date" becomes text, an empty one if
// "text" is missing too.
QVariantList paramsFromJson(const QJsonArray &a)
{
    QVariantList params;
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("int")))
            params << o[QStringLiteral("int")].toInt();
        else if (o.contains(QStringLiteral("date")))
            params << QDate::fromString(o[QStringLiteral("date")].toString(), Qt::ISODate);
        else
            params << o[QStringLiteral("text")].toString();
    }
    return params;
}

// Prepares sql on db with params bound as the program binds them; null on failure.
sqlite3_stmt *prepareRaw(sqlite3 *db, const QString &sql, const QVariantList &params)
{
    // Integers are bound as int64, dates as ISO text and everything else as UTF-8 text.
    // SQLITE_TRANSIENT makes SQLite copy each text, because t is destroyed at the end of its loop
    // pass.
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // The caller then reads the reason through sqlite3_errmsg.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        return nullptr;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        if (v.typeId() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, i + 1, v.toInt());
        } else {
            const QByteArray t = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate).toUtf8()
                                                                : v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    return stmt;
}

// The floor of a list: the statement stepped through the SQLite C API on a
// connection opened as the program opens it, every column read, nothing
// printed. Or the floor of the print's copy: the rows of the statement
// (read before the clock starts) inserted into PrintSearchResult through the
// C API in one transaction, as the copy does.
int runFloor(const QString &mode, const QString &file, const QString &sql, const QVariantList &params, int clicks)
{
    // A default PgTarget has given false, so this is the SQLite file, opened through the program's
    // own connection code; its handle is used directly below.
    DbConnection db;
    QString error;
    if (!db.open(settingsFor(file, PgTarget()), &error)) {
        out << error << Qt::endl;
        return 1;
    }
    sqlite3 *h = db.sqliteHandle();
    QList<double> times;
    qint64 rows = 0;
    quint64 sum = 0; // keeps the reading from being left out
    // Prints SQLite's last error message and gives the exit code 1.
    auto fail = [&] {
        out << QString::fromUtf8(sqlite3_errmsg(h)) << Qt::endl;
        return 1;
    };
    // Preparing, stepping and finalizing are all inside each click's timing.
    if (mode == QLatin1String("read")) {
        for (int i = 0; i < clicks; ++i) {
            QElapsedTimer t;
            t.start();
            sqlite3_stmt *stmt = prepareRaw(h, sql, params);
            if (!stmt)
                return fail();
            // Reset on each click, so the figure reported is the last click's row count.
            rows = 0;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                const int n = sqlite3_column_count(stmt);
                for (int c = 0; c < n; ++c) {
                    // Integers are added as they are; any other non-null value is read as text and
                    // adds its length plus its first byte. sqlite3_column_text comes before
                    // sqlite3_column_bytes, the order SQLite specifies, and gives null for NULL
                    // columns, which are skipped.
                    if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                        sum += quint64(sqlite3_column_int64(stmt, c));
                    } else if (const unsigned char *p = sqlite3_column_text(stmt, c)) {
                        sum += quint64(sqlite3_column_bytes(stmt, c)) + p[0];
                    }
                }
            }
            sqlite3_finalize(stmt);
            times << double(t.nsecsElapsed()) / 1e6;
        }
    } else {
        constexpr int kTexts = 8; // the statement's columns after IndexID, as the copy holds them
        std::vector<std::array<QByteArray, kTexts>> copied;
        // The source rows are read once, outside the timing.
        sqlite3_stmt *read = prepareRaw(h, sql, params);
        if (!read)
            return fail();
        // Columns 1 to 8 are copied as raw text bytes; column 0, IndexID, is not copied.
        while (sqlite3_step(read) == SQLITE_ROW) {
            std::array<QByteArray, kTexts> row;
            for (int c = 0; c < kTexts; ++c)
                row[size_t(c)] = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read, c + 1)),
                                            sqlite3_column_bytes(read, c + 1));
            copied.push_back(std::move(row));
        }
        sqlite3_finalize(read);
        rows = qint64(copied.size());
        // One fixed key: each click clears its rows first, and they are deleted again at the end,
        // so the table is left as it was found.
        const QByteArray key = QByteArrayLiteral("bench-raw-copy");
        for (int i = 0; i < clicks; ++i) {
            QElapsedTimer t;
            t.start();
            // BEGIN IMMEDIATE takes the write lock when the transaction opens, not at the first
            // write.
            if (sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail();
            // Both statements bind the key as parameter 1; the insert keeps that binding across
            // sqlite3_reset, which does not clear bindings, and each row fills parameters 2 to 9.
            sqlite3_stmt *clear = prepareRaw(h, QStringLiteral("DELETE FROM PrintSearchResult WHERE PrintKey = ?"),
                                             {QString::fromLatin1(key)});
            sqlite3_stmt *insert = prepareRaw(
                h, QStringLiteral("INSERT INTO PrintSearchResult (PrintKey, Title1, Title2, DocDate, FollowUpDate, "
                                  "Bookmark, Remarks, FileNumber, FilePath) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(key)});
            if (!clear || !insert || sqlite3_step(clear) != SQLITE_DONE)
                return fail();
            sqlite3_finalize(clear);
            for (const auto &row : copied) {
                for (int c = 0; c < kTexts; ++c)
                    sqlite3_bind_text(insert, c + 2, row[size_t(c)].constData(), int(row[size_t(c)].size()),
                                      SQLITE_STATIC);
                // Step then reset for each row, so one prepared statement serves all rows.
                if (sqlite3_step(insert) != SQLITE_DONE || sqlite3_reset(insert) != SQLITE_OK)
                    return fail();
            }
            sqlite3_finalize(insert);
            if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                return fail();
            times << double(t.nsecsElapsed()) / 1e6;
        }
        // Removes this run's rows through the program's connection after the last click.
        if (!db.execute(QStringLiteral("DELETE FROM PrintSearchResult WHERE PrintKey = ?"), {QString::fromLatin1(key)},
                        &error)) {
            out << error << Qt::endl;
            return 1;
        }
    }
    QJsonArray t;
    for (double ms : times)
        t << ms;
    QJsonObject result;
    result[QStringLiteral("times")] = t;
    result[QStringLiteral("rows")] = double(rows);
    // Only the last three digits are written, as a double; the value just has to be output.
    result[QStringLiteral("sum")] = double(sum % 1000);
    result[QStringLiteral("peakKiB")] = double(statusKb("VmHWM"));
    out << "RESULT " << QJsonDocument(result).toJson(QJsonDocument::Compact) << Qt::endl;
    return 0;
}

// ---------------------------------------------------------------------------
// Driver

struct Figures
{
    // True only when the process exited with 0 and its output was parsed.
    bool ok = false;
    double first = -1;  // ms
    double steady = -1; // ms, median of the runs after the first
    // MB of 10^6 bytes, from KiB x 1024 / 1e6: 300,000 KiB gives 307.2 MB.
    double peakMB = -1;
    int rows = -1;
    // -1 when the run reported no reads or pages.
    int reads = -1;
    int pages = -1;
    // The statement and parameters the program ran, handed on to the raw and floor runs.
    QString sql;
    QJsonArray params;
    // Set when a run fails: the error text, trimmed to 400 characters.
    QString failure;
};

// The first time is the first click; the rest give the steady figure. Times [120, 30, 28, 35] give
// first 120 and steady the median of 30, 28 and 35, which is 30. With no times both stay -1.
Figures fromTimes(const QList<double> &times)
{
    Figures f;
    if (!times.isEmpty()) {
        f.first = times.first();
        f.steady = median(times.mid(1));
    }
    return f;
}

// Runs a program with /usr/bin/time around it; gives its output and peak.
bool runMeasured(const QString &program, const QStringList &args, const QByteArray &input, QString *stdoutText,
                 double *peakMB, QString *failure)
{
    // /usr/bin/time -f "maxrss=%M" writes the child's peak resident size in KiB to standard error,
    // which is searched below.
    QProcess p;
    QStringList all{QStringLiteral("-f"), QStringLiteral("maxrss=%M"), program};
    all << args;
    p.start(QStringLiteral("/usr/bin/time"), all);
    // Without this wait the failure would show only as an exit status.
    if (!p.waitForStarted(-1)) {
        *failure = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    // The input, the script for sqlite3 or psql, is written and the channel closed, so the tool
    // sees the end of its input and exits.
    p.write(input);
    p.closeWriteChannel();
    // No time limit: a slow run is waited for as long as it takes.
    p.waitForFinished(-1);
    *stdoutText = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The KiB figure is converted to MB of 10^6 bytes; -1 when time printed no figure.
    const auto rss = QRegularExpression(QStringLiteral("maxrss=(\\d+)")).match(err);
    *peakMB = rss.hasMatch() ? rss.captured(1).toDouble() * 1024 / 1e6 : -1;
    // A crash or any non-zero exit fails the run, and the start of standard error becomes the
    // failure text.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *failure = err.trimmed().left(400);
        return false;
    }
    return true;
}

// Runs this program for one run (a scenario's worker or a floor) and reads
// its RESULT line.
Figures runSelf(const QString &self, const QStringList &args)
{
    // Runs this program as a child and reads its RESULT line; a missing line turns the child's
    // output into the failure text.
    QString text;
    double peak = -1;
    Figures f;
    if (!runMeasured(self, args, {}, &text, &peak, &f.failure))
        return f;
    // MultilineOption lets ^ and $ match at each line, so the RESULT line is found among other
    // output, such as message lines.
    const auto m = QRegularExpression(QStringLiteral("^RESULT (.*)$"), QRegularExpression::MultilineOption).match(text);
    if (!m.hasMatch()) {
        f.failure = text.trimmed().left(400);
        return f;
    }
    const QJsonObject o = QJsonDocument::fromJson(m.captured(1).toUtf8()).object();
    QList<double> times;
    for (const QJsonValue &v : o[QStringLiteral("times")].toArray())
        times << v.toDouble();
    f = fromTimes(times);
    f.ok = true;
    // This uses the child's own VmHWM figure, not the peak returned by runMeasured.
    f.peakMB = o[QStringLiteral("peakKiB")].toDouble() * 1024 / 1e6;
    f.rows = o[QStringLiteral("rows")].toInt();
    // toInt(-1) gives -1 when the key is absent, as for scenarios that report no reads or pages.
    f.reads = o[QStringLiteral("reads")].toInt(-1);
    f.pages = o[QStringLiteral("pages")].toInt(-1);
    f.sql = o[QStringLiteral("sql")].toString();
    f.params = o[QStringLiteral("params")].toArray();
    return f;
}

Figures runScenario(const QString &self, const QString &scenario, const QString &file, const PgTarget &pg,
                    int clicks)
{
    // The worker gets the same click count; with PostgreSQL it receives the conninfo rebuilt from
    // the parsed fields rather than a file.
    QStringList args{QStringLiteral("--worker"), scenario, QStringLiteral("--clicks"), QString::number(clicks)};
    if (pg.given)
        args << QStringLiteral("--pg") << pg.conninfo();
    else
        args << QStringLiteral("--db") << file;
    return runSelf(self, args);
}

// The floor of a statement (mode "read") or of the print's copy of its rows
// (mode "copy"), in a fresh process.
Figures runFloorProcess(const QString &self, const QString &mode, const QString &file, const Figures &program,
                        int clicks)
{
    // The program run's statement and parameters are passed as arguments; file is the SQLite
    // database, since main starts floors only without PostgreSQL.
    return runSelf(self, {QStringLiteral("--floor"), mode, QStringLiteral("--db"), file, QStringLiteral("--sql"),
                          program.sql, QStringLiteral("--params"),
                          QString::fromUtf8(QJsonDocument(program.params).toJson(QJsonDocument::Compact)),
                          QStringLiteral("--clicks"), QString::number(clicks)});
}

// The medians of several runs of one kind: first click, steady clicks and
// peak memory each the median of the runs' own figures. Failed when any run
// failed; the rows, reads and pages are those of the run that differs from
// the first, so that a difference shows.
Figures medianOf(const QList<Figures> &runs)
{
    // An empty list gives a default Figures, ok false with no failure text; for scenarios without
    // a raw run, report then prints nothing about raw or floor.
    Figures m;
    if (runs.isEmpty())
        return m;
    QList<double> firsts, steadies, peaks;
    m = runs.first();
    for (const Figures &f : runs) {
        // The failed run itself is returned, so its failure text reaches report.
        if (!f.ok)
            return f;
        firsts << f.first;
        steadies << f.steady;
        peaks << f.peakMB;
        if (f.rows != m.rows)
            m.rows = f.rows;
        if (f.reads != m.reads)
            m.reads = f.reads;
    }
    // Each figure is the median across runs of that run's own figure, so the steady figure is a
    // median of medians.
    m.first = median(firsts);
    m.steady = median(steadies);
    m.peakMB = median(peaks);
    return m;
}

// Integers go in as numbers; dates and texts are quoted, with each inner quote doubled: O'Brien
// becomes 'O''Brien', a date '2005-01-01'.
QString sqlLiteral(const QJsonObject &p)
{
    if (p.contains(QStringLiteral("int")))
        return QString::number(p[QStringLiteral("int")].toInt());
    const QString s = p.contains(QStringLiteral("date")) ? p[QStringLiteral("date")].toString()
                                                        : p[QStringLiteral("text")].toString();
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The statement through sqlite3 in a fresh process with the program's
// connection settings: the first run, then clicks-1 steady runs.
Figures runRawSqlite(const QString &file, const QString &sqlIn, const QJsonArray &params, int clicks)
{
    QString sql = sqlIn;
    // The program registers casefold() on its connections; sqlite3 has lower().
    sql.replace(QStringLiteral("casefold("), QStringLiteral("lower("));
    // Each '?' is numbered in turn so .parameter set can name it: "a = ? AND b = ?" becomes "a =
    // ?1 AND b = ?2".
    QString numbered;
    int n = 0;
    for (const QChar c : sql)
        numbered += c == QLatin1Char('?') ? QStringLiteral("?%1").arg(++n) : QString(c);
    QString script;
    // The program's connection settings are applied first, before timing is switched on.
    for (const QString &pragma : sqliteSessionPragmas())
        script += pragma + QStringLiteral(";\n");
    // Rows are discarded; the times come from the "Run Time: real" lines matched below.
    script += QStringLiteral(".timer on\n.output /dev/null\n");
    for (int i = 0; i < params.size(); ++i)
        // Double quotes keep the literal's own quotes through the shell's parsing.
        script += QStringLiteral(".parameter set ?%1 \"%2\"\n").arg(i + 1).arg(sqlLiteral(params[i].toObject()));
    // The same statement clicks times: the first run, then the steady runs.
    for (int i = 0; i < clicks; ++i)
        script += numbered + QStringLiteral(";\n");
    // The rows it found, to check that it is the same search (not timed).
    script += QStringLiteral(".timer off\n.output stdout\nSELECT 'rows=' || count(*) FROM (%1);\n").arg(numbered);
    QString text;
    double peak = -1;
    Figures f;
    if (!runMeasured(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file}, script.toUtf8(), &text, &peak,
                     &f.failure))
        return f;
    QList<double> times;
    auto it = QRegularExpression(QStringLiteral("Run Time: real ([0-9.]+)")).globalMatch(text);
    while (it.hasNext())
        times << it.next().captured(1).toDouble() * 1000.0;
    // The pragmas print no timer line (they run before ".timer on").
    f = fromTimes(times);
    // A run counts only with exactly clicks timer lines; the count after ".timer off" adds none.
    f.ok = times.size() == clicks;
    f.peakMB = peak;
    const auto rows = QRegularExpression(QStringLiteral("rows=(\\d+)")).match(text);
    // -1 when no "rows=" line came back, which report then shows as a different row count.
    f.rows = rows.hasMatch() ? rows.captured(1).toInt() : -1;
    return f;
}

// The statement through psql: PREPARE, then EXECUTE clicks times.
Figures runRawPsql(const PgTarget &pg, const QString &sql, const QJsonArray &params, int clicks)
{
    // PostgreSQL numbers its parameters $1, $2 and so on; date literals get ::date so the prepared
    // statement receives dates, not text.
    QString numbered;
    int n = 0;
    for (const QChar c : sql)
        numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    QStringList values;
    for (const QJsonValue &v : params) {
        const QJsonObject o = v.toObject();
        values << (o.contains(QStringLiteral("date")) ? sqlLiteral(o) + QStringLiteral("::date") : sqlLiteral(o));
    }
    // PREPARE is not timed; \timing starts after it, so every timed line is one EXECUTE.
    QString script = QStringLiteral("SET statement_timeout = 100000;\n\\o /dev/null\nPREPARE q AS ") + numbered
        + QStringLiteral(";\n\\timing on\n");
    const QString exec = values.isEmpty() ? QStringLiteral("EXECUTE q;\n")
                                          : QStringLiteral("EXECUTE q(%1);\n").arg(values.join(QStringLiteral(", ")));
    for (int i = 0; i < clicks; ++i)
        script += exec;
    // The rows it found, to check that it is the same search (not timed).
    script += QStringLiteral("\\timing off\n\\o\nPREPARE c AS SELECT 'rows=' || count(*) FROM (%1) AS q;\n").arg(numbered)
        + QString(exec).replace(QStringLiteral("EXECUTE q"), QStringLiteral("EXECUTE c"));
    QString text;
    double peak = -1;
    Figures f;
    if (!runMeasured(QStringLiteral("psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                      pg.conninfo()},
                     script.toUtf8(), &text, &peak, &f.failure))
        return f;
    QList<double> times;
    auto it = QRegularExpression(QStringLiteral("Time: ([0-9.]+) ms")).globalMatch(text);
    while (it.hasNext())
        times << it.next().captured(1).toDouble();
    f = fromTimes(times);
    // As with sqlite3, the count is valid only with exactly clicks "Time:" lines.
    f.ok = times.size() == clicks;
    f.peakMB = peak;
    const auto rows = QRegularExpression(QStringLiteral("rows=(\\d+)")).match(text);
    f.rows = rows.hasMatch() ? rows.captured(1).toInt() : -1;
    return f;
}

struct Scenario
{
    QString name;
    QString title;
    bool raw;         // has a raw counterpart
    double allowance; // ms a search may take beyond 1.5 x raw
};

// The last two have no raw counterpart; their goal is kReportGoalMs at sizes up to
// kReportGoalRecords.
const QList<Scenario> kScenarios = {
    {QStringLiteral("search-all"), QStringLiteral("search without criteria"), true, 0},
    {QStringLiteral("search-title"), QStringLiteral("search, title 1 holds \"ledger\""), true, 100},
    {QStringLiteral("search-type-dates"), QStringLiteral("search, type + document dates 2005-2009"), true, 100},
    {QStringLiteral("index-list"), QStringLiteral("index window Edit, record list painted"), true, 0},
    {QStringLiteral("search-report"), QStringLiteral("Print Search List (no criteria), first page painted"), false, 0},
    {QStringLiteral("file-list"), QStringLiteral("file list report, first page painted"), false, 0},
};

// The goal for a raw-compared time is kRatio x raw + allowance: raw 80 ms gives 120 ms for
// search-all and 220 ms for search-title.
constexpr double kRatio = 1.5;
// MB of 10^6 bytes, the unit of peakMB.
constexpr double kPeakGoalMB = 300;
constexpr double kReportGoalMs = 3000;

// Totals for the final summary; any failure makes the exit code 1.
int g_pass = 0, g_fail = 0;

// One figure with its goal; an empty goalText: a figure without a goal. The
// floor, where there is one, stands beside the raw figure without a goal.
void line(const QString &what, double value, const QString &unit, double raw, double goal, const QString &goalText,
          double floor = -1)
{
    // A missing value (negative) fails; a negative goal means no limit. Only lines with a goal
    // text are counted.
    const bool pass = value >= 0 && (goal < 0 || value <= goal);
    if (!goalText.isEmpty())
        (pass ? g_pass : g_fail)++;
    // Missing figures print as "-".
    auto number = [](double v) { return (v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 0)).rightJustified(7); };
    out << "    " << what.leftJustified(14) << QString::number(value, 'f', 0).rightJustified(8) << ' '
        << unit.leftJustified(3) << "  raw " << number(raw) << ' ' << unit.leftJustified(3) << "  floor "
        << number(floor) << ' ' << unit.leftJustified(3) << "  goal "
        << (goalText.isEmpty() ? QStringLiteral("none at this size").leftJustified(34) + QStringLiteral("-")
                               : goalText.leftJustified(34) + (pass ? QStringLiteral("pass") : QStringLiteral("FAIL")))
        << Qt::endl;
}

// The reports' goals are set for a list of up to 200,000 rows.
constexpr int kReportGoalRecords = 200000;

// The medians of a scenario's runs beside those of its raw runs (the tool,
// sqlite3 or psql, holds the goal) and of its floor; for the print, beside the
// floor of its copy.
void report(int records, const QString &where, const Scenario &s, const Figures &p, const Figures &raw,
            const Figures &floor, const Figures &copy)
{
    // At 1,000,000 records the report scenarios show "none at this size" and are not counted.
    const bool reportGoals = records <= kReportGoalRecords;
    out << Qt::endl << records << " records" << where << ", " << s.title;
    // A failed program run counts as one failure and prints no figures.
    if (!p.ok) {
        ++g_fail;
        out << ": FAILED " << p.failure << Qt::endl;
        return;
    }
    out << ": " << p.rows << " rows";
    if (p.pages >= 0)
        out << ", " << p.pages << " pages";
    out << Qt::endl;
    if (s.raw && !raw.ok)
        out << "    raw run failed: " << raw.failure << Qt::endl;
    // A raw statement that finds another number of rows counts as a failure, since it may not be
    // the same search.
    if (s.raw && raw.ok && raw.rows != p.rows) {
        ++g_fail;
        out << "    the raw statement found " << raw.rows << " rows: FAIL" << Qt::endl;
    }
    // With no floor run (PostgreSQL, or no raw counterpart) the floor is not ok and has no failure
    // text, so nothing is printed.
    if (floor.ok && floor.rows != p.rows) {
        ++g_fail;
        out << "    the floor found " << floor.rows << " rows: FAIL" << Qt::endl;
    } else if (!floor.ok && !floor.failure.isEmpty()) {
        out << "    floor run failed: " << floor.failure << Qt::endl;
    }
    auto timeLine = [&](const QString &what, double value, double rawValue, double floorValue) {
        if (s.raw) {
            // -1 when raw failed, though that case returns below before the goal is used.
            const double goal = raw.ok ? kRatio * rawValue + s.allowance : -1;
            const QString text = s.allowance > 0
                ? QStringLiteral("<= %1 ms (1.5 x raw + %2 ms)").arg(goal, 0, 'f', 0).arg(s.allowance)
                : QStringLiteral("<= %1 ms (1.5 x raw)").arg(goal, 0, 'f', 0);
            // A raw-compared figure with no raw run counts as a failure.
            if (!raw.ok) {
                ++g_fail;
                out << "    " << what << ": no raw figure to compare" << Qt::endl;
                return;
            }
            line(what, value, QStringLiteral("ms"), rawValue, goal, text, floor.ok ? floorValue : -1);
        } else {
            // The goal is always passed, but with an empty text above kReportGoalRecords the line
            // is shown and not counted.
            line(what, value, QStringLiteral("ms"), -1, kReportGoalMs,
                 reportGoals ? QStringLiteral("<= %1 ms").arg(kReportGoalMs, 0, 'f', 0) : QString());
        }
    };
    timeLine(QStringLiteral("first click"), p.first, raw.first, floor.first);
    timeLine(QStringLiteral("steady clicks"), p.steady, raw.steady, floor.steady);
    // The 300 MB goal holds for raw scenarios at every size and for the report scenarios only up
    // to kReportGoalRecords.
    line(QStringLiteral("peak memory"), p.peakMB, QStringLiteral("MB"), s.raw && raw.ok ? raw.peakMB : -1, kPeakGoalMB,
         s.raw || reportGoals ? QStringLiteral("<= %1 MB").arg(kPeakGoalMB, 0, 'f', 0) : QString(),
         floor.ok ? floor.peakMB : -1);
    // The copy floor is shown for information only, with no goal.
    if (copy.ok) {
        out << "    copy floor: the same " << copy.rows << " rows inserted through the C API, first "
            << QString::number(copy.first, 'f', 0) << " ms, steady " << QString::number(copy.steady, 'f', 0) << " ms"
            << Qt::endl;
    } else if (!copy.failure.isEmpty()) {
        out << "    copy floor failed: " << copy.failure << Qt::endl;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the windows render offscreen; child processes inherit this variable
    // through QProcess's default environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Set in every process, since workers and floors run this same main.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));

    QList<int> sizes{200000, 1000000};
    QString dataDir = QStringLiteral("bench-data");
    QString worker, db, pgInfo;
    QStringList only;
    QString floorMode, floorSql, floorParams;
    int clicks = 5;
    int rounds = 3;
    bool rebuild = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option whose value is missing falls through to the usage message.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--records") && hasValue) {
            sizes.clear();
            for (const QString &n : args[++i].split(QLatin1Char(',')))
                sizes << std::max(1, n.toInt());
        } else if (a == QLatin1String("--data") && hasValue) {
            dataDir = args[++i];
        } else if (a == QLatin1String("--clicks") && hasValue) {
            // At least 2, so there is always at least one steady click.
            clicks = std::max(2, args[++i].toInt());
        } else if (a == QLatin1String("--rounds") && hasValue) {
            rounds = std::max(1, args[++i].toInt());
        } else if (a == QLatin1String("--floor") && hasValue) {
            floorMode = args[++i];
        } else if (a == QLatin1String("--sql") && hasValue) {
            floorSql = args[++i];
        } else if (a == QLatin1String("--params") && hasValue) {
            floorParams = args[++i];
        } else if (a == QLatin1String("--only") && hasValue) {
            only = args[++i].split(QLatin1Char(','));
        } else if (a == QLatin1String("--pg") && hasValue) {
            pgInfo = args[++i];
        } else if (a == QLatin1String("--worker") && hasValue) {
            worker = args[++i];
        } else if (a == QLatin1String("--db") && hasValue) {
            db = args[++i];
        } else if (a == QLatin1String("--rebuild")) {
            rebuild = true;
        } else {
            out << "usage: bench_search [--records N,...] [--data DIR] [--clicks K] [--rounds R] [--only NAME,...] "
                   "[--rebuild] "
                   "[--pg \"host=H port=P dbname=D user=U\"]"
                << Qt::endl;
            return 2;
        }
    }

    // Every process, driver, worker and floor alike, keeps its settings in its own temporary
    // folder, removed when the process ends, so the stored database settings never touch the
    // user's.
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    // Any message box is printed and answered Ok, so no dialog waits for a click.
    Msg::setHandler([](const QString &text, Msg::Icon, Msg::Buttons) {
        out << "  message: " << text << Qt::endl;
        return Msg::Answer::Ok;
    });

    // Worker and floor processes return here, after the settings have been redirected.
    if (!worker.isEmpty())
        return runWorker(worker, settingsFor(db, PgTarget::parse(pgInfo)), clicks);
    if (!floorMode.isEmpty())
        return runFloor(floorMode, db, floorSql, paramsFromJson(QJsonDocument::fromJson(floorParams.toUtf8()).array()),
                        clicks);

    const QString self = QCoreApplication::applicationFilePath();
    const PgTarget pg = PgTarget::parse(pgInfo);
    out << "Each scenario runs " << rounds << " times in a fresh process: the first click after the window opened, then "
        << clicks - 1 << " steady clicks (median); peak memory is that process's peak resident size." << Qt::endl
        << "Raw: after each program run, the same statement in a fresh sqlite3 (psql) process, first run and "
        << clicks - 1 << " steady runs, rows to /dev/null; sqlite3 runs with the program's connection settings ("
        << sqliteSessionPragmas().join(QStringLiteral("; ")) << ")." << Qt::endl
        << "Floor (SQLite): then the statement stepped through the C API in a fresh process on a connection opened "
           "as the program's (casefold() included), every column read, nothing printed."
        << Qt::endl
        << "Each figure is the median of the " << rounds << " runs; the goals compare with the sqlite3 (psql) figures."
        << Qt::endl;

    // Each SQLite size has its own file; the PostgreSQL target, when given, runs at the first size
    // only and has no file.
    struct Target
    {
        int records;
        QString file;
        PgTarget pg;
    };
    QList<Target> targets;
    for (int n : sizes)
        targets << Target{n, QDir(dataDir).absoluteFilePath(QStringLiteral("tavelin-%1.db").arg(n)), PgTarget()};
    if (pg.given)
        targets << Target{sizes.first(), QString(), pg};

    for (const Target &t : targets) {
        QString error;
        const DbSettings s = settingsFor(t.file, t.pg);
        if (!ensureDatabase(s, t.records, rebuild, &error)) {
            out << "The database cannot be prepared: " << error << Qt::endl;
            return 1;
        }
        const QString where = t.pg.given ? QStringLiteral(" on PostgreSQL") : QString();
        for (const Scenario &sc : kScenarios) {
            // --only takes scenario names as in kScenarios, e.g. "search-all,file-list".
            if (!only.isEmpty() && !only.contains(sc.name))
                continue;
            QList<Figures> programRuns, rawRuns, floorRuns, copyRuns;
            for (int round = 0; round < rounds; ++round) {
                if (sc.name == QLatin1String("search-report")) {
                    // Each run of the program prints under a key of its own,
                    // and the rows of earlier runs stay for a day: the table
                    // starts empty, as on a day's first print.
                    DbConnection db;
                    // Opened for each round, so every round's print finds the table empty.
                    if (!db.open(s, &error)
                        || !db.execute(QStringLiteral("DELETE FROM PrintSearchResult"), {}, &error)) {
                        out << "PrintSearchResult cannot be emptied: " << error << Qt::endl;
                        return 1;
                    }
                }
                const Figures run = runScenario(self, sc.name, t.file, t.pg, clicks);
                programRuns << run;
                // A failed program run stops the rounds, and medianOf then passes its failure on.
                if (!run.ok)
                    break;
                // The raw run follows each program run and receives that run's statement.
                if (sc.raw)
                    rawRuns << (t.pg.given ? runRawPsql(t.pg, run.sql, run.params, clicks)
                                           : runRawSqlite(t.file, run.sql, run.params, clicks));
                // The floors need the SQLite C API, so PostgreSQL targets have none.
                if (sc.raw && !t.pg.given)
                    floorRuns << runFloorProcess(self, QStringLiteral("read"), t.file, run, clicks);
                // The copy floor repeats the print's copy of the rows of the search without
                // criteria, taken from the worker's BuildQuery.
                if (sc.name == QLatin1String("search-report") && !t.pg.given)
                    copyRuns << runFloorProcess(self, QStringLiteral("copy"), t.file, run, clicks);
            }
            const Figures p = medianOf(programRuns);
            report(t.records, where, sc, p, medianOf(rawRuns), medianOf(floorRuns), medianOf(copyRuns));
            // Only scenarios that report reads get this line: 5 prints must give 5 reads.
            if (p.ok && p.reads >= 0) {
                const bool pass = p.reads == clicks;
                (pass ? g_pass : g_fail)++;
                out << "    " << QStringLiteral("table reads").leftJustified(14)
                    << QString::number(p.reads).rightJustified(8) << QStringLiteral("      in %1 prints").arg(clicks).leftJustified(39)
                    << "goal " << QStringLiteral("one per print").leftJustified(34) << (pass ? "pass" : "FAIL")
                    << Qt::endl;
            }
        }
    }
    // The exit code is 0 only when no figure failed.
    out << Qt::endl << g_pass << " figures pass, " << g_fail << " fail." << Qt::endl;
    return g_fail == 0 ? 0 : 1;
}
