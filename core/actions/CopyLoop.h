#pragma once

#include <cstdint>
#include <optional>

#include "core/actions/ConversionHost.h"
#include "core/convert/EncodingScan.h"
#include "core/convert/LineBreakConverter.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "core/file/WaitHandler.h"
#include "core/replace/TextCheck.h"
#include "core/text/TextEnds.h"

namespace kalvento {

// What looks at every run of input bytes before it is converted: the text check, which may end
// the copy, and the scan that counts the bytes of no character.
struct TCopyWatches {
    TTextCheck* Text = nullptr;
    TEncodingScan* Encoding = nullptr;
    // The copy ends before the first run that holds a byte of no UTF-8 character: it was a guess
    // that the text is UTF-8, and the caller converts it again by what it is.
    bool EndAtNoUtf8 = false;
};

// What the copy does at the text's two ends, besides converting it: a UTF-8 byte-order mark
// written before it (where the caller found the text to be UTF-8 without one) or the one it
// begins with dropped; the line break after its last line added, in the style, or the ones that
// end it taken away.
struct TCopyEnds {
    TByteOrderMark Mark = TByteOrderMark::Keep;
    TFinalLineBreak FinalLineBreak = TFinalLineBreak::Keep;
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
};

// The copy, stretch by stretch of each buffered run of input bytes. Its effects are those of
// converting byte by byte: every new percentage is shown once, at the byte that reaches it; the
// host's events are let through after every PendingEventsInterval bytes with output; a stop can
// only arrive while events are handled, so the flag is read after each round of them, and the
// byte at which a stop is seen is read and counted, but neither converted nor written. The
// watches look at every run first; the copy ends as soon as the text check has a reason to leave
// the file alone, or the encoding scan finds no UTF-8 where asked to.
void CopyBytes(TConversionHost& host, TTextFileReader& reader, TTextFileWriter& writer,
               TLineBreakConverter& converter, std::optional<std::int64_t> size,
               const TCopyWatches& watches, const TCopyEnds& ends = {});

// While a read or a write waits for a pipe, a terminal or a socket, the window goes on handling
// its events as it does between blocks, and a stop ends the wait.
class TEventsWhileWaiting final : public TWaitHandler {
public:
    explicit TEventsWhileWaiting(TConversionHost& host) : FHost(host) {}

    bool KeepWaiting() override {
        FHost.ProcessPendingEvents();
        return !FHost.StopRequested();
    }

private:
    TConversionHost& FHost;
};

}  // namespace kalvento
