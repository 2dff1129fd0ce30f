#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/file/TextFileReader.h"
#include "core/text/TextEncoding.h"

namespace kalvento {

// The encoding a copy that writes another reads its input in: UTF-16 where the input begins with
// a UTF-16 byte-order mark (its Ctrl+Z is then a character, and the reader no longer stops at
// the byte 0x1A); else the one given (-e); else the one found as TEncodingGuess chooses it, a
// plain file looked at from the start until the choice is made, a stream (which can be read once
// only) by its first block. Raises EInOutError about the input.
TTextEncoding ChooseInputEncoding(TTextFileReader& reader, std::optional<TTextEncoding> given);

// The same for an open plain file, looked at from where it stands, or for a stream by the first
// bytes read of it (`first`).
TTextEncoding ChooseInputEncoding(int file, bool plain, std::span<const std::uint8_t> first,
                                  std::optional<TTextEncoding> given);

}  // namespace kalvento
