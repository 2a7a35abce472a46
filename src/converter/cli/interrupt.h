// Stopping varnel-convert: Ctrl-C (SIGINT), SIGTERM and SIGHUP (what a batch system, a container
// runtime or a closed terminal sends) and a closed standard output (SIGPIPE: `| head`) all stop a
// run the same way. No new file starts; the ones in flight finish (each output appears whole or
// not at all); the summary is printed and the exit status is 128 + the signal. A second signal
// ends the process at once, after removing the temporary files of the outputs in flight.
#pragma once

namespace varnel {

// From now on the stop signals are taken by a thread of their own instead of interrupting
// whichever thread they hit, and SIGPIPE is ignored (a write to a closed pipe fails with EPIPE
// instead; report it with NoteClosedOutput). Call before any other thread starts, so that every
// thread inherits the blocked signals.
void CatchStopSignals();
// True once a stop signal arrived or the output was found closed.
bool Interrupted();
// The signal that stopped the run (SIGINT, SIGTERM, SIGHUP or SIGPIPE), 0 while none did.
int StopSignal();
// Standard output was found closed (a write failed with EPIPE): stop as SIGPIPE would.
void NoteClosedOutput();

}  // namespace varnel
