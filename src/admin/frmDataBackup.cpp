/*
 * Provides a child window that backs up and checks the SQLite database named in the settings. The
 * folder box starts with the backup folder from the settings, and Browse can replace it. Start
 * Backup hands the live database file and the trimmed folder to DatabaseFile::Backup and shows
 * whether the backup was taken, the database was damaged, or the backup failed. Repair gives the
 * owner write permission back, removes a stray Temp.db beside the database, closes this program's
 * connection and releases TavelinDE, then runs DatabaseFile::CheckAndCompact. Both actions stop
 * with a message when the settings name PostgreSQL or the database file is not there.
 */
#include "admin/frmDataBackup.h"
#include "ui_frmDataBackup.h"

#include "app/BrowseFolder.h"
#include "app/ChildWindow.h"
#include "app/Pictures.h"
#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "data/DbSettings.h"
#include "data/GenMod.h"
#include "data/TavelinDE.h"
#include "platform/Environment.h"
#include "platform/MessageBox.h"
#include "platform/TextBoxes.h"
#include "platform/WaitCursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A folder path without its trailing "/", except the root folder itself.
QString WithoutTrailingSlash(const QString &path)
{
    // For example, "/backup/" becomes "/backup", while "/" stays as it is. Only one trailing slash
    // is removed.
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}
} // namespace

frmDataBackup::frmDataBackup(QWidget *parent)
    : ChildForm(parent)
    , ui(std::make_unique<Ui::frmDataBackup>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    ApplyTextLimits(this);
    ui->ImgDatabase->setPixmap(Pictures::databasePicture());
    connect(ui->cmd, &QPushButton::clicked, this, &frmDataBackup::cmd_Click);
    connect(ui->cmdBrowse, &QPushButton::clicked, this, &frmDataBackup::cmdBrowse_Click);
    connect(ui->cmdStartBackup, &QPushButton::clicked, this, &frmDataBackup::cmdStartBackup_Click);
    connect(ui->cmdRepair, &QPushButton::clicked, this, &frmDataBackup::cmdRepair_Click);
    // Close comes first in the keyboard order and has the focus at the start.
    ui->cmd->setFocus();
    Form_Load();
}

frmDataBackup::~frmDataBackup() = default;

void frmDataBackup::Form_Load()
{
    ui->txtPath->setText(DbSettings::load().backupFolder());
}

// Escape closes the window, just as the Close button does.
void frmDataBackup::EscapePressed() { cmd_Click(); }

void frmDataBackup::cmd_Click() { CloseWindow(); }

// This is false both for a missing path and for a folder.
bool frmDataBackup::FileExists(const QString &path) const { return QFileInfo(path).isFile(); }

QString frmDataBackup::LiveDatabase() const
{
    const DbSettings settings = DbSettings::load();
    // A PostgreSQL setting yields an empty path, which both actions treat as a database that
    // cannot be found.
    return settings.isPostgres() ? QString() : settings.file;
}

void frmDataBackup::DatabaseNotFound()
{
    Msg::exclamation(QStringLiteral("Database not found !\n\nPlease ensure that you are taking Backup from Server system."));
}

void frmDataBackup::cmdBrowse_Click()
{
    ui->txtPath->setText(BrowseForFolder(DbSettings::load().backupFolder(), nullptr,
                                         QStringLiteral("Select folder to Backup your database.")));
    // The browse result is checked again, and any trailing slash is dropped from the text box.
    const QString path = TrimSpaces(ui->txtPath->text());
    if (!path.isEmpty() && path.endsWith(QLatin1Char('/')))
        ui->txtPath->setText(WithoutTrailingSlash(path));
}

void frmDataBackup::cmdStartBackup_Click()
{
    // An empty folder box does nothing and shows no message.
    if (TrimSpaces(ui->txtPath->text()).isEmpty())
        return;
    if (!Msg::askYesNo(QStringLiteral("Are you sure to proceed with Backup ?")))
        return;
    // The busy cursor is restored before every message, so no message appears under it.
    WaitCursor wait;
    const QString database = LiveDatabase();
    if (database.isEmpty() || !FileExists(database)) {
        wait.restore();
        DatabaseNotFound();
        return;
    }
    // The folder is trimmed and stripped of its trailing slash, then written back, so the box
    // shows exactly the folder that was used.
    const QString folder = WithoutTrailingSlash(TrimSpaces(ui->txtPath->text()));
    ui->txtPath->setText(folder);
    QString error;
    const DatabaseFile::BackupResult result = DatabaseFile::Backup(database, folder, &error);
    wait.restore();
    switch (result) {
    case DatabaseFile::BackupResult::Taken:
        Msg::information(QStringLiteral("Backup Successfull."));
        break;
    case DatabaseFile::BackupResult::Damaged:
        Msg::critical(QStringLiteral("The database is damaged: the backup was not taken.\n"
                                     "Please use Check & Repair Errors in Database first."));
        break;
    case DatabaseFile::BackupResult::Failed:
        Msg::critical(error);
        break;
    }
}

void frmDataBackup::cmdRepair_Click()
{
    WaitCursor wait;
    const QString database = LiveDatabase();
    if (database.isEmpty() || !FileExists(database)) {
        wait.restore();
        DatabaseNotFound();
        return;
    }
    auto fail = [&wait](const QString &text) {
        wait.restore();
        Msg::critical(text);
    };
    // A database file made read-only gets its owner's write permission back.
    QFile file(database);
    // Permissions are changed only when the owner's write bit is missing.
    if (!(file.permissions() & QFileDevice::WriteOwner)
        && !file.setPermissions(file.permissions() | QFileDevice::WriteOwner))
        return fail(file.errorString());
    // The work file of an earlier way of repairing goes, unless the settings
    // name that very file as the database.
    QFile work(QFileInfo(database).absoluteDir().filePath(QStringLiteral("Temp.db")));
    // Comparing canonical paths keeps Temp.db when the settings name that very file, under any
    // spelling, as the database.
    if (work.exists() && QFileInfo(work).canonicalFilePath() != QFileInfo(database).canonicalFilePath()
        && !work.remove())
        return fail(work.errorString());
    // Nothing of this program holds the file while it is compacted.
    CloseConnection();
    TavelinDE::release();

    QString text;
    // Any result other than Sound shows the text that CheckAndCompact wrote.
    if (DatabaseFile::CheckAndCompact(database, &text) != DatabaseFile::CheckResult::Sound)
        return fail(text);
    wait.restore();
    Msg::information(QStringLiteral("Your Database is OK."));
}
