/*
 * Starts the program: names the application, leaves at once when another copy holds the lock, then
 * shows a login window that deletes itself on close and runs the event loop.
 */
#include "app/Main.h"

#include "app/SingleInstance.h"
#include "app/frmLogin.h"
#include "data/Connection.h"
#include "data/TavelinDE.h"

#include <QApplication>

int Main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QApplication::setApplicationName(QStringLiteral("Tavelin"));

    // The lock is held for as long as this object lives, so until Main returns.
    SingleInstance instance;
    if (!instance.acquire())
        return 0;

    auto *login = new frmLogin;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    const int status = app.exec();
    // No connection outlives the application and its database drivers.
    CloseConnection();
    TavelinDE::release();
    return status;
}
