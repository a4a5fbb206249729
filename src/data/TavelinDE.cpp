/*
 * Keeps one data environment for the whole run, holding the report connection and five fixed
 * recordsets that share it. A recordset's Open connects and only prepares its statement; its read
 * then pulls every row through RowReader into a fresh shared Report::Data. Any failure calls
 * checkConnection, which probes the connection, drops it if dead and marks every recordset closed.
 * readAfresh uses that to retry once on a new connection. ShowDataReport and ShowDataReports read
 * afresh under a wait cursor, then lay out and present previews from the shared rows.
 */
#include "data/TavelinDE.h"

#include "data/DbSettings.h"
#include "data/RowReader.h"
#include "data/SearchResultCopy.h"
#include "platform/MessageBox.h"
#include "platform/ReportPreview.h"
#include "platform/WaitCursor.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

namespace {
// The single data environment; empty before the first instance() call and again after release().
std::unique_ptr<TavelinDE> g_de;
// Set once the post routine is registered, so a release followed by a new instance() does not
// register a second one.
bool g_postRoutine = false;
} // namespace

DERecordset::DERecordset(TavelinDE *owner, const QString &command, const QString &sql)
    : m_owner(owner)
    , m_command(command)
    , m_sql(sql)
{
}

// Connects, then only prepares the command's statement to check it; no rows are read here. A
// failed prepare reports the database error and lets checkConnection drop a dead connection.
bool DERecordset::Open(QString *error)
{
    if (!m_owner->connect(error))
        return false;
    QSqlQuery q(m_owner->m_DECon->database());
    if (!q.prepare(m_sql)) {
        if (error)
            *error = m_owner->m_DECon->describe(q.lastError());
        m_owner->checkConnection();
        return false;
    }
    m_open = true;
    return true;
}

bool DERecordset::Requery(QString *error)
{
    // m_open is false until Open succeeds, and again after checkConnection drops the connection.
    if (!m_open) {
        if (error)
            *error = QStringLiteral("Operation is not allowed when the object is closed.");
        return false;
    }
    return read(error);
}

bool DERecordset::readAfresh(QString *error)
{
    // An open recordset is only requeried; a closed one is opened first, and Requery runs only
    // when Open succeeds.
    auto openAndRead = [this](QString *e) { return m_open ? Requery(e) : (Open(e) && Requery(e)); };
    // A connection that never existed is not retried, since Open has already tried to make it.
    const bool kept = m_owner->m_DECon != nullptr;
    QString failure;
    if (openAndRead(&failure))
        return true;
    // A failed read drops DECon only when it no longer answers.
    if (kept && !m_owner->m_DECon) {
        // The retry runs on a fresh connection, because checkConnection left the recordset closed
        // and Open connects again.
        QString again;
        if (openAndRead(&again))
            return true;
        // Opened again, the read failed for a reason of its own.
        if (m_owner->m_DECon)
            failure = again;
    }
    if (error)
        *error = failure;
    return false;
}

bool DERecordset::read(QString *error)
{
    // The local reference keeps the connection alive for the whole read, even if checkConnection
    // drops m_DECon meanwhile.
    const ConnectionRef con = m_owner->m_DECon;
    if (!con || !con->isOpen()) {
        if (error)
            *error = connectionNotOpenMessage();
        m_owner->checkConnection();
        return false;
    }
    // The rows held so far go first, so that the old and the new rows are
    // not both held (a report laid out from them keeps its own share).
    m_data = std::make_shared<const Report::Data>();
    auto data = std::make_shared<Report::Data>();
    // Counts every attempt, including reads that fail below.
    ++m_reads;
    {
        RowReader q;
        // On any failure the recordset keeps the empty rows set above.
        if (!q.open(con, m_sql, m_params, error)) {
            m_owner->checkConnection();
            return false;
        }
        data->columns = q.columnNames();
        const int n = int(data->columns.size());
        while (q.next()) {
            data->beginRow();
            // Each value is stored as null, date or text in column order, so every row holds
            // exactly n values.
            for (int i = 0; i < n; ++i) {
                if (q.isNull(i))
                    data->addNull();
                else if (q.isDate(i))
                    data->addDate(q.date(i));
                else
                    data->addText(q.text(i));
            }
            data->endRow();
        }
        // An error partway through the rows fails the whole read, and the rows collected so far
        // are discarded.
        if (!q.readError().isEmpty()) {
            if (error)
                *error = q.readError();
            m_owner->checkConnection();
            return false;
        }
    }
    // The reader's scope has ended, so it is closed before the new rows are published.
    m_data = std::move(data);
    return true;
}

TavelinDE::TavelinDE()
    : rscmdLetterHead_Grouping(this, QStringLiteral("cmdLetterHead_Grouping"),
                               QStringLiteral("SELECT * FROM Personal ORDER BY ID"))
    , rscmdContactList(this, QStringLiteral("cmdContactList"),
                       QStringLiteral("SELECT * FROM Contacts ORDER BY casefold(FullName), FullName, ContactID"))
    , rscmdFileList(this, QStringLiteral("cmdFileList"),
                    QStringLiteral("SELECT * FROM \"File\" ORDER BY casefold(FileNumber), FileNumber, FileID"))
    , rscmdInternetRefList(this, QStringLiteral("cmdInternetRefList"),
                           QStringLiteral("SELECT * FROM \"References\" ORDER BY casefold(RefName), RefName, RefID"))
    , rscmdSearchResult(this, QStringLiteral("cmdSearchResult"),
                        SearchResultCopy::ReportQuery())
{
}

TavelinDE::~TavelinDE() = default;

TavelinDE &TavelinDE::instance()
{
    if (!g_de) {
        g_de.reset(new TavelinDE);
        // The connection goes before the application's database drivers do.
        if (!g_postRoutine) {
            // The routine runs when the application object is destroyed.
            qAddPostRoutine([] { TavelinDE::release(); });
            g_postRoutine = true;
        }
    }
    return *g_de;
}

void TavelinDE::release() { g_de.reset(); }

bool TavelinDE::connect(QString *error)
{
    // An open connection is reused; a missing or closed one is replaced by a new one.
    if (m_DECon && m_DECon->isOpen())
        return true;
    auto con = std::make_shared<DbConnection>();
    // On failure m_DECon is left as it was.
    if (!con->open(DbSettings::load(), error, nullptr, DbConnection::Expect::ProgramTables))
        return false;
    if (con->isPostgres()) {
        // The commands' time-out: 30 seconds.
        QString ignored;
        // A failure to set the time-out is ignored, and the connection is still used.
        con->execute(QStringLiteral("SET statement_timeout = 30000"), {}, &ignored);
    }
    m_DECon = con;
    return true;
}

void TavelinDE::checkConnection()
{
    // The connection counts as alive only if it is open and answers a trivial query.
    if (m_DECon && m_DECon->isOpen()) {
        QSqlQuery q(m_DECon->database());
        if (q.exec(QStringLiteral("SELECT 1")))
            return;
    }
    m_DECon.reset();
    // All five recordsets are marked closed, so their next readAfresh reopens them on a new
    // connection.
    for (DERecordset *rs : {&rscmdLetterHead_Grouping, &rscmdContactList, &rscmdFileList,
                            &rscmdInternetRefList, &rscmdSearchResult})
        rs->m_open = false;
}

namespace {
// Steps 1 and 2 of showing a report: the recordset read afresh.
bool readAfresh(DERecordset &recordset, WaitCursor &wait)
{
    QString error;
    const bool ok = recordset.readAfresh(&error);
    if (!ok) {
        // The busy cursor is restored before the message box appears.
        wait.restore();
        Msg::critical(error);
    }
    return ok;
}
} // namespace

bool ShowDataReport(DERecordset &recordset, Report::Layout &report,
                    const std::function<void(Report::Layout &)> &setLabels)
{
    WaitCursor wait;
    if (!readAfresh(recordset, wait))
        return false;
    // The preview is raised before the labels are set and the report is laid out.
    ReportPreview::raise(report.name);
    if (setLabels)
        setLabels(report);
    // The layout takes the recordset's shared rows, so a later requery does not change a report
    // already shown.
    ReportPreview::present(Report::layOut(report, recordset.data()));
    return true;
}

bool ShowDataReports(DERecordset &recordset, const QList<const Report::Layout *> &reports)
{
    WaitCursor wait;
    if (!readAfresh(recordset, wait))
        return false;
    // Every report uses the same rows, read once above.
    for (const Report::Layout *report : reports) {
        ReportPreview::raise(report->name);
        ReportPreview::present(Report::layOut(*report, recordset.data()));
    }
    return true;
}
