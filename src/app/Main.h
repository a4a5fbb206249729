#pragma once

// Start-up: ends at once when another copy runs, else shows the login window
// and runs the program until its last window closes.
int Main(int argc, char *argv[]);
