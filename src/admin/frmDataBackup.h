#pragma once
#include "app/ChildForm.h"

#include <memory>

namespace Ui {
class frmDataBackup;
}

// Works on the database file itself: checks and compacts it in place, and
// copies it as Backup.db into a chosen folder. Both act only on the computer
// that holds the SQLite file the settings name.
class frmDataBackup : public ChildForm
{
    Q_OBJECT
public:
    explicit frmDataBackup(QWidget *parent = nullptr);
    ~frmDataBackup() override;

public slots:
    void cmd_Click();
    void cmdBrowse_Click();
    void cmdStartBackup_Click();
    void cmdRepair_Click();

protected:
    void EscapePressed() override;

private:
    void Form_Load();
    // Whether a file (not a folder) exists at path.
    bool FileExists(const QString &path) const;
    // The database file on this computer: the SQLite file the settings
    // name, or the empty text when they name a PostgreSQL server.
    QString LiveDatabase() const;
    void DatabaseNotFound();

    std::unique_ptr<Ui::frmDataBackup> ui;
};
