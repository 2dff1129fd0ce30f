#pragma once

#include "cli/CommandLine.h"
#include "cli/Conversion.h"
#include "core/actions/ActionOutcome.h"
#include "core/file/FileErrors.h"

namespace kalvento::cli {

// What kalvento-cli tells of a conversion's outcome, and the exit status that is.

// Why a file was left as it was, and the status that is. The text speaks of the file the reason
// concerns: the one converted in place, the input of another file, or the output.
int TellLeftAlone(const TConversionTask& task, const TRunOutcome& outcome);

// A conversion that succeeded says so, unless -q or it is a filter: a filter that succeeds is
// silent, as the usual tools are.
void TellComplete(const TCommandLine& command, const TConversionTask& task,
                  const TRunOutcome& outcome);

// A failure that ended a conversion, with the file it concerns.
void TellFailure(const TConversionTask& task, const EInOutError& failure);

}  // namespace kalvento::cli
