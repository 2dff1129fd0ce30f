#pragma once

#include <string>

#include "core/file/FileDescriptor.h"

namespace kalvento::testing {

// A FIFO whose other end this process holds open for reading and writing, so that opening it by
// name never waits. How many bytes sit in it shows what a reader has taken from it and what a
// writer has handed to it, block by block.
class TPipeProbe {
public:
    explicit TPipeProbe(const std::string& path);

    const std::string& Path() const { return FPath; }
    int Descriptor() const { return FEnd.Get(); }
    // The bytes waiting in the pipe.
    int Waiting() const;

private:
    std::string FPath;
    TFileDescriptor FEnd;
};

}  // namespace kalvento::testing
