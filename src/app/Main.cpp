#include "app/Main.h"

#include "app/SingleInstance.h"
#include "app/frmLogin.h"

#include <QApplication>

int Main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavelin"));
    QApplication::setApplicationName(QStringLiteral("Tavelin"));

    SingleInstance instance;
    if (!instance.acquire())
        return 0;

    auto *login = new frmLogin;
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    return app.exec();
}
