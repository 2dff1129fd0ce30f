#include "core/TextFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/FileErrors.h"
#include "core/LockedOpen.h"

namespace kalvento {

void TTextFileWriter::CreateForWriting(std::string_view name) {
    FFile.Close();
    FWaiting = 0;
    // No O_TRUNC: emptying waits until the lock shows that nobody else holds the file.
    TFileDescriptor file = OpenLocked(name, O_WRONLY | O_CREAT, TFileLock::Exclusive);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    // Devices and pipes have no length to cut.
    if (S_ISREG(info.st_mode) && ::ftruncate(file.Get(), 0) != 0) {
        throw InOutErrorFromSystem(errno);
    }
    FFile = std::move(file);
}

void TTextFileWriter::AppendFilling(const std::uint8_t* data, std::size_t size) {
    while (size >= TextBufferSize - FWaiting) {
        const std::size_t free = TextBufferSize - FWaiting;
        std::memcpy(FBuffer.data() + FWaiting, data, free);
        data += free;
        size -= free;
        FWaiting = 0;  // counts as emptied even when the hand-over fails
        if (const int error = WriteAll(FFile.Get(), FBuffer.data(), TextBufferSize); error != 0) {
            throw InOutErrorFromSystem(error);
        }
    }
    std::memcpy(FBuffer.data() + FWaiting, data, size);
    FWaiting += size;
}

void TTextFileWriter::HandOverFullBuffer() {
    const std::size_t behind = FWaiting - TextBufferSize;
    FWaiting = 0;  // counts as emptied even when the hand-over fails
    if (const int error = WriteAll(FFile.Get(), FBuffer.data(), TextBufferSize); error != 0) {
        throw InOutErrorFromSystem(error);
    }
    std::memmove(FBuffer.data(), FBuffer.data() + TextBufferSize, behind);
    FWaiting = behind;
}

void TTextFileWriter::CloseWriter() {
    int error = 0;
    if (FWaiting > 0 && FFile.IsOpen()) {
        error = WriteAll(FFile.Get(), FBuffer.data(), FWaiting);
    }
    FWaiting = 0;
    const int closeError = FFile.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        throw InOutErrorFromSystem(error);
    }
}

}  // namespace kalvento
