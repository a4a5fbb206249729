#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Starting another program (viewers, the help viewer). No shell is involved:
// the program is started with its arguments as given.
namespace Launcher {

// Starts the program detached. On failure returns false and sets *error to a
// readable description.
bool start(const QString &program, const QStringList &arguments, QString *error);

// Starts the program with one file as its argument. A relative path goes as
// "./path", so that a name beginning with "-" is never taken for an option.
bool openFile(const QString &program, const QString &file, QString *error);

using Handler = std::function<bool(const QString &program, const QStringList &arguments, QString *error)>;
void setHandler(Handler handler); // empty restores the real launcher

} // namespace Launcher
