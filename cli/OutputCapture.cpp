/*
 * Lets each thread send what kalvento-cli writes as results and messages into a record of its own.
 * A TOutputCapture points this thread's Results and Errors at two buffers that append to one
 * shared TRecord, and its destructor restores the targets it found, so captures nest. Take moves
 * the record out, and Replay writes its pieces in order to the real streams.
 */
#include "cli/OutputCapture.h"

#include <iostream>

namespace kalvento::cli {

namespace {

// Per thread, so one worker's capture never redirects another's writes; null means the real
// stream.
thread_local std::ostream* ResultStream = nullptr;
thread_local std::ostream* ErrorStream = nullptr;

}  // namespace

std::ostream& Results() {
    return ResultStream != nullptr ? *ResultStream : std::cout;
}

std::ostream& Errors() {
    return ErrorStream != nullptr ? *ErrorStream : std::cerr;
}

// FRecord is declared before the buffers, so it exists before they bind a reference to it.
TOutputCapture::TOutputCapture()
    : FOut(FRecord, 1),
      FErr(FRecord, 2),
      FOutStream(&FOut),
      FErrStream(&FErr),
      FOldOut(ResultStream),
      FOldErr(ErrorStream) {
    ResultStream = &FOutStream;
    ErrorStream = &FErrStream;
}

TOutputCapture::~TOutputCapture() {
    ResultStream = FOldOut;
    ErrorStream = FOldErr;
}

TOutputCapture::TRecord TOutputCapture::Take() {
    // The record is left empty, so writes after a Take start a fresh one.
    return std::exchange(FRecord, {});
}

void TOutputCapture::TRecord::Replay() const {
    for (const auto& [stream, text] : Pieces) {
        (stream == 1 ? std::cout : std::cerr) << text;
    }
    std::cerr.flush();
}

TOutputCapture::TBuffer::int_type TOutputCapture::TBuffer::overflow(int_type character) {
    if (character != traits_type::eof()) {
        const char c = traits_type::to_char_type(character);
        xsputn(&c, 1);
    }
    return traits_type::not_eof(character);
}

std::streamsize TOutputCapture::TBuffer::xsputn(const char* text, std::streamsize size) {
    // Writes to the same stream join one piece: "a" to out, "b" to err, "c" to out make three
    // pieces, keeping their order.
    if (FRecord.Pieces.empty() || FRecord.Pieces.back().first != FStream) {
        FRecord.Pieces.emplace_back(FStream, std::string());
    }
    FRecord.Pieces.back().second.append(text, static_cast<std::size_t>(size));
    return size;
}

}  // namespace kalvento::cli
