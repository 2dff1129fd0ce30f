/*
 * Reads a file's text ahead without moving its position: pread fetches 64 KiB blocks from an
 * offset, and each block is cut at the first EndMark when asked and handed to a callback. Reading
 * stops when the callback declines, the file ends or the mark is met. The two void variants wrap
 * their callback so that it always asks for more; LookAheadAtTextWhile starts at the current
 * position.
 */
#include "core/file/TextAhead.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file/FileErrors.h"
#include "core/text/TextBuffer.h"

namespace kalvento {

void LookAheadAtText(int file, const std::function<void(const std::uint8_t*, std::size_t)>& look,
                     bool toEndMark) {
    LookAheadAtTextWhile(
        file,
        [&](const std::uint8_t* data, std::size_t size) {
            look(data, size);
            return true;
        },
        toEndMark);
}

namespace {

void LookWhileFrom(off_t offset, int file,
                   const std::function<bool(const std::uint8_t*, std::size_t)>& look,
                   bool toEndMark) {
    std::uint8_t block[64 * 1024];
    for (;;) {
        // pread takes the offset itself, so the descriptor's own position stays where it was.
        const ssize_t count = ::pread(file, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw InOutErrorFromSystem(errno).About(TFileRole::Input);
        }
        const void* const mark =
            toEndMark ? std::memchr(block, EndMark, static_cast<std::size_t>(count)) : nullptr;
        const std::size_t text =
            mark != nullptr
                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - block)
                : static_cast<std::size_t>(count);
        // The look still sees the last piece, even an empty one: a block of 65536 bytes with
        // EndMark at index 100 hands over 100 bytes and stops, and a read of 0 bytes hands over 0.
        if (!look(block, text) || count == 0 || mark != nullptr) {
            return;
        }
        offset += count;
    }
}

}  // namespace

void LookAheadAtTextWhile(int file,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& look,
                          bool toEndMark) {
    // Asking for the position with SEEK_CUR and offset 0 moves nothing.
    const off_t here = ::lseek(file, 0, SEEK_CUR);
    if (here < 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Input);
    }
    LookWhileFrom(here, file, look, toEndMark);
}

void LookAtTextFrom(std::int64_t offset, int file,
                    const std::function<void(const std::uint8_t*, std::size_t)>& look) {
    LookWhileFrom(
        static_cast<off_t>(offset), file,
        [&](const std::uint8_t* data, std::size_t size) {
            look(data, size);
            return true;
        },
        true);
}

}  // namespace kalvento
