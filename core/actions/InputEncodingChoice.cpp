/*
 * Chooses the encoding an input is read in. A UTF-16 byte-order mark wins over a given encoding,
 * which wins over a guess. A plain file is examined through reads that leave its position alone; a
 * stream is examined only through the block already read.
 */
#include "core/actions/InputEncodingChoice.h"

#include <unistd.h>

#include <cerrno>
#include <span>

#include "core/convert/EncodingGuess.h"
#include "core/file/FileErrors.h"
#include "core/file/TextAhead.h"

namespace kalvento {

namespace {

// The UTF-16 that the first two bytes name by their mark, if they do.
std::optional<TTextEncoding> MarkedUtf16(std::span<const std::uint8_t> start) {
    // Fewer than two bytes can hold no mark, so an empty or one-byte input falls through to the
    // given or guessed encoding.
    if (start.size() < 2) {
        return std::nullopt;
    }
    if (start[0] == 0xFF && start[1] == 0xFE) {
        return TTextEncoding::Utf16Le;
    }
    if (start[0] == 0xFE && start[1] == 0xFF) {
        return TTextEncoding::Utf16Be;
    }
    return std::nullopt;
}

// The first bytes of a plain file from where it stands, without moving it on.
std::span<const std::uint8_t> FirstBytes(int file, std::uint8_t (&bytes)[2]) {
    // A pread at the current offset reads without moving the file on, so the count later starts
    // where it stood. An interrupted read is retried, and a file shorter than two bytes gives a
    // shorter span.
    const off_t offset = ::lseek(file, 0, SEEK_CUR);
    ssize_t count = 0;
    do {
        count = ::pread(file, bytes, sizeof bytes, offset);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Input);
    }
    return {bytes, static_cast<std::size_t>(count)};
}

// The file from where it stands, until the choice is made.
TTextEncoding GuessAhead(int file) {
    TEncodingGuess guess(true);
    LookAheadAtTextWhile(file, [&](const std::uint8_t* data, std::size_t size) {
        guess.Look(data, size);
        return !guess.Decided();
    });
    guess.Finish();
    return guess.Choice();
}

}  // namespace

TTextEncoding ChooseInputEncoding(TTextFileReader& reader, std::optional<TTextEncoding> given) {
    const bool plain = reader.Identity().Kind() == TFileIdentity::TKind::Plain;
    const TTextEncoding chosen =
        ChooseInputEncoding(reader.Descriptor(), plain,
                            plain ? std::span<const std::uint8_t>() : reader.PeekRun(), given);
    // From here the reader no longer stops at the end-mark byte, so a UTF-16 input is read whole.
    if (chosen == TTextEncoding::Utf16Le || chosen == TTextEncoding::Utf16Be) {
        reader.EndAtMark(false);
    }
    return chosen;
}

TTextEncoding ChooseInputEncoding(int file, bool plain, std::span<const std::uint8_t> first,
                                  std::optional<TTextEncoding> given) {
    std::uint8_t start[2] = {};
    if (plain) {
        first = FirstBytes(file, start);
    }
    if (const std::optional<TTextEncoding> marked = MarkedUtf16(first)) {
        return *marked;
    }
    if (given) {
        return *given;
    }
    if (plain) {
        return GuessAhead(file);
    }
    TEncodingGuess guess(true);
    guess.Look(first.data(), first.size());
    // A stream's guess sees only its first block, and the guess is finished only when that block
    // is empty.
    if (first.empty()) {
        guess.Finish();
    }
    return guess.Choice();
}

}  // namespace kalvento
