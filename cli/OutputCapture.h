#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace kalvento::cli {

// Where kalvento-cli writes its results and its messages: standard output and standard error,
// or, while a file is converted or counted on a thread of its own (-j), that file's record.
std::ostream& Results();
std::ostream& Errors();

// What one file's run writes, kept in order, stream by stream, while it lives on this thread;
// Replay writes it to the real streams, so that runs on several threads read as one run.
class TOutputCapture {
public:
    TOutputCapture();
    ~TOutputCapture();
    TOutputCapture(const TOutputCapture&) = delete;
    TOutputCapture& operator=(const TOutputCapture&) = delete;

    // Takes what was written, for Replay on another thread.
    struct TRecord {
        std::vector<std::pair<int, std::string>> Pieces;  // 1 standard output, 2 standard error
        void Replay() const;
    };
    TRecord Take();

private:
    class TBuffer final : public std::streambuf {
    public:
        TBuffer(TRecord& record, int stream) : FRecord(record), FStream(stream) {}

    protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* text, std::streamsize size) override;

    private:
        TRecord& FRecord;
        int FStream;
    };

    TRecord FRecord;
    TBuffer FOut;
    TBuffer FErr;
    std::ostream FOutStream;
    std::ostream FErrStream;
    std::ostream* FOldOut;
    std::ostream* FOldErr;
};

}  // namespace kalvento::cli
