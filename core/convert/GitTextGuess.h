#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvento {

// Whether git, asked to decide for itself (text=auto, core.autocrlf), takes a text as binary:
// where it holds a lone CR or a NUL byte, or more than one byte in 128 that cannot be printed
// (a control byte other than backspace, tab, escape and form feed, or DEL; a Ctrl+Z that ends
// the text does not count). Bytes come in pieces of any size.
class TGitTextGuess {
public:
    void Look(const std::uint8_t* data, std::size_t size) noexcept;
    bool Binary() const noexcept;

private:
    std::int64_t FPrintable = 0;
    std::int64_t FNonPrintable = 0;
    bool FLoneCr = false;
    bool FNul = false;
    bool FAfterCr = false;
    bool FEndsWithEndMark = false;
};

}  // namespace kalvento
