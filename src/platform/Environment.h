#pragma once
#include <QDate>
#include <QString>

// The program's folder and today's date, replaceable by tests.
namespace Env {

// Default: the folder of the executable.
QString programFolder();
void setProgramFolder(const QString &folder); // empty restores the default

QDate today();
void setToday(const QDate &date); // invalid restores the real date

// Joins the program folder with a relative path using '/'.
QString programPath(const QString &relative);

} // namespace Env
