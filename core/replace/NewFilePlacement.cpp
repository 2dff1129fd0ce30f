/*
 * Turns a complete written file into a placed one. Keep gives it the rights of what it replaces,
 * then -p may copy the input's rights and times. The replacement then either joins the caller's
 * group or commits at once in a one-file group, whose end is mapped onto TPlacement.
 */
#include "core/replace/NewFilePlacement.h"

#include "core/file/FileErrors.h"
#include "core/replace/FileRights.h"

namespace kalvento {

TPlacement PlaceNewFile(std::unique_ptr<TFileReplacement> replacement, TFileDescriptor written,
                        const TPlacementSettings& settings,
                        const std::function<bool()>& stopRequested) {
    TPlacement placement;
    placement.LeftAlone = ConcerningFile(replacement->Role(), [&] {
        return replacement->Keep(std::move(written), settings.Input, settings.InputFile,
                                 settings.Preserve);
    });
    // A reason from Keep ends the placement here, before any rights or times are touched.
    if (placement.LeftAlone) {
        placement.End = TPlacement::TEnd::LeftAlone;
        return placement;
    }
    if (settings.Preserve && settings.Input != nullptr) {
        const int rights =
            PreserveRights(*settings.Input, settings.InputFile, replacement->NewFile());
        const int times = PreserveTimes(*settings.Input, replacement->NewFile());
        // The rights' error wins; the times' error is reported only when the rights all passed.
        placement.PreserveError = rights != 0 ? rights : times;
    }
    if (settings.Group != nullptr) {
        settings.Group->Add(std::move(replacement), settings.GroupTag);
        placement.End = TPlacement::TEnd::Waits;
        return placement;
    }
    TReplacementGroup alone;
    alone.Add(std::move(replacement), 0);
    const TReplacementGroup::TResult result = alone.Commit(stopRequested, settings.Durable).front();
    switch (result.End) {
        case TReplacementGroup::TEnd::Committed:
            break;
        case TReplacementGroup::TEnd::Stopped:
            placement.End = TPlacement::TEnd::Stopped;
            break;
        case TReplacementGroup::TEnd::Changed:
            placement.End = TPlacement::TEnd::LeftAlone;
            placement.LeftAlone = result.Changed;
            break;
        case TReplacementGroup::TEnd::Failed:
            // A failed commit leaves no placement to return; it surfaces as the thrown error.
            throw *result.Failure;
    }
    return placement;
}

}  // namespace kalvento
