#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/file/FileDescriptor.h"
#include "core/file/FileIdentity.h"
#include "core/file/LockedOpen.h"
#include "core/text/TextBuffer.h"

namespace kalvento {

// Creates or empties a file and appends bytes to it through a buffer of one block, 128 bytes
// unless the caller chooses otherwise, which goes to the system each time it is full and at
// CloseWriter. Others may read the file, nobody else write it. A pipe, a terminal or a socket is
// waited on slice by slice, so that a wait can be ended.
class TTextFileWriter {
public:
    explicit TTextFileWriter(std::size_t blockSize = TextBufferSize);

    // Takes the file before emptying it, so a file that is held elsewhere keeps its bytes.
    // Raises EInOutError and stays closed when the file cannot be taken; number 32, touching
    // nothing, when it holds the data of the input given (the same file or disk by another name).
    void CreateForWriting(std::string_view name, const TFileIdentity* input = nullptr);

    // The same for a file opened for writing already (opened where its name was checked, never
    // through a link planted since): taken, checked against the input, then emptied.
    void OpenForWriting(TFileDescriptor file, const TFileIdentity* input = nullptr);

    void AppendBytes(const std::uint8_t* data, std::size_t size) {
        if (size < FBuffer.BlockSize() - FWaiting) [[likely]] {
            std::memcpy(FBuffer.Data() + FWaiting, data, size);
            FWaiting += size;
            return;
        }
        AppendFilling(data, size);
    }

    // Where a conversion writes a stretch of ordinary bytes, LongestStretch at most, and the
    // ScanSlack behind them; CommitStretch keeps the first size of them.
    std::uint8_t* StretchRoom() noexcept { return FBuffer.Data() + FWaiting; }
    void CommitStretch(std::size_t size) {
        FWaiting += size;
        if (FWaiting >= FBuffer.BlockSize()) [[unlikely]] {
            HandOverFullBlock();
        }
    }

    // A line break of one or two bytes.
    void AppendLineBreak(const std::uint8_t (&bytes)[2], std::size_t size) {
        std::memcpy(FBuffer.Data() + FWaiting, bytes, 2);  // may go into the slack
        FWaiting += size;
        if (FWaiting >= FBuffer.BlockSize()) [[unlikely]] {
            HandOverFullBlock();
        }
    }

    void AppendBytes(std::string_view bytes) {
        if (!bytes.empty()) {
            AppendBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }

    // Writes to standard output, as this process holds it: never emptied, never locked, and
    // refused with 32 when it is the input given.
    void OpenStandardOutput(const TFileIdentity* input = nullptr);

    // Writes a new file that nobody else holds yet: nothing to lock, nothing to empty.
    void OpenNewFile(TFileDescriptor file);

    // Hands over what is waiting.
    void Flush();

    // Whether the file can be written again from its start: a plain file this writer emptied or
    // a new one; never standard output, whose beginning is not the writer's to cut.
    bool CanStartOver() const noexcept { return FFromStart; }
    // Drops everything written and waiting: the file is empty again and written from its start.
    // Raises EInOutError about the output.
    void StartOver();

    // Writes what is waiting and gives the open file away; the writer is closed afterwards.
    TFileDescriptor Release();

    // Writes what is waiting, then closes; the writer is closed afterwards even when this raises.
    void CloseWriter();

    // Closes without writing what is waiting.
    void Abandon() noexcept;

    bool IsOpen() const noexcept { return FFile.IsOpen(); }
    int Descriptor() const noexcept { return FFile.Get(); }

    // Who is asked while a write waits; without one, a write waits as long as it takes. When the
    // handler ends a wait, what was not handed over is dropped, and so is everything after it:
    // the file keeps a beginning of what was written, and WaitEnded says so.
    void SetWaitHandler(TWaitHandler* handler) noexcept { FWaitHandler = handler; }
    bool WaitEnded() const noexcept { return FWaitEnded; }

private:
    // Takes an opened output: refused when it holds the input's data, emptied when plain.
    void TakeOutput(TOpenedFile opened, const TFileIdentity* input);
    // The slow half of AppendBytes: fills the buffer, hands it over, and goes on with the rest.
    void AppendFilling(const std::uint8_t* data, std::size_t size);
    // Hands over the full block and keeps the bytes that went behind it.
    void HandOverFullBlock();
    // One hand-over to the system: blocking for a plain file, waiting slice by slice otherwise.
    void HandOver(const std::uint8_t* data, std::size_t size);

    TFileDescriptor FFile;
    bool FWaits = false;
    bool FFromStart = false;
    TWaitHandler* FWaitHandler = nullptr;
    bool FWaitEnded = false;
    TBlockBuffer FBuffer;
    std::size_t FWaiting = 0;
};

}  // namespace kalvento
