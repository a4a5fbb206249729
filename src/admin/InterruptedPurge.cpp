#include "admin/InterruptedPurge.h"

#include "admin/OldRecordFiles.h"
#include "admin/PurgePlan.h"
#include "data/Connection.h"
#include "data/OldRecords.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

namespace InterruptedPurge {

namespace {

constexpr int kListedFiles = 20;

// Settles the plan; false (after its message) when it stays.
bool settle(const QString &planFile, const PurgePlan &plan)
{
    QString error;
    WaitCursor wait;
    // The save lock as a purge takes it: held, however long the files take.
    if (!OldRecords::Begin(&error)) {
        const bool lockWait = gConnection->lastFailureWasLockWait();
        wait.restore();
        Msg::show(error, lockWait ? Msg::Icon::Exclamation : Msg::Icon::Critical);
        return false;
    }
    PlanSettlement settlement(plan);
    const bool read = OldRecords::ReadAll(
        [&settlement](qint32 id, const QString &path) { settlement.Record(id, path); }, &error);
    QStringList unsettled;
    if (read)
        unsettled = settlement.Settle();
    // Nothing was written: the transaction only held the lock.
    gConnection->rollbackTrans();
    if (read && unsettled.isEmpty() && PurgePlan::Remove(planFile, &error))
        return true;
    wait.restore();
    if (!unsettled.isEmpty()) {
        const qsizetype more = unsettled.size() - kListedFiles;
        if (more > 0) {
            unsettled.resize(kListedFiles);
            unsettled << QStringLiteral("and %1 more").arg(more);
        }
        error = QStringLiteral("An interrupted purge could not put back or delete these files, set aside under "
                               "names ending in .tavelin-purged; the next login tries again (see Help, "
                               "\"Old Records\"):\n")
            + unsettled.join(QLatin1Char('\n'));
    }
    Msg::critical(error);
    return false;
}

} // namespace

bool Settle(When when)
{
    QString error;
    const QStringList plans = PurgePlan::List(&error);
    if (!error.isEmpty()) {
        Msg::critical(error);
        return false;
    }
    if (plans.isEmpty())
        return true;

    const PurgePlan::Database database = PurgePlan::DatabaseOf(DbSettings::load(), &error);
    if (!database.isValid()) {
        Msg::critical(error);
        return false;
    }
    bool mayPurge = true;
    for (const QString &file : plans) {
        PurgePlan plan;
        switch (PurgePlan::Read(file, &plan, &error)) {
        case PurgePlan::ReadResult::Missing:
            break;
        case PurgePlan::ReadResult::Unreadable:
            Msg::critical(QStringLiteral("The record of an interrupted purge cannot be read:\n") + error
                          + QStringLiteral("\nThe files it names stay set aside, and no purge starts while it is "
                                           "there. See Help, \"Old Records\"."));
            mayPurge = false;
            break;
        case PurgePlan::ReadResult::Read:
            if (plan.database.key != database.key) {
                if (when == When::AtLogin)
                    Msg::exclamation(QStringLiteral("A purge of the database %1 did not finish on this workstation. "
                                                    "Its files are put back or deleted at the next login to "
                                                    "that database.")
                                         .arg(plan.database.name));
            } else if (!settle(file, plan)) {
                mayPurge = false;
            }
            break;
        }
    }
    return mayPurge;
}

} // namespace InterruptedPurge
