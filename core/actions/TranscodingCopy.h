#pragma once

#include <cstdint>
#include <optional>

#include "core/actions/ConversionHost.h"
#include "core/actions/CopyLoop.h"
#include "core/convert/LineBreakConverter.h"
#include "core/convert/TranscodingPass.h"
#include "core/file/TextFileReader.h"
#include "core/file/TextFileWriter.h"
#include "core/replace/TextCheck.h"

namespace kalvento {

// The copy of a text into another encoding in one pass: each run of input bytes is read, written
// in the other encoding into a buffer, then converted (line breaks and the fold, by the
// characters of the written encoding) into the writer. Progress counts the bytes read; the
// host's events are let through after every PendingEventsInterval bytes written, and a stop
// ends the copy there, what was converted before it written. The text check looks at the text
// as written (a UTF-16 input's NUL characters are NULs); the copy ends as soon as it has a
// reason to leave the file alone. Without replacement, nothing after the first fault is
// converted: the rest is read only to count its faults. With the text check, a UTF-32 mark at
// the start of the input (which reads as UTF-16 and NUL) ends the copy too, and is returned.
// The text's last line break is as `ends` asks (its mark is the transcoder's).
std::optional<TLeftAlone> CopyTranscoding(TConversionHost& host, TTextFileReader& reader,
                                          TTextFileWriter& writer, TTranscodingPass& pass,
                                          TLineBreakConverter& converter,
                                          std::optional<std::int64_t> size, TTextCheck* text,
                                          const TCopyEnds& ends = {});

}  // namespace kalvento
