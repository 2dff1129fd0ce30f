#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "core/file/FileDescriptor.h"
#include "core/replace/FileReplacement.h"
#include "core/replace/LeftAlone.h"
#include "core/replace/ReplacementGroup.h"

namespace kalvento {

// How a complete new file of a whole-file output ended.
struct TPlacement {
    enum class TEnd { Placed, Waits, Stopped, LeftAlone };
    TEnd End = TEnd::Placed;
    std::optional<TLeftAlone> LeftAlone = {};
    int PreserveError = 0;  // the system's number where -p could not give everything; 0 if all
};

// What a new file is placed with.
struct TPlacementSettings {
    const struct stat* Input = nullptr;  // the file it was made from, where it is a plain file
    int InputFile = -1;
    bool Preserve = false;  // -p: the input's owner, group, bits, attributes and times
    // Where it waits to take its place with others; none: now, unless stopRequested says so.
    TReplacementGroup* Group = nullptr;
    std::size_t GroupTag = 0;
    // Made durable before it takes its place, so that a crash leaves the old file or the new;
    // not for an output the user named, which a crash could cut as it always could.
    bool Durable = true;
};

// Gives the written file the rights it is to have (those of the file it replaces, or for a new
// output the input's bits, never wider), then its place: with its group, or at once, made
// durable and with signals held back. Raises EInOutError where the system refuses, every file
// as it was.
TPlacement PlaceNewFile(std::unique_ptr<TFileReplacement> replacement, TFileDescriptor written,
                        const TPlacementSettings& settings,
                        const std::function<bool()>& stopRequested);

}  // namespace kalvento
