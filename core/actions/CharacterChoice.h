#pragma once

#include <optional>

#include "core/convert/EncodingScan.h"
#include "core/file/TextFileReader.h"
#include "core/text/CharacterRules.h"

namespace kalvento {

// The characters a copy folds by, and the look at the whole input that found them, where there
// was one (its count of bytes of no character is then the file's).
struct TFoldingCharacters {
    std::optional<TCharacterSet> Characters;
    std::optional<TEncodingScan> Scanned;
};

// Those of `given`, or with `find`, those found in the input: UTF-8 where it is valid UTF-8, else
// Shift-JIS where it is valid Shift-JIS, else `given`. A plain file is looked at whole first
// (UTF-8 first, Shift-JIS only where UTF-8 fails, so most files are read once); a stream, whose
// bytes can be read once only, by its first block. Lives with the actions rather than the
// converter because it reads the file.
TFoldingCharacters ChooseFoldingCharacters(TTextFileReader& reader,
                                           std::optional<TCharacterSet> given, bool find);

// That choice for a plain file, from its text at `offset` on, looked at whole.
TFoldingCharacters ChooseFoldingCharactersOfText(int file, std::int64_t offset,
                                                 TCharacterSet given);

// The rest of that choice for a plain file whose text, from `offset` on, was found no valid
// UTF-8 (the look that found it is `utf8`): Shift-JIS where it is valid Shift-JIS, else `given`.
TFoldingCharacters ChooseFoldingCharactersBeyondUtf8(int file, std::int64_t offset,
                                                     TCharacterSet given, TEncodingScan utf8);

}  // namespace kalvento
