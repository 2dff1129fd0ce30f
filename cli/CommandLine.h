#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/CharacterRules.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextEncoding.h"

namespace kalvento::cli {

enum class TAction { Convert, Auto, InPlace, Analyse, Name, Info, Check, Help, Version };

// A name on the command line; "-" before "--" stands for standard input or output.
struct TFileArgument {
    std::string Name = {};
    bool Standard = false;
    bool Found = false;  // found in a folder by --recursive, not named on the command line

    friend bool operator==(const TFileArgument&, const TFileArgument&) = default;
};

// What the command line asks for. Names are taken as the bytes given.
struct TCommandLine {
    TAction Action = TAction::Convert;
    TLineBreakStyle Style = TLineBreakStyle::MsDos;
    bool AssumeYes = false;
    bool Force = false;  // -i and -a: binary and write-protected files too
    bool Preserve = false;
    bool Quiet = false;
    bool WholeCharacters = false;
    bool Columns = false;  // fold UTF-8 at 80 terminal columns, whole characters
    std::optional<TCharacterSet> Encoding = {};  // none: each file's own, else the locale's
    std::optional<int> Width = {};               // -W: bytes (or columns) a line holds; 0: no fold
    bool OwnStyle = false;                       // -t auto: each file's most frequent line break
    bool StyleGiven = false;                     // -t on the command line, over every rule
    bool Rules = false;              // --rules: .gitattributes and .editorconfig choose per file
    bool AddFinalLineBreak = false;  // --add-eol
    bool Recursive = false;          // -r: every FILE that is a folder is walked
    bool Verbose = false;            // -v: --check says where
    int Jobs = 0;                    // -j: files converted or counted at once; 0: one per core
    // What -e names: also EUC-JP, which only a conversion to another encoding reads.
    std::optional<TTextEncoding> InputEncoding = {};
    std::optional<TCharacterSet> ToEncoding = {};  // --to-encoding: the encoding to write
    TByteOrderMark Mark = TByteOrderMark::Keep;    // --bom
    bool Replace = false;  // --replace: faults written as U+FFFD or 〓, not refused
    std::vector<TFileArgument> Files = {};  // INPUT [OUTPUT] for Convert, FILE... for the others
};

// The parsed command line, or the reason it cannot be parsed, in the user's language.
struct TParsedCommandLine {
    std::optional<TCommandLine> Command;
    std::string Problem;
};

// The width lines are folded at: -W, else 80, or under --rules none (rules are about code).
int FoldWidthOf(const TCommandLine& command) noexcept;

// Parses the arguments after the program's name with getopt_long: short options combine
// (-yt unix), long ones take "=" or the next argument, and options may follow names. A
// conversion without names reads standard input, unless it is a terminal (as dos2unix does).
TParsedCommandLine ParseCommandLine(int argc, char** argv, bool inputIsTerminal = true);

// The --help text, in the user's language.
std::string UsageText();

}  // namespace kalvento::cli
