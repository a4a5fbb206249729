/*
 * Starts external programs detached, or hands the request to an installed handler instead.
 * openFile goes through start.
 */
#include "platform/Launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Launcher {
namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
} // namespace

void setHandler(Handler h) { handler() = std::move(h); }

bool start(const QString &program, const QStringList &arguments, QString *error)
{
    if (handler())
        return handler()(program, arguments, error);

    // A name without a slash is searched for on PATH; one with a slash is used as given. Either
    // must name an executable file, or start answers "File not found".
    const QString resolved = program.contains(QLatin1Char('/'))
        ? program : QStandardPaths::findExecutable(program);
    if (resolved.isEmpty() || !QFileInfo(resolved).isExecutable()) {
        if (error)
            *error = QStringLiteral("File not found: %1").arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(resolved);
    process.setArguments(arguments);
    if (!process.startDetached()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}

bool openFile(const QString &program, const QString &file, QString *error)
{
    return start(program, {QDir::isRelativePath(file) ? QStringLiteral("./") + file : file}, error);
}

} // namespace Launcher
