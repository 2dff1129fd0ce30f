/*
 * Checks that an input name is given and names an existing file. A refusal is told through the
 * host, first with the default beep, then with its box.
 */
#include "core/actions/InputFileCheck.h"

#include "core/actions/CoreTexts.h"
#include "core/file/FileQueries.h"

namespace kalvento {

std::optional<TRefusal> CheckInputName(std::string_view name) {
    // An empty name is refused before any file lookup.
    if (name.empty()) {
        return TRefusal::InputNameMissing;
    }
    if (!IsExistingFile(name)) {
        return TRefusal::InputFileMissing;
    }
    return std::nullopt;
}

TCheckedInput CheckInputFile(TConversionHost& host) {
    TCheckedInput checked{host.GetInputName(), std::nullopt};
    checked.Refusal = CheckInputName(checked.Name);
    if (checked.Refusal) {
        host.MakeSound(TBeepKind::Default);
        host.ShowNotice(texts::RefusalText(*checked.Refusal));
    }
    return checked;
}

}  // namespace kalvento
