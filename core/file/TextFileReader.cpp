/*
 * Buffers a file's bytes with an EndMark sentinel always behind the valid ones: FPosition and
 * FCount bound what is unread, and when they meet, Refill fetches the next block or StayAtEnd
 * leaves one EndMark for good. Each open first resets the state, then keeps the descriptor and its
 * identity. TextOffset and ReadAgainFrom tie the buffer to the system's read position, which runs
 * ahead of it by the unread bytes.
 */
#include "core/file/TextFileReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/file/FileErrors.h"
#include "core/file/LockedOpen.h"

namespace kalvento {

// FPosition and FCount both start at 0, so the first peek refills.
TTextFileReader::TTextFileReader(std::size_t blockSize) : FBuffer(blockSize, 1 + ScanSlack) {
    FBuffer[0] = EndMark;
}

void TTextFileReader::Reset() noexcept {
    FFile.Close();
    FPosition = 0;
    FCount = 0;
    FBuffer[0] = EndMark;
    FWaitEnded = false;
    FAtFileEnd = false;
}

void TTextFileReader::OpenForReading(std::string_view name) {
    Reset();
    TOpenedFile opened = ConcerningFile(
        TFileRole::Input, [&] { return OpenLocked(name, O_RDONLY, TFileLock::Shared); });
    FFile = std::move(opened.File);
    FIdentity = opened.Identity;
}

void TTextFileReader::OpenDescriptor(TFileDescriptor file) {
    Reset();
    TOpenedFile opened = ConcerningFile(
        TFileRole::Input, [&] { return LockOpened(std::move(file), TFileLock::Shared); });
    FFile = std::move(opened.File);
    FIdentity = opened.Identity;
}

void TTextFileReader::OpenStandardInput() {
    Reset();
    TOpenedFile opened =
        ConcerningFile(TFileRole::Input, [] { return OpenStandardStream(STDIN_FILENO); });
    // OpenStandardStream accepts any kind of file, so a folder on standard input is refused here.
    if (opened.Identity.Kind() == TFileIdentity::TKind::Other) {
        struct stat info {};
        if (::fstat(opened.File.Get(), &info) == 0 && S_ISDIR(info.st_mode)) {
            throw InOutErrorFromSystem(EISDIR).About(TFileRole::Input);
        }
    }
    FFile = std::move(opened.File);
    FIdentity = opened.Identity;
}

std::optional<std::int64_t> TTextFileReader::BytesToEnd() const {
    if (!FIdentity.HoldsItsData()) {
        return std::nullopt;
    }
    const off_t here = ::lseek(FFile.Get(), 0, SEEK_CUR);
    struct stat info {};
    if (here < 0 || ::fstat(FFile.Get(), &info) != 0) {
        return std::nullopt;
    }
    off_t end = info.st_size;
    if (FIdentity.Kind() == TFileIdentity::TKind::BlockDevice) {
        // A disk's end is found by going there; the position goes back where it was.
        end = ::lseek(FFile.Get(), 0, SEEK_END);
        if (end < 0 || ::lseek(FFile.Get(), here, SEEK_SET) < 0) {
            return std::nullopt;
        }
    }
    // A position past the end counts as nothing left, never as a negative length.
    return static_cast<std::int64_t>(end > here ? end - here : 0);
}

std::int64_t TTextFileReader::TextOffset() const {
    const off_t here = ::lseek(FFile.Get(), 0, SEEK_CUR);
    if (here < 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Input);
    }
    // What the buffer holds and has not given yet was read from before `here`.
    return FAtFileEnd ? here : here - static_cast<off_t>(FCount - FPosition);
}

void TTextFileReader::ReadAgainFrom(std::int64_t offset) {
    if (::lseek(FFile.Get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Input);
    }
    // An empty buffer makes the next peek read from the new place.
    FPosition = 0;
    FCount = 0;
    FBuffer[0] = EndMark;
    FAtFileEnd = false;
}

void TTextFileReader::StayAtEnd() noexcept {
    FAtFileEnd = true;
    FPosition = 0;
    FBuffer[0] = EndMark;
    // With FCount 1 and FPosition 0, PeekByte never refills again, and ReadByte never steps past
    // the EndMark; the second one keeps memchr in PeekRun bounded.
    FCount = 1;
    FBuffer[FCount] = EndMark;
}

void TTextFileReader::Refill() {
    // A plain file answers at once; anything else is asked whether it has data first, so that a
    // wait for it can be ended.
    if (!FIdentity.HoldsItsData() && !WaitUntilReady(FFile.Get(), POLLIN, FWaitHandler)) {
        FWaitEnded = true;
        StayAtEnd();
        return;
    }
    const long count = ReadSome(FFile.Get(), FBuffer.Data(), FBuffer.BlockSize());
    if (count < 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Input);
    }
    if (count == 0) {
        StayAtEnd();
        return;
    }
    FPosition = 0;
    FCount = static_cast<std::size_t>(count);
    FBuffer[FCount] = EndMark;
}

std::span<const std::uint8_t> TTextFileReader::PeekRun() {
    // Without the mark, every buffered byte, 0x1A included, is text; only FAtFileEnd tells the
    // end.
    if (!FEndsAtMark) {
        if (FPosition == FCount) {
            Refill();
        }
        if (FAtFileEnd) {
            return {};
        }
        return {FBuffer.Data() + FPosition, FCount - FPosition};
    }
    if (PeekByte() == EndMark) {
        return {};
    }
    const std::uint8_t* const start = FBuffer.Data() + FPosition;
    // The sentinel behind the valid bytes stops the search at the end of the block.
    const auto* const end =
        static_cast<const std::uint8_t*>(std::memchr(start, EndMark, FCount + 1 - FPosition));
    return {start, static_cast<std::size_t>(end - start)};
}

std::span<const std::uint8_t> TTextFileReader::TakeRun() {
    const std::span<const std::uint8_t> run = PeekRun();
    FPosition += run.size();
    return run;
}

bool TTextFileReader::HasBytesAfterEndMark() {
    if (!AtEnd() || FAtFileEnd) {
        return false;
    }
    // The Ctrl+Z stands at FPosition; any valid byte after it in the buffer answers at once.
    if (FPosition + 1 < FCount) {
        return true;
    }
    // Reaching FCount forces PeekByte to refill; at the file's end it sets FAtFileEnd, else a new
    // block came.
    FPosition = FCount;  // past the Ctrl+Z, for one more block
    PeekByte();
    const bool more = !FAtFileEnd;
    StayAtEnd();
    // The block read is dropped, so the one EndMark left stands for the Ctrl+Z.
    FAtFileEnd = false;  // the input still ends at its Ctrl+Z
    return more;
}

void TTextFileReader::CloseReader() {
    // Close reports the system's error number, 0 on success.
    if (const int error = FFile.Close(); error != 0) {
        throw InOutErrorFromSystem(error).About(TFileRole::Input);
    }
}

}  // namespace kalvento
