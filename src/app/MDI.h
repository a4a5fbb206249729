#pragma once
#include <QMainWindow>

class QMdiArea;

// The main window: the frame of the running program.
class MDI : public QMainWindow
{
    Q_OBJECT
public:
    explicit MDI(QWidget *parent = nullptr);

    QMdiArea *workspace() const { return m_area; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMdiArea *m_area;
};
