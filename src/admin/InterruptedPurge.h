#pragma once
#include "admin/OldRecordFiles.h"
#include "admin/PurgePlan.h"
#include "admin/PurgeSteps.h"

namespace OldRecords {
class KeepAlive;
}

// Purges with files that did not finish on this workstation (the program
// ended, the machine lost power): their plans are settled at the next login,
// and before a purge begins. A purge's own files are decided the same way
// once its deletion has committed.
namespace InterruptedPurge {

// On gConnection (open, no transaction): settles the plans of the open
// database, holding the index records' save lock from reading a plan to its
// removal; removes the work file of a plan of it that was cut short while
// being written; at login names each plan of another database in an
// exclamation; reports each plan that cannot be read. Shows its own
// messages; before a purge they say that the purge did not run. progress
// is told how far the files of a plan are. Answers whether a purge may
// begin: no plan of this database is left and every plan could be read.
// Without plans it looks at one folder and does nothing else.
enum class When { AtLogin, BeforePurge };
bool Settle(When when, const FilesDone &progress = {});

// Settles one plan while gConnection holds the save lock: reads every index
// record again, puts back or deletes the files, and removes the plan file
// (only the one the plan was read from, or written as) once none of its
// files is left aside.
struct Outcome
{
    PlanSettlement::Result files;
    bool recordsDeleted = false; // none of the plan's records is present
    QString failure;             // reading, or removing the plan, failed
    bool done() const { return files.done() && failure.isEmpty(); }
};
Outcome SettleHeld(const PurgePlan &plan, const QString &planFile, PurgeSteps::Step step,
                   OldRecords::KeepAlive &keepAlive, std::function<bool(qint32, const QString &)> seen,
                   const FilesDone &progress);

} // namespace InterruptedPurge
