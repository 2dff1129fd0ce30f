/*
 * Opens a file under a shared lock and refills the buffer one block at a time; the file's end
 * becomes a single EndMark that reads never pass.
 */
#include "TextFileReader.h"

#include <fcntl.h>

#include <cerrno>

#include "FileErrors.h"
#include "LockedOpen.h"

namespace kalvento {

void TTextFileReader::OpenForReading(std::string_view name) {
    FFile.Close();
    FPosition = 0;
    FCount = 0;
    FFile = OpenLocked(name, O_RDONLY, TFileLock::Shared);
}

void TTextFileReader::Refill() {
    const long count = ReadSome(FFile.Get(), FBuffer.data(), FBuffer.size());
    if (count < 0) {
        throw InOutErrorFromSystem(errno);
    }
    FPosition = 0;
    // Reads never advance past EndMark, so FPosition stays below FCount and no later read reaches
    // the system.
    if (count == 0) {
        FBuffer[0] = EndMark;
        FCount = 1;
    } else {
        FCount = static_cast<std::size_t>(count);
    }
}

void TTextFileReader::CloseReader() {
    if (const int error = FFile.Close(); error != 0) {
        throw InOutErrorFromSystem(error);
    }
}

}  // namespace kalvento
