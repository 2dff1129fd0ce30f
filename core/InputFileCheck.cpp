#include "InputFileCheck.h"

#include "CoreTexts.h"
#include "FileQueries.h"

namespace kalvento {

std::optional<std::string> CheckedInputFile(TConversionHost& host) {
    std::string inputName = host.GetInputName();
    const std::string_view refusal = inputName.empty()            ? texts::InputNameMissing
                                     : !IsExistingFile(inputName) ? texts::InputFileMissing
                                                                  : std::string_view();
    if (!refusal.empty()) {
        host.MakeSound(TBeepKind::Default);
        host.ShowNotice(refusal);
        return std::nullopt;
    }
    return inputName;
}

}  // namespace kalvento
