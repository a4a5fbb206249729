/*
 * Settles purge plans left on this workstation by purges that did not finish. Settle lists the
 * plan and work files, reads the open database's identity, and sorts the plans by header into this
 * database's and others'. Plans of other databases are only announced, and unreadable plans are
 * reported and block purging. For its own plans, Settle takes the save lock through
 * OldRecords::Begin and removes a leftover work file. It then runs SettleHeld on each plan, which
 * feeds every index record into a PlanSettlement before putting back or deleting the plan's files
 * and removing the plan.
 */
#include "admin/InterruptedPurge.h"

#include "data/Connection.h"
#include "data/DatabaseIdentity.h"
#include "data/OldRecords.h"
#include "platform/DurableFiles.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

namespace InterruptedPurge {

namespace {

const QString kSeeHelp = QStringLiteral("(see Help, \"Old Records\")");

// The message for a plan of this database that stays.
QString unsettledText(const Outcome &outcome)
{
    // A stopped settlement comes first: files after the stop were not looked at, so a list of
    // unsettled files would be incomplete.
    if (!outcome.files.stopped.isEmpty())
        return QStringLiteral("The connection to the database was lost while the files of an earlier purge were "
                              "settled:\n%1\nThe files not settled stay set aside under names ending in "
                              ".tavelin-purged until the next login %2.")
            .arg(outcome.files.stopped, kSeeHelp);
    // A failure to read the records or remove the plan takes the place of any file list.
    if (!outcome.failure.isEmpty())
        return outcome.failure;
    // The wording depends on whether any of the plan's records is still present, since that
    // decides whether its files should have come back.
    const QString intro = outcome.recordsDeleted
        ? QStringLiteral("An earlier purge deleted its records, but these of its files, set aside under names ending "
                         "in .tavelin-purged, could not be deleted or put back; the next login tries again %1:\n")
        : QStringLiteral("An interrupted purge could not put back or delete these files, set aside under names "
                         "ending in .tavelin-purged; the next login tries again %1:\n");
    return intro.arg(kSeeHelp) + ListedFiles(outcome.files.unsettled);
}

} // namespace

// All records are read before any file is touched: a file is kept if any record names it or holds
// one of the plan's ids, which only the full pass can tell.
Outcome SettleHeld(const PurgePlan &plan, const QString &planFile, PurgeSteps::Step step,
                   OldRecords::KeepAlive &keepAlive, std::function<bool(qint32, const QString &)> seen,
                   const FilesDone &progress)
{
    Outcome outcome;
    PlanSettlement settlement(plan, step);
    if (seen)
        settlement.SkipExamining(std::move(seen));
    QString error;
    // The callback returns keepAlive.Between's answer, with its error written to the same error
    // string that a failing read reports.
    if (!OldRecords::ReadAll(
            [&](qint32 id, const QString &path) {
                settlement.Record(id, path);
                return keepAlive.Between(&error);
            },
            &error)) {
        outcome.failure = error;
        return outcome;
    }
    outcome.recordsDeleted = settlement.RecordsDeleted();
    outcome.files = settlement.Settle([&keepAlive](QString *e) { return keepAlive.Between(e); }, progress);
    // The plan file goes only once every file is settled, and only when the reads succeeded; the
    // plan's stamp is passed along with it.
    if (outcome.files.done() && !PurgePlan::Remove(planFile, plan.stamp, &error))
        outcome.failure = error;
    return outcome;
}

bool Settle(When when, const FilesDone &progress)
{
    // Before a purge, every message says first that it did not run.
    const QString notRun = when == When::BeforePurge
        ? QStringLiteral("This purge did not run: an earlier purge on this workstation is not settled.\n")
        : QString();
    const auto report = [&notRun](const QString &text, Msg::Icon icon = Msg::Icon::Critical) {
        Msg::show(notRun + text, icon);
    };

    QString error;
    QStringList plans, workFiles;
    if (!PurgePlan::List(&plans, &workFiles, &error)) {
        report(error);
        return false;
    }
    // With no plan or work file, the database identity and settings are never read.
    if (plans.isEmpty() && workFiles.isEmpty())
        return true;

    QString identity;
    if (!DatabaseIdentity::Read(*gConnection, &identity, &error)) {
        report(error);
        return false;
    }
    const PurgePlan::Database database = PurgePlan::DatabaseOf(DbSettings::load(), identity, &error);
    if (!database.isValid()) {
        report(error);
        return false;
    }

    bool mayPurge = true;
    const auto unreadable = [&](const QString &why) {
        report(QStringLiteral("The record of an interrupted purge cannot be read:\n") + why
               + QStringLiteral("\nThe files it names stay set aside, and no purge starts while it is there. See "
                                "Help, \"Old Records\"."));
        mayPurge = false;
    };
    // Which plans are this database's: their headers tell, without the lock.
    QStringList ours;
    for (const QString &file : plans) {
        PurgePlan plan;
        // The header alone is read first. A matching plan is read in full later, under the lock.
        // Any other plan is read in full here to tell missing from unreadable.
        if (PurgePlan::Read(file, &plan, &error, PurgePlan::Part::Header) == PurgePlan::ReadResult::Read
            && plan.database.isOf(database)) {
            ours << file;
            continue;
        }
        switch (PurgePlan::Read(file, &plan, &error)) {
        case PurgePlan::ReadResult::Missing:
            break;
        case PurgePlan::ReadResult::Unreadable:
            unreadable(error);
            break;
        case PurgePlan::ReadResult::Read:
            // Before a purge, a plan of another database is passed over silently and does not stop
            // the purge.
            if (when != When::AtLogin)
                break;
            // Never the database just opened named as another.
            if (plan.database.name == database.name
                || (!plan.database.path.isEmpty() && plan.database.path == database.path))
                Msg::exclamation(QStringLiteral("A purge of another database that was at %1 did not finish on this "
                                                "workstation; the database there now is not that one. Its files "
                                                "stay set aside %2.")
                                     .arg(plan.database.name, kSeeHelp));
            else
                Msg::exclamation(QStringLiteral("A purge of the database %1 did not finish on this workstation. "
                                                "Its files are put back or deleted at the next login to that "
                                                "database.")
                                     .arg(plan.database.name));
            break;
        }
    }
    // The work file of this database's plan is derived from its plan file's name, so a
    // half-written plan of this database is found even without a plan file.
    const QString ourWorkFile = PurgePlan::WorkFileOf(PurgePlan::FileFor(database));
    const bool workFileLeft = workFiles.contains(ourWorkFile);
    if (ours.isEmpty() && !workFileLeft)
        return mayPurge;

    // From here on under the save lock, as a purge holds it: no purge of
    // this database writes or removes a plan meanwhile.
    WaitCursor wait;
    if (!OldRecords::Begin(&error)) {
        // A wait on the lock is shown as an exclamation rather than a critical error.
        const bool lockWait = gConnection->lastFailureWasLockWait();
        // The cursor is restored before any message box appears.
        wait.restore();
        report(error, lockWait ? Msg::Icon::Exclamation : Msg::Icon::Critical);
        return false;
    }
    QStringList problems;
    if (workFileLeft && !DurableFiles::Remove(ourWorkFile, &error))
        problems << error;
    OldRecords::KeepAlive keepAlive;
    for (const QString &file : ours) {
        PurgePlan plan;
        const PurgePlan::ReadResult read = PurgePlan::Read(file, &plan, &error);
        if (read == PurgePlan::ReadResult::Missing)
            continue; // settled meanwhile, by another program sharing this data folder
        if (read == PurgePlan::ReadResult::Unreadable) {
            wait.restore();
            unreadable(error);
            continue;
        }
        // No seen filter is passed here, so every index record counts towards keeping a file.
        const Outcome outcome = SettleHeld(plan, file, PurgeSteps::Step::Settled, keepAlive, {}, progress);
        if (!outcome.done())
            problems << unsettledText(outcome);
        // A stopped settlement means the connection or lock was lost, so the remaining plans are
        // left for a later run.
        if (!outcome.files.stopped.isEmpty())
            break;
    }
    // Nothing was written: the transaction only held the lock.
    gConnection->rollbackTrans();
    wait.restore();
    for (const QString &problem : problems)
        report(problem);
    // For example, if one plan was unreadable and every own plan settled, problems is empty but
    // mayPurge is false, so false is returned.
    return mayPurge && problems.isEmpty();
}

} // namespace InterruptedPurge
