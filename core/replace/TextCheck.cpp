/*
 * Judges a stream as text or not from its first four bytes and whether any byte so far was NUL,
 * with state carried across pieces fed to Look. LooksLikeTextFile runs the same check on a regular
 * file's first block alone, with atEnd set.
 */
#include "core/replace/TextCheck.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/file/FileDescriptor.h"

namespace kalvento {

void TTextCheck::Look(const std::uint8_t* data, std::size_t size) noexcept {
    // Copies only what still fits: with three bytes held and ten given, one is copied; once four
    // are held, none.
    const std::size_t start = std::min(size, sizeof FStart - FStartSize);
    std::memcpy(FStart + FStartSize, data, start);
    FStartSize += start;
    // The NUL search covers every byte given, not only the first four.
    FNul = FNul || std::memchr(data, 0, size) != nullptr;
}

std::optional<TLeftAlone> TTextCheck::Reason(bool atEnd) const noexcept {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return FStartSize >= mark.size() && std::equal(mark.begin(), mark.end(), FStart);
    };
    // FF FE begins both little-endian marks: wait for the two bytes that tell them apart.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF})) {
        return TLeftAlone::Utf32;
    }
    if (startsWith({0xFE, 0xFF}) ||
        (startsWith({0xFF, 0xFE}) && (FStartSize == sizeof FStart || atEnd))) {
        return TLeftAlone::Utf16;
    }
    // Waiting for four bytes or the end lets a UTF-16 or UTF-32 mark, whose bytes include zeros,
    // be named before NulBytes.
    if (FNul && (FStartSize == sizeof FStart || atEnd)) {
        return TLeftAlone::NulBytes;
    }
    return std::nullopt;
}

bool LooksLikeTextFile(std::string_view name) noexcept {
    if (!CanPassToSystem(name)) {
        return false;
    }
    std::string systemName;
    try {
        systemName = name;
    } catch (...) {
        return false;
    }
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; fstat then rejects anything not
    // regular.
    const TFileDescriptor file(
        ::open(systemName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::uint8_t block[4096];
    // An empty file reads 0 bytes, finds no reason, and counts as text.
    const long count = ReadSome(file.Get(), block, sizeof block);
    if (count < 0) {
        return false;
    }
    TTextCheck check;
    check.Look(block, static_cast<std::size_t>(count));
    return !check.Reason(true);
}

}  // namespace kalvento
