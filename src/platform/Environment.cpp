#include "platform/Environment.h"

#include <QCoreApplication>
#include <QDir>

namespace Env {
namespace {
QString g_folder;
QDate g_today;
} // namespace

QString programFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString &folder) { g_folder = folder; }

QDate today() { return g_today.isValid() ? g_today : QDate::currentDate(); }

void setToday(const QDate &date) { g_today = date; }

QString programPath(const QString &relative)
{
    return QDir(programFolder()).filePath(relative);
}

} // namespace Env
