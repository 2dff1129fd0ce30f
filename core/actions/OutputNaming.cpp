/*
 * Turns an input file name into an output name by putting "_new" before its extension, or at its
 * end when there is none. DeriveOutputName holds the rule. The other three functions apply it:
 * after the input check, over the host's output field, or only into an empty field.
 */
#include "core/actions/OutputNaming.h"

#include "core/actions/InputFileCheck.h"

namespace kalvento {

namespace {

constexpr std::string_view Marker = "_new";

constexpr bool IsSeparator(char byte) {
    return byte == '\\' || byte == '.' || byte == ':' || byte == '/';
}

}  // namespace

std::string DeriveOutputName(std::string_view inputName, const TLeadByteSet& leadBytes) {
    std::size_t at = inputName.size();
    // Walks back from the end to just past the last separator. For dir/memo.txt it stops with at
    // on the t after the dot, giving dir/memo_new.txt. For dir.d/memo it stops after the slash,
    // and the marker is appended.
    while (at > 0) {
        const std::size_t candidate = at - 1;
        if (!IsSeparator(inputName[candidate])) {
            at = candidate;
        } else if (IsTrailByte(inputName, candidate, leadBytes)) {
            at = candidate - 1;  // the character's lead byte goes with it
        } else {
            break;
        }
    }
    std::string outputName(inputName);
    if (at > 0 && inputName[at - 1] == '.') {
        outputName.insert(at - 1, Marker);
    } else {
        // No extension: the marker ends the name, which keeps the output in the input's folder.
        outputName += Marker;
    }
    return outputName;
}

TNamingOutcome DeriveCheckedOutputName(std::string_view inputName, const TLeadByteSet& leadBytes) {
    if (const std::optional<TRefusal> refusal = CheckInputName(inputName)) {
        return {refusal, {}};
    }
    return {std::nullopt, DeriveOutputName(inputName, leadBytes)};
}

TNamingOutcome AutoSetOutputName(TConversionHost& host, const TLeadByteSet& leadBytes) {
    const TCheckedInput input = CheckInputFile(host);
    if (input.Refusal) {
        return {input.Refusal, {}};
    }
    TNamingOutcome outcome{std::nullopt, DeriveOutputName(input.Name, leadBytes)};
    host.SetOutputName(outcome.OutputName);
    return outcome;
}

void FillEmptyOutputName(TConversionHost& host, const TLeadByteSet& leadBytes) {
    // A name the user typed or set earlier is kept as it is.
    if (!host.GetOutputName().empty()) {
        return;
    }
    host.SetOutputName(DeriveOutputName(host.GetInputName(), leadBytes));
}

}  // namespace kalvento
