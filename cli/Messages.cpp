/*
 * Builds the program's messages to standard error, translated through gettext in the kalvento-cli
 * domain. InitialiseMessages binds the catalogue folder found beside the program; the domain must
 * be bound before _ can find translations. Format fills translated printf templates, and Tell
 * writes each message as the program's name, an optional file name and the text. Refusals, file
 * failures and transcoding problems map their kinds onto fixed English texts, adding the system's
 * strerror words in brackets where there is a cause. ngettext chooses the singular or plural text
 * by each count.
 */
#include "cli/Messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "cli/OutputCapture.h"
#include "core/file/FileQueries.h"
#include "core/replace/StopHold.h"

namespace kalvento::cli {

namespace {

// The domain given to both bindtextdomain and textdomain, under which the catalogues are looked
// up.
constexpr const char* Domain = "kalvento-cli";

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the length read marks the name's end; a failure or an
    // empty result falls back to the current folder.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    // Everything before the last slash: /usr/lib/kalvento/kalvento-cli gives /usr/lib/kalvento.
    return program.substr(0, program.rfind('/'));
}

}  // namespace

void InitialiseMessages() {
    const std::string folder = ProgramFolder();
    // Installed: <prefix>/lib/kalvento/kalvento-cli; built: <build>/bin/kalvento-cli.
    for (const std::string& catalogues :
         {folder + "/../../share/locale", folder + "/../share/locale"}) {
        // The installed layout is tried first and the first folder that exists is bound; with
        // neither, the domain keeps gettext's default folder.
        if (IsExistingFolder(catalogues)) {
            ::bindtextdomain(Domain, catalogues.c_str());
            break;
        }
    }
    ::textdomain(Domain);
}

// Measures the text with a first vsnprintf into no buffer, then writes it into a string of that
// size.
std::string Format(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    // The first pass consumes arguments, so the second needs its own copy, made before the first
    // pass.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // A length of 0, or a negative one from a bad format, gives an empty string.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        // size() + 1 counts the terminator vsnprintf writes, which lands on the string's own null
        // place.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// Example: "a.txt" gives "kalvento-cli: a.txt: ", and an empty name gives "kalvento-cli: " alone.
std::string MessageStart(std::string_view shownFileName) {
    std::string start = "kalvento-cli: ";
    if (!shownFileName.empty()) {
        start += shownFileName;
        start += ": ";
    }
    return start;
}

namespace {

// A text and its cause behind it: "the input file was not found (Is a directory)".
std::string WithCause(const std::string& text, int systemError) {
    // 0 means no known cause, so the text stands alone.
    if (systemError == 0) {
        return text;
    }
    return Format(_("%s (%s)"), text.c_str(), std::strerror(systemError));
}

// Why a name names no file to read: the system's error, or that it names a folder.
int WhyNoInputFile(std::string_view name) {
    // An empty name has nothing to stat, and a name holding NUL would be cut short by c_str(), so
    // neither is given a cause.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return 0;
    }
    struct stat info {};
    // A name that exists has a cause only when it is a folder (EISDIR); a failing stat gives its
    // errno, such as ENOENT.
    if (::stat(std::string(name).c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? EISDIR : 0;
    }
    return errno;
}

}  // namespace

std::string RefusalMessage(TRefusal refusal, std::string_view inputName) {
    switch (refusal) {
        case TRefusal::InputNameMissing:
            return _("no input file is given");
        case TRefusal::OutputNameMissing:
            return _("no output file is given");
        case TRefusal::SameNames:
            return _("the output file cannot have the input file's name");
        case TRefusal::InputFileMissing:
            return WithCause(_("the input file was not found"), WhyNoInputFile(inputName));
    }
    // Reached only for a value outside the four named refusals.
    return _("no input file is given");
}

std::string VerdictText(std::optional<TLineBreakStyle> verdict) {
    // No verdict means no line break was found in the bytes looked at.
    if (!verdict) {
        return _("no line breaks in the first 83 bytes (--info counts the whole file)");
    }
    switch (*verdict) {
        case TLineBreakStyle::MsDos:
            return _("MS-DOS (Windows) line breaks");
        case TLineBreakStyle::Macintosh:
            return _("Macintosh line breaks");
        case TLineBreakStyle::Unix:
            return _("UNIX line breaks");
    }
    return _("no line breaks in the first 83 bytes (--info counts the whole file)");
}

std::string FileErrorMessage(const EInOutError& failure) {
    // The fixed texts by their kinds; the core's own text is what the window shows, and what
    // the Japanese catalogue gives. The numbered text takes the cause inside its brackets.
    const int code = failure.ErrorCode();
    const int cause = failure.SystemError();
    // The four kinds with a fixed text keep it and add the cause; the other three fall through to
    // the numbered text.
    switch (failure.Kind()) {
        case TFailureKind::FileNotFound:
            return WithCause(_("file not found"), cause);
        case TFailureKind::PathNotFound:
            return WithCause(_("invalid file name"), cause);
        case TFailureKind::TooManyOpenFiles:
            return WithCause(_("too many open files"), cause);
        case TFailureKind::AccessDenied:
            return WithCause(_("access denied"), cause);
        case TFailureKind::SharingViolation:
        case TFailureKind::BrokenPipe:
        case TFailureKind::System:
            break;
    }
    // The error code is always shown, and strerror's words join it only for a non-zero cause: code
    // 5 with no cause gives "I/O error (5)".
    return cause != 0 ? Format(_("I/O error (%d: %s)"), code, std::strerror(cause))
                      : Format(_("I/O error (%d)"), code);
}

namespace {

// Any set other than UTF-8 is named Shift-JIS.
const char* EncodingName(TCharacterSet set) {
    return set == TCharacterSet::Utf8 ? "UTF-8" : "Shift-JIS";
}

const char* EncodingName(TTextEncoding encoding) {
    switch (encoding) {
        case TTextEncoding::Utf8:
            return "UTF-8";
        case TTextEncoding::ShiftJis:
            return "Shift-JIS";
        case TTextEncoding::EucJp:
            return "EUC-JP";
        case TTextEncoding::Utf16Le:
            return "UTF-16LE";
        case TTextEncoding::Utf16Be:
            // Utf16Be breaks out to the return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return "UTF-16BE";
}

// The file's name and the place, as compilers name one: FILE:LINE:COLUMN.
std::string PlaceIn(const std::string& name, const TTranscodingReport& report) {
    return name + ":" + std::to_string(report.FirstPlace.Line) + ":" +
           std::to_string(report.FirstPlace.Column);
}

}  // namespace

// An empty shownFile gives a message with the program's name alone.
void Tell(const std::string& shownFile, const std::string& text) {
    const TStopHold whole;  // whole or not at all, where a stop ends the program meanwhile
    // std::endl flushes, so the line is out before the hold ends.
    Errors() << MessageStart(shownFile) << text << std::endl;
}

void WarnOfInvalidBytes(const std::string& name, std::optional<TCharacterSet> characters,
                        std::int64_t invalid) {
    // Nothing is said when the file was not counted by characters or when every byte was valid.
    if (!characters || invalid == 0) {
        return;
    }
    // Example: 3 invalid bytes under UTF-8 give "warning: 3 bytes are no UTF-8 character; each
    // counts alone", while 1 takes the singular text.
    const auto count = static_cast<unsigned long>(invalid);
    Tell(name,
         Format(::ngettext("warning: %lu byte is no %s character; it counts alone",
                           "warning: %lu bytes are no %s character; each counts alone", count),
                count, EncodingName(*characters)));
}

}  // namespace kalvento::cli

namespace kalvento::cli {

void TellNotConvertible(const std::string& name, const TTranscodingReport& report,
                        TRefusedText result, const std::string& output) {
    const auto count = static_cast<unsigned long>(report.Faults);
    // The first fault decides the wording: a byte that decodes in no character of the source names
    // From, and a character with no form in the target names To.
    const std::string what =
        report.FirstFault == TTranscodingFault::NoCharacter
            ? Format(::ngettext("a byte of no %s character here; %lu place in all cannot be "
                                "converted",
                                "a byte of no %s character here; %lu places in all cannot be "
                                "converted",
                                count),
                     EncodingName(report.From), count)
            : Format(::ngettext("a character with no %s form here; %lu place in all cannot be "
                                "converted",
                                "a character with no %s form here; %lu places in all cannot be "
                                "converted",
                                count),
                     EncodingName(report.To), count);
    // The replacement character is named in the translated text, in the user's codeset.
    const bool utf8 = report.To == TCharacterSet::Utf8;
    std::string after;
    // Each result adds what became of the text and what --replace would write, chosen by the
    // target: U+FFFD for UTF-8, the geta mark for any other.
    switch (result) {
        case TRefusedText::LeftAsItWas:
            after = utf8 ? _("left as it was (--replace writes U+FFFD)")
                         : _("left as it was (--replace writes 0x81AC, the geta mark)");
            break;
        // Only NotWritten uses output, naming the file left unwritten.
        case TRefusedText::NotWritten:
            after = Format(utf8 ? _("%s is not written (--replace writes U+FFFD)")
                                : _("%s is not written (--replace writes 0x81AC, the geta mark)"),
                           output.c_str());
            break;
        case TRefusedText::OutputEndsBefore:
            after = utf8 ? _("the output ends before it (--replace writes U+FFFD)")
                         : _("the output ends before it (--replace writes 0x81AC, the geta "
                             "mark)");
            break;
        case TRefusedText::WouldBeLeft:
            after = utf8 ? _("a conversion would leave it as it is (--replace writes U+FFFD)")
                         : _("a conversion would leave it as it is (--replace writes 0x81AC, "
                             "the geta mark)");
            break;
    }
    // The message begins with FILE:LINE:COLUMN of the first fault instead of the bare file name.
    Tell(PlaceIn(name, report), Format(_("%s; %s"), what.c_str(), after.c_str()));
}

void WarnOfReplacements(const std::string& name, const TTranscodingReport& report) {
    // No faults means nothing was replaced, and nothing is said.
    if (report.Faults == 0) {
        return;
    }
    const auto count = static_cast<unsigned long>(report.Faults);
    // The replacement named depends only on the target set: U+FFFD for UTF-8, the geta mark
    // otherwise.
    Tell(PlaceIn(name, report),
         Format(report.To == TCharacterSet::Utf8
                    ? ::ngettext("warning: %lu place written as U+FFFD, the first here",
                                 "warning: %lu places written as U+FFFD, the first here", count)
                    : ::ngettext("warning: %lu place written as 0x81AC (the geta mark), the "
                                 "first here",
                                 "warning: %lu places written as 0x81AC (the geta mark), the "
                                 "first here",
                                 count),
                count));
}

}  // namespace kalvento::cli
