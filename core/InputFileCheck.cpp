/*
 * Reads the input name from the host and refuses an empty name first, then a name of no existing
 * file; either refusal beeps and shows its text before being returned.
 */
#include "core/InputFileCheck.h"

#include "core/CoreTexts.h"
#include "core/FileQueries.h"

namespace kalvento {

TCheckedInput CheckInputFile(TConversionHost& host) {
    TCheckedInput checked{host.GetInputName(), std::nullopt};
    if (checked.Name.empty()) {
        checked.Refusal = TRefusal::InputNameMissing;
    } else if (!IsExistingFile(checked.Name)) {
        checked.Refusal = TRefusal::InputFileMissing;
    }
    if (checked.Refusal) {
        host.MakeSound(TBeepKind::Default);
        host.ShowNotice(texts::RefusalText(*checked.Refusal));
    }
    return checked;
}

}  // namespace kalvento
