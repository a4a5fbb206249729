#pragma once
// The report data environment: one object for the run with its own database
// connection, DECon, and the fixed commands the reports read. Each command's
// recordset holds the rows it read until it is requeried.
#include "data/Connection.h"
#include "platform/ReportEngine.h"

#include <QString>
#include <functional>
#include <memory>

class TavelinDE;

class DERecordset
{
public:
    DERecordset(const DERecordset &) = delete;
    DERecordset &operator=(const DERecordset &) = delete;

    QString name() const { return QStringLiteral("rs") + m_command; } // e.g. "rscmdFileList"
    QString commandName() const { return m_command; }
    // The recordset's state: open once it has read its command.
    bool isOpen() const { return m_open; }
    // Opens the recordset with its command's own settings (DECon is opened
    // first when it is not open) and checks the command; its rows are read
    // by the Requery that follows, so that a first showing reads them once.
    bool Open(QString *error);
    // Reads the command again; the rows are those of this moment.
    bool Requery(QString *error);
    // Steps 1 and 2 of showing a report: Requery when open, else Open and
    // Requery. DECon is kept between prints; when a read finds the kept
    // connection gone (the server restarted, or ended the session), it is
    // opened again once and the read runs again before any failure is told.
    // When it cannot be opened again, the first failure is told.
    bool readAfresh(QString *error);
    // The values of the command's placeholders, bound at every read.
    void setParameters(const QVariantList &values) { m_params = values; }
    // The rows last read (shared: a laid-out report keeps those it was made of).
    std::shared_ptr<const Report::Data> data() const { return m_data; }
    int rowCount() const { return m_data->rowCount(); }
    // How many times the command's rows were read in this run.
    int reads() const { return m_reads; }

private:
    friend class TavelinDE;
    DERecordset(TavelinDE *owner, const QString &command, const QString &sql);
    bool read(QString *error);

    TavelinDE *m_owner;
    QString m_command;
    QString m_sql;
    QVariantList m_params;
    bool m_open = false;
    int m_reads = 0;
    std::shared_ptr<const Report::Data> m_data = std::make_shared<const Report::Data>();
};

class TavelinDE
{
public:
    // The data environment, created on first use; it lives until the program ends.
    static TavelinDE &instance();
    // Ends the data environment with its connection; the next use creates it
    // afresh. The program calls it at its end; tests call it between cases.
    static void release();

    ~TavelinDE();
    TavelinDE(const TavelinDE &) = delete;
    TavelinDE &operator=(const TavelinDE &) = delete;

    // The connection DECon; empty until a command first needs it.
    ConnectionRef DECon() const { return m_DECon; }

    DERecordset rscmdLetterHead_Grouping; // all rows of Personal (the letterheads)
    DERecordset rscmdContactList;
    DERecordset rscmdFileList;
    DERecordset rscmdInternetRefList;
    DERecordset rscmdSearchResult; // the rows of one print key (its parameter)

private:
    friend class DERecordset;
    TavelinDE();
    // Opens DECon when it is not open.
    bool connect(QString *error);
    // After a failed read: when DECon no longer answers (the server went away),
    // it is dropped and the recordsets count as closed, so that they are
    // opened afresh on a new connection.
    void checkConnection();

    ConnectionRef m_DECon;
};

// Shows a report on fresh rows: the recordset is read afresh (readAfresh);
// the report's open preview is brought to the front; setLabels (if any) sets
// its run-time labels; the report is laid out anew from the rows just read
// and shown. On failure the error's description is shown with the critical
// icon, an open preview stays as it is, and the answer is false.
bool ShowDataReport(DERecordset &recordset, Report::Layout &report,
                    const std::function<void(Report::Layout &)> &setLabels = {});

// As ShowDataReport for several reports over one recordset: one requery, then
// each report in turn, so that the last stands in front.
bool ShowDataReports(DERecordset &recordset, const QList<const Report::Layout *> &reports);
