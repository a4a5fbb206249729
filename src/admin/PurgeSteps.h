#pragma once
#include <functional>

// Points of a purge and of its settling at which the tests end, pause or
// watch the process.
namespace PurgeSteps {
enum class Step {
    PlanPiece,   // one more piece of the plan in its work file (done: how many)
    PlanWritten, // the plan is on the disk, no file moved yet
    SetAside,    // one more file moved aside (done: how many)
    Committed,   // the records' deletion committed; the lock not taken again yet
    Deleted,     // one more file of the purge's own plan decided (done: how many)
    Settled,     // one more file of an earlier plan put back or deleted
};
void setHandler(std::function<void(Step step, int done)> handler);
void Reached(Step step, int done = 0);
} // namespace PurgeSteps
