#pragma once
// The printed copy of a search result list in table PrintSearchResult. Each
// print marks its rows with its print key, replaces only the rows of that key,
// and the report reads only them, so that workstations printing at the same
// moment each get their own list. Rows of prints older than a day are
// removed by the next print of any workstation.
#include <QString>
#include <functional>

class DbConnection;

namespace SearchResultCopy {

// The print key of this run of the program: every print it makes replaces
// its own earlier rows.
QString runKey();

// The columns of a row, in the order of the cell() callback's column index.
enum Column { Title1, Title2, DocDate, FollowUpDate, Bookmark, Remarks, FileNumber, FilePath, ColumnCount };

// Replaces the rows of key with rowCount rows whose texts cell(row, column)
// gives, in that order, in one transaction on connection. On failure nothing
// changes and *error tells why.
bool Write(DbConnection &connection, const QString &key, int rowCount,
           const std::function<QString(int row, int column)> &cell, QString *error);

// The query of the report: the rows of one key (its one parameter), in the
// order they were written.
QString ReportQuery();

} // namespace SearchResultCopy
