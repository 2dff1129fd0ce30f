#include "core/file/TextFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/file/FileErrors.h"
#include "core/file/LockedOpen.h"

namespace kalvento {

TTextFileWriter::TTextFileWriter(std::size_t blockSize)
    : FBuffer(blockSize, LongestStretch + ScanSlack) {}

void TTextFileWriter::CreateForWriting(std::string_view name, const TFileIdentity* input) {
    Abandon();
    // No O_TRUNC: emptying waits until the lock shows that nobody else holds the file.
    TOpenedFile opened = ConcerningFile(TFileRole::Output, [&] {
        return OpenLocked(name, O_WRONLY | O_CREAT, TFileLock::Exclusive);
    });
    TakeOutput(std::move(opened), input);
}

void TTextFileWriter::OpenForWriting(TFileDescriptor file, const TFileIdentity* input) {
    Abandon();
    TOpenedFile opened = ConcerningFile(
        TFileRole::Output, [&] { return LockOpened(std::move(file), TFileLock::Exclusive); });
    TakeOutput(std::move(opened), input);
}

void TTextFileWriter::TakeOutput(TOpenedFile opened, const TFileIdentity* input) {
    FWaitEnded = false;
    // The lock catches every other name of a plain file; another node of the same disk, or the
    // same FIFO, only shows in what the two open files are.
    if (input != nullptr && opened.Identity.SharesDataWith(*input)) {
        throw NumberedError(SharingViolationCode).About(TFileRole::Output);
    }
    // Devices and pipes have no length to cut.
    if (opened.Identity.Kind() == TFileIdentity::TKind::Plain &&
        ::ftruncate(opened.File.Get(), 0) != 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Output);
    }
    FWaits = !opened.Identity.HoldsItsData();
    FFromStart = opened.Identity.Kind() == TFileIdentity::TKind::Plain;
    FFile = std::move(opened.File);
}

void TTextFileWriter::OpenStandardOutput(const TFileIdentity* input) {
    Abandon();
    FWaitEnded = false;
    TOpenedFile opened =
        ConcerningFile(TFileRole::Output, [] { return OpenStandardStream(STDOUT_FILENO); });
    const TFileIdentity identity = opened.Identity;
    // Appending the conversion to its own input would never end.
    if (input != nullptr && identity.SharesDataWith(*input)) {
        throw NumberedError(SharingViolationCode).About(TFileRole::Output);
    }
    FWaits = !identity.HoldsItsData();
    FFromStart = false;
    FFile = std::move(opened.File);
}

void TTextFileWriter::OpenNewFile(TFileDescriptor file) {
    Abandon();
    FWaitEnded = false;
    FWaits = false;
    FFromStart = true;
    FFile = std::move(file);
}

void TTextFileWriter::Abandon() noexcept {
    FWaiting = 0;
    FFromStart = false;
    FFile.Close();
}

void TTextFileWriter::StartOver() {
    FWaiting = 0;
    if (::ftruncate(FFile.Get(), 0) != 0 || ::lseek(FFile.Get(), 0, SEEK_SET) != 0) {
        throw InOutErrorFromSystem(errno).About(TFileRole::Output);
    }
}

void TTextFileWriter::HandOver(const std::uint8_t* data, std::size_t size) {
    if (FWaitEnded) {
        return;  // the rest would not follow what was dropped
    }
    const int error = FWaits ? WriteAllWaiting(FFile.Get(), data, size, FWaitHandler)
                             : WriteAll(FFile.Get(), data, size);
    if (error == kalvento::WaitEnded) {
        FWaitEnded = true;
    } else if (error != 0) {
        throw InOutErrorFromSystem(error).About(TFileRole::Output);
    }
}

void TTextFileWriter::AppendFilling(const std::uint8_t* data, std::size_t size) {
    const std::size_t block = FBuffer.BlockSize();
    while (size >= block - FWaiting) {
        const std::size_t free = block - FWaiting;
        std::memcpy(FBuffer.Data() + FWaiting, data, free);
        data += free;
        size -= free;
        FWaiting = 0;  // counts as emptied even when the hand-over fails
        HandOver(FBuffer.Data(), block);
    }
    std::memcpy(FBuffer.Data() + FWaiting, data, size);
    FWaiting += size;
}

void TTextFileWriter::HandOverFullBlock() {
    const std::size_t block = FBuffer.BlockSize();
    while (FWaiting >= block) {  // again only for blocks smaller than what went behind
        const std::size_t behind = FWaiting - block;
        FWaiting = 0;  // counts as emptied even when the hand-over fails
        HandOver(FBuffer.Data(), block);
        std::memmove(FBuffer.Data(), FBuffer.Data() + block, behind);
        FWaiting = behind;
    }
}

void TTextFileWriter::Flush() {
    const std::size_t waiting = std::exchange(FWaiting, 0);
    if (waiting > 0 && FFile.IsOpen()) {
        HandOver(FBuffer.Data(), waiting);
    }
}

TFileDescriptor TTextFileWriter::Release() {
    try {
        Flush();
    } catch (...) {
        Abandon();
        throw;
    }
    return std::move(FFile);
}

void TTextFileWriter::CloseWriter() {
    try {
        Flush();
    } catch (...) {
        Abandon();  // the first failure is the one to tell
        throw;
    }
    if (const int error = FFile.Close(); error != 0) {
        throw InOutErrorFromSystem(error).About(TFileRole::Output);
    }
}

}  // namespace kalvento
