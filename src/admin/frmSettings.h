#pragma once
#include "app/ChildForm.h"

#include <QDate>
#include <array>
#include <memory>

class QLineEdit;

namespace Ui {
class frmSettings;
}

// The settings window: the viewer programs of this workstation, the captions
// of the classification levels and titles (table FieldCaptions, shared by
// all workstations), and the purge of old index records, which only the user
// whose UserID is 1 may run.
class frmSettings : public ChildForm
{
    Q_OBJECT
public:
    explicit frmSettings(QWidget *parent = nullptr);
    ~frmSettings() override;

    // The cut-off day as the confirmation question writes it: two-digit day,
    // the locale's short month name, four-digit year, joined by the locale's
    // date separator.
    static QString CutoffText(const QDate &date);

public slots:
    // 0 Save, 1 Close, 2..5 Browse for the Image, Word, Excel and PDF viewer.
    void cmd_Click(int index);
    // Lets the user choose the program for one kind ("Image", "Word",
    // "Excel", "PDF"); stores nothing.
    void BrowseViewer(const QString &kind);
    void SaveSettings();
    // "Proceed": deletes the index records dated before the chosen day, and
    // their files when asked.
    void cmdDelete_Click();
    // The check box's caption toggles it, also while the box is disabled.
    void lblDeleteFiles_Click();

protected:
    void EscapePressed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    // The purge after the confirmation, on gConnection; sets the progress
    // text. The transaction may still be open when nothing was deleted.
    struct PurgeResult
    {
        bool deleted = false; // the records' deletion committed
        int count = 0;        // the records found before the deletion
        QString message;      // for a message box; empty: none
    };
    PurgeResult PurgeOldRecords(const QDate &cutoff, bool withFiles);
    void ShowProgress(const QString &text);
    // The path boxes in the order Image, Word, Excel, PDF; the caption boxes
    // in the column order of FieldCaptions.
    std::array<QLineEdit *, 4> PathBoxes() const;
    std::array<QLineEdit *, 6> CaptionBoxes() const;

    std::unique_ptr<Ui::frmSettings> ui;
    // Whether the captions were read at load; if not, Save leaves them alone.
    bool m_captionsRead = false;
};
