#include "app/MDI.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>

MDI::MDI(QWidget *parent)
    : QMainWindow(parent)
    , m_area(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QStringLiteral("Tavelin"));
    setCentralWidget(m_area);
    resize(1024, 720);
}

void MDI::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::exit(0);
}
