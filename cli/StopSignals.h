#pragma once

namespace kalvento::cli {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP stop a conversion as 中止 does: the first asks the run to
// stop, and interrupts whatever waits; a second ends the program at once, as the signal would.
void CatchStopSignals();

// The signal that asked for a stop, or 0 while none has.
int StopSignal() noexcept;

// The exit status of a run that a signal stopped: 128 + its number (130 for Ctrl-C).
int StoppedStatus() noexcept;

// Ends the program at once with the status, what it wrote on its standard streams written out:
// for a stop that finds a worker blocked where no signal reaches it, which nothing may wait for.
[[noreturn]] void EndAtOnce(int status) noexcept;

}  // namespace kalvento::cli
