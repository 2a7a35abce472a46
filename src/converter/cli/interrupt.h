// Ctrl-C in varnel-convert: SIGINT only raises a flag; the run stops starting files, lets the
// ones in flight finish (each output appears whole or not at all) and ends with its summary.
#pragma once

namespace varnel {

// Catches SIGINT from now on.
void CatchInterrupt();
// True once SIGINT arrived.
bool Interrupted();

}  // namespace varnel
