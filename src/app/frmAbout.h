#pragma once
#include <QDialog>
#include <memory>
#include <functional>

namespace Ui {
class frmAbout;
}

// The about box: a frameless picture that closes on a click on its face or
// on its "X".
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // Shows the box modally over owner. Tests replace the showing.
    static void ShowModal(QWidget *owner);
    using ShowHandler = std::function<void(QWidget *owner)>;
    static void setShowHandler(ShowHandler handler); // empty restores the box

public slots:
    void Form_Click();
    void lblClose_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::frmAbout> ui;
};
