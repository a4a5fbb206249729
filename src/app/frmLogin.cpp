#include "app/frmLogin.h"
#include "ui_frmLogin.h"

#include "admin/InterruptedPurge.h"
#include "app/MDI.h"
#include "app/Pictures.h"
#include "data/Connection.h"
#include "data/GenMod.h"
#include "data/Passwords.h"
#include "data/Rights.h"
#include "platform/MessageBox.h"
#include "platform/PasswordBox.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , ui(std::make_unique<Ui::frmLogin>())
{
    ui->setupUi(this);
    ApplyTextLimits(this);
    setFixedSize(size());
    setModal(false);
    SetPasswordBox(ui->txtPassword);
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->lblSettling}) {
        label->setTextFormat(Qt::PlainText);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(p);
    }
    ui->lblSettling->hide();
    connect(ui->cmdLogin, &QPushButton::clicked, this, &frmLogin::cmdLogin_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
}

frmLogin::~frmLogin() = default;

void frmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - rect().center());
    }
    ui->txtUserName->setFocus();
}

void frmLogin::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), Pictures::loginPicture(size()));
}

void frmLogin::reject()
{
    // Esc, or the window being closed: the same as Cancel, except after a
    // successful login, when the window just goes.
    if (m_loggedIn)
        QDialog::reject();
    else
        cmdCancel_Click();
}

void frmLogin::cmdCancel_Click()
{
    hide();
    QCoreApplication::exit(0);
}

void frmLogin::cmdLogin_Click()
{
    const QString userName = TrimSpaces(ui->txtUserName->text());
    const QString password = TrimSpaces(ui->txtPassword->text());
    if (userName.isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify Username."));
        return;
    }
    if (password.isEmpty()) {
        Msg::exclamation(QStringLiteral("Please specify Password."));
        return;
    }
    if (!OpenConnection())
        return;
    if (!checkLogin(userName, password))
        return;
    // A purge with files that did not finish on this workstation is
    // finished or undone now, whatever the outcome the main window opens.
    QElapsedTimer shown;
    InterruptedPurge::Settle(InterruptedPurge::When::AtLogin, [this, &shown](int done, int total) {
        // A large plan takes a while: how far it is, a few times a second.
        if (done != 0 && done != total && shown.isValid() && shown.elapsed() < 200)
            return;
        shown.start();
        ui->lblSettling->setText(QStringLiteral("Settling an earlier purge: %1 of %2 files").arg(done).arg(total));
        ui->lblSettling->show();
        ui->lblSettling->repaint();
    });
    ui->lblSettling->hide();
    CloseConnection();
    auto *mdi = new MDI;
    mdi->setAttribute(Qt::WA_DeleteOnClose);
    m_loggedIn = true;
    close();
    mdi->show();
}

bool frmLogin::checkLogin(const QString &userName, const QString &password)
{
    // The user is found by the stored form of the name (an exact comparison);
    // the password is checked against its stored hash.
    const QString storedName = ScrambleText(userName);
    RecordSet rs;
    QString error;
    if (!rs.open(gConnection, QStringLiteral("SELECT UserID, Password FROM Logins WHERE UserName = ?"),
                 {storedName}, &error)) {
        Msg::critical(error);
        CloseConnection();
        Msg::exclamation(QStringLiteral("Invalid Username or Password."));
        return false;
    }
    QVariant userId;
    bool verified = false;
    while (rs.next()) {
        if (rs.value(0).toString().isEmpty())
            continue;
        verified = true;
        if (Passwords::verify(password, rs.value(1).toString())) {
            userId = rs.value(0);
            break;
        }
    }
    rs.close();
    // A name that is not stored takes as long as a wrong password, so the
    // answer's time does not tell which names exist.
    if (!verified)
        Passwords::verifyUnknownUser(password);
    if (!userId.isValid()) {
        CloseConnection();
        Msg::exclamation(QStringLiteral("Invalid Username or Password."));
        return false;
    }
    const auto level = GetUserRights(
        QStringLiteral("SELECT UserID, \"View\", \"Save\", Modify FROM Logins WHERE UserID = ?"), {userId});
    if (!level) {
        CloseConnection();
        return false;
    }
    gUserRights = *level;
    return true;
}
