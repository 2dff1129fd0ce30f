#pragma once

#include <libintl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/actions/ActionOutcome.h"
#include "core/convert/TranscodingReport.h"
#include "core/file/FileErrors.h"
#include "core/text/LineBreakStyle.h"

// kalvento-cli's texts are English in the code and come in the user's language through gettext:
// Japanese under a ja_* locale (the core's own texts, where the core has one), English elsewhere.
#define _(text) ::gettext(text)
#define N_(text) text

namespace kalvento::cli {

// Finds the message catalogues: beside an installed program in <prefix>/share/locale, or in the
// build tree's share/locale. Call once, after the locale has been set.
void InitialiseMessages();

// printf-style formatting of a translated text; what is substituted is passed as it is.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What every message of the program begins with, and a file's name after it where a message
// concerns one of several files.
std::string MessageStart(std::string_view shownFileName = {});

// Why an action was refused; for a missing input, with the system's word for why the name
// names no file.
std::string RefusalMessage(TRefusal refusal, std::string_view inputName = {});
std::string VerdictText(std::optional<TLineBreakStyle> verdict);
// The failure, and the system's own words for its cause where it has one, in the user's language:
// "I/O error (28: No space left on device)".
std::string FileErrorMessage(const EInOutError& failure);

// One line on standard error: the program's name, the file's where there is one, the text.
void Tell(const std::string& shownFile, const std::string& text);

// A file folded or counted by characters that holds bytes of none: each counts alone, and the
// user is told how many, for the file named.
void WarnOfInvalidBytes(const std::string& name, std::optional<TCharacterSet> characters,
                        std::int64_t invalid);

// What becomes of a text that cannot be written in the other encoding without a loss.
enum class TRefusedText { LeftAsItWas, NotWritten, OutputEndsBefore, WouldBeLeft };

// A text that cannot be written in the other encoding: the file's first such place as
// FILE:LINE:COLUMN, what is there, how many places there are, and what became of it (`output`:
// the file not written, for NotWritten).
void TellNotConvertible(const std::string& name, const TTranscodingReport& report,
                        TRefusedText result, const std::string& output = {});

// A text written with replacement characters: how many, from which place on.
void WarnOfReplacements(const std::string& name, const TTranscodingReport& report);

}  // namespace kalvento::cli
