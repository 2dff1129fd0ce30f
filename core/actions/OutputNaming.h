#pragma once

#include <string>
#include <string_view>

#include "core/actions/ActionOutcome.h"
#include "core/actions/ConversionHost.h"
#include "core/text/LeadByteSet.h"

namespace kalvento {

// The output name for an input name: "_new" before the extension, memo.txt giving memo_new.txt.
// The extension is what follows the last '.', unless a path separator or ':' comes after that
// '.'; a name without an extension gets "_new" at its end. A '\' that is the second byte of a
// double-byte character is no separator.
std::string DeriveOutputName(std::string_view inputName,
                             const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The auto-set button's check and rule without its feedback: the refusal of the input name, or
// the name derived from it.
TNamingOutcome DeriveCheckedOutputName(std::string_view inputName,
                                       const TLeadByteSet& leadBytes = SystemLeadByteSet());

// The auto-set button's job: checks the input name, then replaces the output name whatever it
// held.
TNamingOutcome AutoSetOutputName(TConversionHost& host,
                                 const TLeadByteSet& leadBytes = SystemLeadByteSet());

// After a drop: derives the output name from the input name only when the output field is empty.
void FillEmptyOutputName(TConversionHost& host,
                         const TLeadByteSet& leadBytes = SystemLeadByteSet());

}  // namespace kalvento
