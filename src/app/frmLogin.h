#pragma once
#include <QDialog>
#include <memory>

namespace Ui {
class frmLogin;
}

// The login window: a borderless picture with the user name and password.
class frmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

public slots:
    void cmdLogin_Click();
    void cmdCancel_Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override; // Esc
    void showEvent(QShowEvent *event) override;

private:
    // Looks the user up and reads the rights; true when logged in.
    bool checkLogin(const QString &userName, const QString &password);

    std::unique_ptr<Ui::frmLogin> ui;
    bool m_loggedIn = false;
};
