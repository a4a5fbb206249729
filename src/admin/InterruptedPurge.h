#pragma once

// Purges with files that did not finish on this workstation (the program
// ended, the machine lost power): their plans are settled at the next login,
// and before a purge begins.
namespace InterruptedPurge {

// On gConnection (open, no transaction): settles the plan of the open
// database, holding the index records' save lock from reading the records to
// its last file; at login names each plan of another database in an
// exclamation; reports each plan that cannot be read. Shows its own messages. Answers
// whether a purge may begin: no plan of this database is left and every
// plan could be read. Without plans it looks at one folder and does nothing
// else.
enum class When { AtLogin, BeforePurge };
bool Settle(When when);

} // namespace InterruptedPurge
