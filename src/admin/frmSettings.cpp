#include "admin/frmSettings.h"
#include "ui_frmSettings.h"

#include "admin/InterruptedPurge.h"
#include "admin/OldRecordFiles.h"
#include "admin/PurgeSteps.h"

#include "app/ChildWindow.h"
#include "data/Connection.h"
#include "data/DatabaseIdentity.h"
#include "data/FieldCaptions.h"
#include "data/GenMod.h"
#include "data/OldRecords.h"
#include "data/Rights.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TextBoxes.h"
#include "platform/WaitCursor.h"

#include <QFile>
#include <QLocale>
#include <QMouseEvent>

namespace {
// The viewer kinds in the order of their boxes and Browse buttons (cmd_2..cmd_5).
const auto &kKinds = AppSettings::ViewerKinds;

// Where the Browse dialog starts: the system's folder of programs.
const char *const kProgramFolder = "/usr/bin";

const char *const kBuiltInCaptions[FieldCaptions::Count] = {
    "Document Type",           "Document Category", "Document Sub-Category",
    "Document Child Category", "Document Title 1",  "Document Title 2"};

QString settingKey(int kind) { return QStringLiteral("Settings/") + QLatin1String(kKinds[kind]); }
} // namespace

frmSettings::frmSettings(QWidget *parent)
    : ChildForm(parent)
    , ui(std::make_unique<Ui::frmSettings>())
{
    ChildWindowPrologue(this);
    ui->setupUi(this);
    ApplyTextLimits(this);

    // No button reacts to Enter; Esc presses Close.
    const QList<QPushButton *> buttons = {ui->cmd_0, ui->cmd_1, ui->cmd_2, ui->cmd_3, ui->cmd_4, ui->cmd_5};
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setDefault(false);
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { cmd_Click(i); });
    }
    ui->cmdDelete->setDefault(false);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmSettings::cmdDelete_Click);
    ui->lblDeleteFiles->installEventFilter(this);

    // The progress text keeps its place while hidden, so that showing it
    // moves nothing and it can be painted at once.
    QSizePolicy policy = ui->lblProcess->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    ui->lblProcess->setSizePolicy(policy);
    ui->lblProcess->hide();

    Form_Load();
}

frmSettings::~frmSettings() = default;

std::array<QLineEdit *, 4> frmSettings::PathBoxes() const
{
    return {ui->txtImagePath, ui->txtWordPath, ui->txtExcelPath, ui->txtPDFPath};
}

std::array<QLineEdit *, 6> frmSettings::CaptionBoxes() const
{
    return {ui->txtDocType, ui->txtDocCat, ui->txtDocSubCat, ui->txtDocChildCat, ui->txtDocTitle1, ui->txtDocTitle2};
}

void frmSettings::Form_Load()
{
    // Only the user whose UserID is 1 may purge, whatever the rights level.
    const bool mayPurge = gUserID == 1;
    ui->cmdDelete->setEnabled(mayPurge);
    ui->dtpDelete->setEnabled(mayPurge);
    ui->chkFiles->setEnabled(mayPurge);

    const auto paths = PathBoxes();
    for (int i = 0; i < int(paths.size()); ++i) {
        SetStoredText(paths[i], TrimSpaces(AppSettings::value(settingKey(i)).toString()));
    }

    WaitCursor wait;
    m_captionsRead = false;
    if (OpenConnection()) {
        FieldCaptions captions;
        QString error;
        if (ReadFieldCaptions(&captions, &error)) {
            const auto boxes = CaptionBoxes();
            for (int i = 0; i < FieldCaptions::Count; ++i) {
                SetStoredText(boxes[i],
                              captions.stored ? captions.text[i] : QString::fromLatin1(kBuiltInCaptions[i]));
            }
            m_captionsRead = true;
        }
        CloseConnection();
        if (!m_captionsRead) {
            wait.restore();
            Msg::critical(error);
        }
    }
    // Captions that could not be read are not offered for editing: a save
    // would otherwise replace the stored ones with empty boxes.
    for (QLineEdit *box : CaptionBoxes())
        box->setEnabled(m_captionsRead);
}

void frmSettings::EscapePressed()
{
    ui->cmd_1->click();
}

void frmSettings::cmd_Click(int index)
{
    switch (index) {
    case 0: SaveSettings(); break;
    case 1: CloseWindow(); break;
    case 2:
    case 3:
    case 4:
    case 5: BrowseViewer(QLatin1String(kKinds[index - 2])); break;
    default: break;
    }
}

void frmSettings::BrowseViewer(const QString &kind)
{
    int i = 0;
    while (i < 4 && kind != QLatin1String(kKinds[i]))
        ++i;
    if (i == 4)
        return;
    // Programs here have no ending of their own, so every file is offered.
    const QString description = kind + QStringLiteral(" Viewer / Editor");
    const QString name = FileDialogs::getOpenFileName(this, description, QLatin1String(kProgramFolder),
                                                      description + QStringLiteral(" (*)"));
    if (TrimSpaces(name).isEmpty())
        return;
    PathBoxes()[i]->setText(name);
    PathBoxes()[i]->setCursorPosition(0);
}

void frmSettings::SaveSettings()
{
    if (gUserRights == QLatin1String("User")) {
        Msg::exclamation(QStringLiteral("You donot have rights to Save or Modify data."));
        return;
    }
    const auto boxes = PathBoxes();
    QString paths[4];
    bool anyPath = false;
    for (int i = 0; i < 4; ++i) {
        paths[i] = TrimSpaces(boxes[i]->text());
        anyPath = anyPath || !paths[i].isEmpty();
    }
    // Without any program chosen nothing is stored, the captions neither.
    if (!anyPath)
        return;

    for (int i = 0; i < 4; ++i)
        AppSettings::setValue(settingKey(i), paths[i]);
    if (!AppSettings::sync()) {
        Msg::critical(QStringLiteral("The settings could not be written."));
        return;
    }

    if (m_captionsRead) {
        if (!OpenConnection())
            return;
        QString texts[FieldCaptions::Count];
        const auto captions = CaptionBoxes();
        for (int i = 0; i < FieldCaptions::Count; ++i)
            texts[i] = StoredForm(captions[i]->text());
        QString error;
        if (!gConnection->beginSave(QStringLiteral("FieldCaptions"), &error) || !ReplaceFieldCaptions(texts, &error)
            || !gConnection->commitTrans(&error)) {
            const bool lockWait = gConnection->lastFailureWasLockWait();
            gConnection->rollbackTrans();
            CloseConnection();
            Msg::show(error, lockWait ? Msg::Icon::Exclamation : Msg::Icon::Critical);
            return;
        }
        CloseConnection();
    }
    Msg::information(QStringLiteral("Settings saved successfully."));
    CloseWindow();
}

// ---- the purge of old records

QString frmSettings::CutoffText(const QDate &date)
{
    const QLocale locale;
    // The separator of the locale's short date format ("/" in English).
    QString separator = QStringLiteral("/");
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && c != QLatin1Char('\'')) {
            separator = c;
            break;
        }
    }
    return locale.toString(date, QStringLiteral("dd")) + separator + locale.toString(date, QStringLiteral("MMM"))
        + separator + locale.toString(date, QStringLiteral("yyyy"));
}

bool frmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lblDeleteFiles && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblDeleteFiles_Click();
        return true;
    }
    return ChildForm::eventFilter(watched, event);
}

void frmSettings::lblDeleteFiles_Click()
{
    ui->chkFiles->setChecked(!ui->chkFiles->isChecked());
}

void frmSettings::ShowProgress(const QString &text)
{
    ui->lblProcess->setText(text);
    // Painted now: the work that follows keeps the event loop busy.
    ui->lblProcess->repaint();
}

void frmSettings::cmdDelete_Click()
{
    // The button is disabled for everybody else; the purge checks again.
    if (gUserID != 1)
        return;
    ui->lblProcess->hide();
    const QDate cutoff = ui->dtpDelete->date();
    if (!Msg::askYesNo(QStringLiteral("Confirm once again whether to proceed or not.") + QLatin1Char('\n')
                       + QStringLiteral("All records before ") + CutoffText(cutoff)
                       + QStringLiteral(" will be deleted.")))
        return;
    // Never the result of an earlier purge while this one runs.
    ui->lblProcess->setText(QStringLiteral("Processing"));
    ui->lblProcess->show();
    const QString noneDeleted = QStringLiteral("No records were deleted.");
    if (!OpenConnection()) {
        ui->lblProcess->setText(noneDeleted);
        return;
    }
    // A purge of this database that did not finish is settled first; while
    // it cannot be, no purge begins.
    if (!InterruptedPurge::Settle(InterruptedPurge::When::BeforePurge)) {
        CloseConnection();
        ui->lblProcess->setText(noneDeleted);
        return;
    }

    const PurgeResult result = PurgeOldRecords(cutoff, ui->chkFiles->isChecked());
    if (gConnection->inTransaction())
        gConnection->rollbackTrans();
    CloseConnection();
    ui->lblProcess->setText(result.deleted
                                ? QStringLiteral("Processed ") + QString::number(result.count) + QStringLiteral(" records.")
                                : noneDeleted);
    if (!result.message.isEmpty())
        Msg::critical(result.message);
}

frmSettings::PurgeResult frmSettings::PurgeOldRecords(const QDate &cutoff, bool withFiles)
{
    PurgeResult result;
    QString error;
    // The database's identity is committed before a plan names it.
    PurgePlan::Database database;
    if (withFiles) {
        QString identity;
        if (DatabaseIdentity::Ensure(*gConnection, &identity, &error))
            database = PurgePlan::DatabaseOf(DbSettings::load(), identity, &error);
        if (!database.isValid()) {
            result.message = QStringLiteral("The purge stopped: no record was deleted, and every file is in its "
                                            "place.\n")
                + error;
            return result;
        }
    }
    if (!OldRecords::Begin(&error)) {
        result.message = error;
        return result;
    }
    const QString progress = QStringLiteral("Please wait. Processing %1 records....");
    if (!withFiles) {
        result.count = OldRecords::Count(cutoff);
        ShowProgress(progress.arg(result.count));
        result.deleted = OldRecords::Delete(cutoff, &error) && gConnection->commitTrans(&error);
        if (!result.deleted)
            result.message = error;
        return result;
    }
    QList<qint32> indexIds;
    QStringList paths;
    if (!OldRecords::ReadOld(cutoff, &indexIds, &paths, &error)) {
        result.message = error;
        return result;
    }
    result.count = int(paths.size());
    ShowProgress(progress.arg(result.count));

    // A file that a kept record still names stays; a file that is already
    // gone (or goes for an earlier record) counts as deleted. The files go
    // only once the rows' deletion has committed; until then they are set
    // aside, and the plan of what is set aside is on the disk before the
    // first file moves. Long work on files keeps the transaction alive.
    OldRecords::KeepAlive keepAlive;
    OldRecordFiles files([&keepAlive](QString *e) { return keepAlive.Between(e); });
    const QString stopped = QStringLiteral("The purge stopped: no record was deleted");
    if (!OldRecords::ReadKept(
            cutoff,
            [&](qint32 id, const QString &path) {
                files.Keep(id, path);
                return keepAlive.Between(&error);
            },
            &error)
        || !files.Plan(indexIds, paths, &error) || !files.WritePlan(database, cutoff, &error)) {
        result.message = stopped + QStringLiteral(", and every file is in its place.\n") + error;
        return result;
    }
    OldRecordFiles::Trouble trouble;
    QString cause = QStringLiteral("This file could not be set aside:\n");
    bool movedAside = files.MoveAside(&trouble);
    if (movedAside && (!OldRecords::Delete(cutoff, &error) || !gConnection->commitTrans(&error))) {
        movedAside = false;
        cause = QStringLiteral("The records could not be deleted:\n");
        trouble.reason = error;
        // A failed statement may have ended the transaction (PostgreSQL
        // takes no other statement in it): the files go back under the
        // lock of a new one, or without it when that cannot be had (no
        // record was deleted, so putting them back is always right).
        gConnection->rollbackTrans();
        const bool locked = OldRecords::Begin(&error);
        files.PutBack(&trouble);
        if (locked)
            gConnection->rollbackTrans();
    }
    if (!movedAside) {
        if (trouble.lockLost)
            cause = QStringLiteral("The connection to the database was lost:\n");
        const bool allBack = trouble.leftAside.isEmpty() && !trouble.lockLost;
        result.message = stopped + (allBack ? QStringLiteral(", and every file is back in its place. ") : QStringLiteral(". "))
            + cause + trouble.reason;
        if (!trouble.leftAside.isEmpty())
            result.message += QStringLiteral("\nThese files stay set aside under names ending in .tavelin-purged until "
                                             "the next login puts them back (see Help, \"Old Records\"):\n")
                + ListedFiles(trouble.leftAside);
        return result;
    }
    result.deleted = true;
    PurgeSteps::Reached(PurgeSteps::Step::Committed);
    if (files.planFile().isEmpty())
        return result;

    // The files are decided as a login settles a plan: under the save lock
    // again, after any save that was waiting for it, with the records read
    // again; only what the first reading did not see is examined.
    const QString deleted = QStringLiteral("%1 records were deleted. ").arg(result.count);
    const QString laterLogin = QStringLiteral("Their files stay set aside under names ending in .tavelin-purged, and "
                                              "the next login deletes them or puts them back (see Help, \"Old "
                                              "Records\").\n");
    if (!OldRecords::BeginAgain(&error)) {
        result.message = deleted + laterLogin + error;
        return result;
    }
    OldRecords::KeepAlive again;
    const InterruptedPurge::Outcome outcome = InterruptedPurge::SettleHeld(
        files.plan(), files.planFile(), PurgeSteps::Step::Deleted, again,
        [&files](qint32 id, const QString &path) { return files.WasKept(id, path); }, {});
    gConnection->rollbackTrans();
    if (!outcome.files.stopped.isEmpty() || !outcome.failure.isEmpty())
        result.message = deleted + QStringLiteral("Not all of their files could be dealt with: ")
            + (outcome.failure.isEmpty() ? outcome.files.stopped : outcome.failure) + QLatin1Char('\n')
            + laterLogin.trimmed();
    else if (!outcome.files.unsettled.isEmpty())
        result.message = deleted + QStringLiteral("These of their files could not be deleted and stay set aside under "
                                                  "names ending in .tavelin-purged; the next login tries again (see "
                                                  "Help, \"Old Records\"):\n")
            + ListedFiles(outcome.files.unsettled);
    return result;
}
