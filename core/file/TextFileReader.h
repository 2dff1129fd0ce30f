#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/file/FileDescriptor.h"
#include "core/file/FileIdentity.h"
#include "core/text/TextBuffer.h"

namespace kalvento {

// Delivers an existing file one byte at a time through a buffer of one block, 128 bytes unless
// the caller chooses otherwise: one read of the system per block. The input ends at the file's
// end or at its first EndMark; from then on every read yields EndMark and moves nowhere.
// Others may read the file meanwhile, but no writer of this program can open it. A pipe, a
// terminal or a socket is waited on slice by slice, so that a wait can be ended.
class TTextFileReader {
public:
    explicit TTextFileReader(std::size_t blockSize = TextBufferSize);

    // Raises EInOutError and stays closed when the file cannot be opened.
    void OpenForReading(std::string_view name);

    // Reads a file opened already (by a replacement, relative to its folder), as OpenForReading
    // reads a named one.
    void OpenDescriptor(TFileDescriptor file);

    // Reads standard input, as this process holds it, from where it stands; never locked, since
    // the lock would outlive this reader in the other holders of the descriptor.
    void OpenStandardInput();

    // For a plain file or a disk, the bytes from the read position of the system to the end;
    // none for anything else, whose end nobody knows.
    std::optional<std::int64_t> BytesToEnd() const;

    bool AtEnd() {
        if (!FEndsAtMark) [[unlikely]] {
            PeekRun();
            return FAtFileEnd;
        }
        return PeekByte() == EndMark;
    }

    // Whether the input ends at its first Ctrl+Z byte, as every text does (the default), or at
    // its end alone: for a UTF-16 text, whose Ctrl+Z is a character of two bytes and whose other
    // characters hold the byte 0x1A. Decided before the first byte is taken.
    void EndAtMark(bool ends) noexcept { FEndsAtMark = ends; }

    std::uint8_t ReadByte() {
        const std::uint8_t byte = PeekByte();
        if (byte != EndMark) {
            ++FPosition;
        }
        return byte;
    }

    // The bytes TakeRun would take now, left where they are.
    std::span<const std::uint8_t> PeekRun();

    // For a conversion: takes every byte buffered from the read position up to the next EndMark
    // or the end of the block, refilling first when the buffer is used up. The bytes count as
    // read. Empty at the end of input, and from then on. ScanSlack bytes behind the run can be
    // read.
    std::span<const std::uint8_t> TakeRun();

    // At the end of input: whether the file goes on behind the Ctrl+Z that ended it. A Ctrl+Z
    // that is the file's last byte is the old mark of a text's end; anything after it would be
    // lost to a conversion. Reads one block more where the buffer holds nothing behind it; asked
    // once, when the input has ended.
    bool HasBytesAfterEndMark();

    // For a plain file: where in it the next byte to take lies.
    std::int64_t TextOffset() const;
    // Reads the plain file again from that place on, as if it had just been opened there.
    // Both raise EInOutError about the input.
    void ReadAgainFrom(std::int64_t offset);

    // Closes the file; the reader is closed afterwards even when this raises.
    void CloseReader();

    bool IsOpen() const noexcept { return FFile.IsOpen(); }
    int Descriptor() const noexcept { return FFile.Get(); }
    // What the open file is; a reader of a pipe, a terminal or a socket may wait for its data.
    const TFileIdentity& Identity() const noexcept { return FIdentity; }

    // Who is asked while a read waits; without one, a read waits as long as it takes. When the
    // handler ends a wait, the input ends there and WaitEnded says so.
    void SetWaitHandler(TWaitHandler* handler) noexcept { FWaitHandler = handler; }
    bool WaitEnded() const noexcept { return FWaitEnded; }

private:
    // The next byte without moving on; refills the buffer when it is used up.
    std::uint8_t PeekByte() {
        if (FPosition == FCount) {
            Refill();
        }
        return FBuffer[FPosition];
    }

    // Asks the system for the next block; at the end of the file, keeps one EndMark instead.
    void Refill();

    // Keeps EndMark as the one byte left: from now on the input is at its end.
    void StayAtEnd() noexcept;
    void Reset() noexcept;

    TFileDescriptor FFile;
    TFileIdentity FIdentity;
    TWaitHandler* FWaitHandler = nullptr;
    bool FWaitEnded = false;
    // One byte more than a block: an EndMark always stands behind the valid bytes, so a search
    // for the input's end stops at the buffer's end as well.
    TBlockBuffer FBuffer;
    std::size_t FPosition = 0;
    std::size_t FCount = 0;
    bool FAtFileEnd = false;  // the EndMark in the buffer stands for the file's end
    bool FEndsAtMark = true;
};

}  // namespace kalvento
