/*
 * Counts the line breaks of a file or of standard input, read to its end under a shared lock, and
 * says whether git would take a file as binary. Each public entry opens and locks its input, then
 * hands the descriptor to one of two readers. CountOpenFile counts raw bytes, or the characters of
 * a set, with scans that describe the text. CountTranscoded first chooses the input's encoding,
 * then counts the text as converted. An input that does not hold its data is waited on before
 * every read, and a failed read is raised as an input error.
 */
#include "core/actions/FileInfo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "core/actions/InputEncodingChoice.h"
#include "core/convert/EncodingGuess.h"
#include "core/convert/EncodingScan.h"
#include "core/convert/GitTextGuess.h"
#include "core/convert/TranscodingPass.h"
#include "core/file/FileErrors.h"
#include "core/file/LockedOpen.h"
#include "core/replace/OutputFile.h"
#include "core/replace/TextCheck.h"

namespace kalvento {

namespace {

// Reads the open file to its end, a block at a time, and counts it every way it is asked; with a
// check, looks for what makes it no text as well.
TLineBreakCounts CountOpenFile(int descriptor, bool waits, const TCountSettings& settings,
                               TTextCheck* check = nullptr) {
    constexpr std::size_t BlockSize = 64 * 1024;
    // The text is read by both sets to tell what it is or to choose one, by the set it is
    // counted by to count its bytes of no character, and not at all by a count of bytes.
    std::optional<TEncodingScan> scan;
    if (settings.DescribeText || settings.FindCharacters) {
        scan.emplace();
    } else if (settings.Characters) {
        scan.emplace(settings.Characters);
    }
    bool scanEnded = !scan;  // the text ends at its first Ctrl+Z
    // What the text is, as --to-encoding reads it.
    std::optional<TEncodingGuess> guess;
    if (settings.DescribeText) {
        guess.emplace(false);
    }
    std::optional<TLineBreakCounter> bytes;
    std::optional<TLineBreakCounter> utf8;
    std::optional<TLineBreakCounter> shiftJis;
    // Only the counters that may give the result are built. The byte counter is built when no set
    // is given. Both character counters are built when the set is to be found, since either may be
    // chosen once the whole file is read.
    if (!settings.Characters) {
        bytes.emplace(std::nullopt, BlockSize, false, ChosenKernel(), settings.Width);
    }
    if (settings.Characters == TCharacterSet::Utf8 || settings.FindCharacters) {
        utf8.emplace(TCharacterSet::Utf8, BlockSize, settings.Columns, ChosenKernel(),
                     settings.Width);
    }
    if (settings.Characters == TCharacterSet::ShiftJis || settings.FindCharacters) {
        shiftJis.emplace(TCharacterSet::ShiftJis, BlockSize, false, ChosenKernel(), settings.Width);
    }
    for (std::optional<TLineBreakCounter>* counter : {&bytes, &utf8, &shiftJis}) {
        if (*counter && settings.ReportPlaces > 0) {
            (*counter)->ReportPlaces(settings.ReportPlaces, settings.LineLimit);
        }
    }
    const TBlockBuffer block(BlockSize, 0);
    // Reads until a read returns zero bytes. A negative count is raised, with errno, as an input
    // error.
    for (;;) {
        // A FIFO that no writer has opened yet reads as empty; it has not ended.
        if (waits) {
            WaitUntilReady(descriptor, POLLIN, nullptr);
        }
        const long count = ReadSome(descriptor, const_cast<std::uint8_t*>(block.Data()), BlockSize);
        if (count < 0) {
            throw InOutErrorFromSystem(errno).About(TFileRole::Input);
        }
        if (count == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(count);
        // The text check sees each block up to that block's own first end-mark byte, or all of it
        // where it has none.
        if (check != nullptr) {
            const void* mark = std::memchr(block.Data(), EndMark, size);
            check->Look(block.Data(),
                        mark != nullptr ? static_cast<std::size_t>(
                                              static_cast<const std::uint8_t*>(mark) - block.Data())
                                        : size);
        }
        // Once a block has held an end mark, the scan and the guess see no later block. Example: a
        // mark at byte 10 of the second block gives them the whole first block and 10 bytes of the
        // second.
        if (!scanEnded) {
            const void* mark = std::memchr(block.Data(), EndMark, size);
            scan->Look(block.Data(),
                       mark != nullptr ? static_cast<std::size_t>(
                                             static_cast<const std::uint8_t*>(mark) - block.Data())
                                       : size);
            scanEnded = mark != nullptr;
            if (guess) {
                guess->Look(block.Data(),
                            mark != nullptr
                                ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) -
                                                           block.Data())
                                : size);
            }
        }
        // The counters are given every byte read, end marks and what follows them included.
        for (std::optional<TLineBreakCounter>* counter : {&bytes, &utf8, &shiftJis}) {
            if (*counter) {
                (*counter)->Count(block.Data(), size);
            }
        }
    }
    if (scan) {
        scan->Finish();
    }
    std::optional<TCharacterSet> characters = settings.Characters;
    // With a set given and finding asked for, the scan of the whole text picks between the two
    // sets, with the given one as the fallback. Without finding, the given set stands.
    if (characters && settings.FindCharacters) {
        characters = ChooseCharacterSet(*scan, *characters);
    }
    // The result comes from the counter of the chosen set, or from the byte counter when there is
    // no set. The counter for each possible choice was built above.
    TLineBreakCounts counts = !characters                         ? bytes->Finish()
                              : characters == TCharacterSet::Utf8 ? utf8->Finish()
                                                                  : shiftJis->Finish();
    if (settings.DescribeText) {
        counts.Ascii = scan->Ascii();
        // UTF-8 is tested first, so a text valid in both sets is reported as UTF-8. A text valid
        // in neither gets no encoding.
        counts.Encoding = scan->Valid(TCharacterSet::Utf8) ? std::optional(TCharacterSet::Utf8)
                          : scan->Valid(TCharacterSet::ShiftJis)
                              ? std::optional(TCharacterSet::ShiftJis)
                              : std::nullopt;
        counts.Utf8Mark = scan->Utf8Mark();
        guess->Finish();
        const TTextEncoding found = guess->Choice();
        // The guess's choice is kept only where the guess reads the whole text in it without
        // fault. Otherwise Found stays unset.
        if (guess->ReadsWithoutFault(found)) {
            counts.Found = found;
        }
    }
    counts.Characters = characters;
    // Invalid bytes are counted only against a chosen set; a count of bytes reports zero.
    counts.InvalidBytes = characters ? scan->InvalidBytes(*characters) : 0;
    return counts;
}

// Reads the open file to its end and counts the text as it would be written in another encoding:
// the text up to its first Ctrl+Z (a UTF-16 text's is a character), by the characters of the
// written encoding. A Ctrl+Z is where a conversion ends, as in a count of bytes.
TLineBreakCounts CountTranscoded(int descriptor, bool waits, bool plain,
                                 const TCountSettings& settings) {
    constexpr std::size_t BlockSize = 64 * 1024;
    const TBlockBuffer block(BlockSize, 0);
    auto* const data = const_cast<std::uint8_t*>(block.Data());
    // Waits where asked, reads one block into the shared buffer and returns its length, which is
    // zero at the end. A failed read is raised as an input error.
    const auto read = [&]() -> std::size_t {
        if (waits) {
            WaitUntilReady(descriptor, POLLIN, nullptr);
        }
        const long count = ReadSome(descriptor, data, BlockSize);
        if (count < 0) {
            throw InOutErrorFromSystem(errno).About(TFileRole::Input);
        }
        return static_cast<std::size_t>(count);
    };
    // A stream is guessed by its first block, which is then counted as the rest.
    std::size_t size = plain ? 0 : read();
    // A plain file is examined from where it stands without being moved, so nothing has been read
    // from it yet. A stream gives its first block, which is kept and counted below rather than
    // read again.
    const TTextEncoding from =
        ChooseInputEncoding(descriptor, plain, {data, size}, settings.FromEncoding);
    // A UTF-16 input's Ctrl+Z is a two-byte character, so its bytes are not searched for the
    // end-mark byte. The transcoder's own end at the mark is checked after the pass.
    const bool utf16 = from == TTextEncoding::Utf16Le || from == TTextEncoding::Utf16Be;
    TTranscodingPass pass(from, *settings.ToEncoding, settings.Mark, settings.Replace);
    TLineBreakCounter counter(settings.ToEncoding, BlockSize, settings.Columns, ChosenKernel(),
                              settings.Width);
    if (settings.ReportPlaces > 0) {
        counter.ReportPlaces(settings.ReportPlaces, settings.LineLimit);
    }
    // The pass hands its converted text to this callback, which counts each piece and always
    // returns true.
    const auto count = [&](const std::uint8_t* text, std::size_t length) {
        counter.Count(text, length);
        return true;
    };
    std::optional<std::int64_t> endMark;
    std::int64_t offset = 0;
    if (plain) {
        size = read();
    }
    // Each block is converted up to its first end-mark byte, and once a mark is found nothing more
    // is read. The offset counts the bytes before the block. Example: after a first block of 65536
    // bytes, a mark at byte 100 of the second block is at 65636.
    while (size > 0 && !endMark) {
        std::size_t text = size;
        if (!utf16) {
            if (const void* mark = std::memchr(data, EndMark, size)) {
                text = static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - data);
                endMark = offset + static_cast<std::int64_t>(text);
            }
        }
        pass.Look(data, text, count);
        offset += static_cast<std::int64_t>(size);
        if (!endMark) {
            size = read();
        }
    }
    // The pass is finished with the same callback before the counter is, so whatever the pass
    // hands over at its end is counted too.
    pass.Finish(count);
    TLineBreakCounts counts = counter.Finish();
    counts.EndMarkAt = endMark;
    if (utf16 && pass.Transcoder().EndedAtMark()) {
        counts.EndMarkAt = 0;  // where is no matter: a conversion would end there
    }
    counts.Characters = settings.ToEncoding;
    counts.Transcoding = pass.Report();
    return counts;
}

}  // namespace

// Opens the named file under a shared lock, tagging failures as the input's. It counts through the
// transcoding path when a written encoding is asked for, and through the plain count otherwise.
// Waiting is asked for exactly when the file does not hold its data.
TLineBreakCounts CountLineBreaks(std::string_view name, const TCountSettings& settings) {
    const TOpenedFile opened = ConcerningFile(
        TFileRole::Input, [&] { return OpenLocked(name, O_RDONLY, TFileLock::Shared); });
    if (settings.ToEncoding) {
        return CountTranscoded(opened.File.Get(), !opened.Identity.HoldsItsData(),
                               opened.Identity.Kind() == TFileIdentity::TKind::Plain, settings);
    }
    return CountOpenFile(opened.File.Get(), !opened.Identity.HoldsItsData(), settings);
}

// Works as CountLineBreaks does, but locks the caller's descriptor instead of opening a name.
TLineBreakCounts CountOpenedFile(TFileDescriptor file, const TCountSettings& settings) {
    const TOpenedFile opened = ConcerningFile(
        TFileRole::Input, [&] { return LockOpened(std::move(file), TFileLock::Shared); });
    if (settings.ToEncoding) {
        return CountTranscoded(opened.File.Get(), !opened.Identity.HoldsItsData(),
                               opened.Identity.Kind() == TFileIdentity::TKind::Plain, settings);
    }
    return CountOpenFile(opened.File.Get(), !opened.Identity.HoldsItsData(), settings);
}

TFoundFileCounts CountFoundFile(std::string_view name, const TCountSettings& settings) {
    // The open follows only the links of this user and of root. A refusal there is returned as the
    // reason, with no counts.
    std::variant<TFileDescriptor, TLeftAlone> opened = ConcerningFile(
        TFileRole::Input, [&] { return OpenInputFile(name, TLinkTrust::OwnAndSystem); });
    if (const TLeftAlone* refusal = std::get_if<TLeftAlone>(&opened)) {
        return {std::nullopt, *refusal};
    }
    const TOpenedFile locked = ConcerningFile(TFileRole::Input, [&] {
        return LockOpened(std::get<TFileDescriptor>(std::move(opened)), TFileLock::Shared);
    });
    // Anything but a plain file is left alone, uncounted.
    if (locked.Identity.Kind() != TFileIdentity::TKind::Plain) {
        return {std::nullopt, TLeftAlone::NotAPlainFile};
    }
    TTextCheck check;
    TFoundFileCounts found;
    if (settings.ToEncoding) {
        // Counted as it would be written, the text check is the written text's (a UTF-16
        // text's NUL characters are NULs), which the conversion makes.
        found.Counts = CountTranscoded(locked.File.Get(), false, true, settings);
        // This path returns with no reason set, since the text check was never run on it.
        return found;
    }
    found.Counts = CountOpenFile(locked.File.Get(), false, settings, &check);
    found.LeftAlone = check.Reason(true);
    const TLineBreakCounts& counts = *found.Counts;
    // A file with bytes after its end mark is left alone. Example: with the mark at offset 10, a
    // size of 11 ends at the mark, while 12 leaves one byte after it. A failed fstat adds no
    // reason.
    if (!found.LeftAlone && counts.EndMarkAt) {
        struct stat info {};
        if (::fstat(locked.File.Get(), &info) == 0 && info.st_size > *counts.EndMarkAt + 1) {
            found.LeftAlone = TLeftAlone::DataAfterEndMark;
        }
    }
    // Counts go out only for a file that is not left alone; a reason always comes without them.
    if (found.LeftAlone) {
        found.Counts.reset();
    }
    return found;
}

// Opens the file without a lock and reads it without waiting. A refused open, a failed read or an
// input error each give none rather than an answer.
std::optional<bool> GitTakesAsBinary(std::string_view name) {
    try {
        std::variant<TFileDescriptor, TLeftAlone> opened =
            OpenInputFile(name, TLinkTrust::OwnAndSystem);
        const TFileDescriptor* file = std::get_if<TFileDescriptor>(&opened);
        if (file == nullptr) {
            return std::nullopt;
        }
        TGitTextGuess guess;
        const TBlockBuffer block(64 * 1024, 0);
        for (;;) {
            const long count =
                ReadSome(file->Get(), const_cast<std::uint8_t*>(block.Data()), block.BlockSize());
            if (count < 0) {
                return std::nullopt;
            }
            if (count == 0) {
                return guess.Binary();
            }
            guess.Look(block.Data(), static_cast<std::size_t>(count));
        }
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

// Takes standard input as this process holds it. Its kind decides whether each read waits and,
// when transcoding, whether the encoding is read ahead or taken from the first block.
TLineBreakCounts CountStandardInputLineBreaks(const TCountSettings& settings) {
    const TOpenedFile input =
        ConcerningFile(TFileRole::Input, [] { return OpenStandardStream(STDIN_FILENO); });
    if (settings.ToEncoding) {
        return CountTranscoded(input.File.Get(), !input.Identity.HoldsItsData(),
                               input.Identity.Kind() == TFileIdentity::TKind::Plain, settings);
    }
    return CountOpenFile(input.File.Get(), !input.Identity.HoldsItsData(), settings);
}

}  // namespace kalvento
