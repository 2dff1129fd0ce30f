/*
 * Reads argv into a TCommandLine, or into the message of the first problem found. getopt_long
 * walks the options in order and handles each as it comes, and a bad value ends the parse at once.
 * The names met among the options, and those after "--", become the FILEs. The checks that need
 * the whole line come after the walk: the options of another encoding, the filter case, the number
 * of names and --recursive. FoldWidthOf then reads a parsed command, and UsageText builds the help
 * text.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include "cli/Messages.h"
#include "core/text/FoldWidth.h"

namespace kalvento::cli {

namespace {

// The leading '-' makes getopt return each name met among the options as code 1 instead of
// reordering argv. The ':' after it makes a missing value come back as ':' rather than '?'. Of the
// letters, t, e, W and j take values.
constexpr char ShortOptions[] = "-:t:yfhVpqaiAnwe:IcW:rvj:";
constexpr int NameAmongOptions = 1;  // getopt's code for a name met before "--"
// Codes from 256 up lie beyond every char value, so no long-only option can clash with a short
// letter.
constexpr int ColumnsOption = 256;   // long options alone
constexpr int RulesOption = 257;
constexpr int AddEolOption = 258;
constexpr int ToEncodingOption = 259;
constexpr int MarkOption = 260;
constexpr int ReplaceOption = 261;

// The entry with a null name ends the table for getopt_long and for RefusedOption's loops. analyse
// and analyze share 'A', so a prefix of both stands for one option, not for an ambiguous one.
const option LongOptions[] = {
    {"to", required_argument, nullptr, 't'},
    {"yes", no_argument, nullptr, 'y'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"preserve", no_argument, nullptr, 'p'},
    {"quiet", no_argument, nullptr, 'q'},
    {"auto", no_argument, nullptr, 'a'},
    {"in-place", no_argument, nullptr, 'i'},
    {"analyse", no_argument, nullptr, 'A'},
    {"analyze", no_argument, nullptr, 'A'},
    {"name", no_argument, nullptr, 'n'},
    {"whole-characters", no_argument, nullptr, 'w'},
    {"encoding", required_argument, nullptr, 'e'},
    {"info", no_argument, nullptr, 'I'},
    {"check", no_argument, nullptr, 'c'},
    {"force", no_argument, nullptr, 'f'},
    {"columns", no_argument, nullptr, ColumnsOption},
    {"width", required_argument, nullptr, 'W'},
    {"rules", no_argument, nullptr, RulesOption},
    {"add-eol", no_argument, nullptr, AddEolOption},
    {"recursive", no_argument, nullptr, 'r'},
    {"verbose", no_argument, nullptr, 'v'},
    {"jobs", required_argument, nullptr, 'j'},
    {"to-encoding", required_argument, nullptr, ToEncodingOption},
    {"bom", required_argument, nullptr, MarkOption},
    {"replace", no_argument, nullptr, ReplaceOption},
    {nullptr, 0, nullptr, 0},
};

// Exact, case-sensitive names; the caller takes "auto" before asking.
std::optional<TLineBreakStyle> StyleNamed(const std::string& name) {
    if (name == "dos") {
        return TLineBreakStyle::MsDos;
    }
    if (name == "unix") {
        return TLineBreakStyle::Unix;
    }
    if (name == "mac") {
        return TLineBreakStyle::Macintosh;
    }
    return std::nullopt;
}

// Compared with dashes and underscores dropped and ASCII capitals lowered: Shift_JIS, shift-jis
// and SJIS become shiftjis or sjis, EUC-JP becomes eucjp, and UTF_8 becomes utf8.
std::optional<TTextEncoding> EncodingNamed(std::string name) {
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_') {
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    if (key == "utf8") {
        return TTextEncoding::Utf8;
    }
    if (key == "shiftjis" || key == "sjis" || key == "cp932") {
        return TTextEncoding::ShiftJis;
    }
    if (key == "eucjp") {
        return TTextEncoding::EucJp;
    }
    return std::nullopt;
}

// Exact names only, as StyleNamed takes them.
std::optional<TByteOrderMark> MarkChoiceNamed(const std::string& name) {
    if (name == "keep") {
        return TByteOrderMark::Keep;
    }
    if (name == "add") {
        return TByteOrderMark::Add;
    }
    if (name == "remove") {
        return TByteOrderMark::Remove;
    }
    return std::nullopt;
}

// What the options of another encoding need of each other, or the problem.
std::optional<std::string> EncodingProblem(const TCommandLine& command, bool markGiven) {
    // Without --to-encoding, each of these three is refused on its own, and only the first one
    // found is told.
    if (!command.ToEncoding) {
        if (command.InputEncoding == TTextEncoding::EucJp) {
            return _("--encoding=euc-jp is read only with --to-encoding");
        }
        // This rests on markGiven, not on the mark's value, so even --bom=keep, the default, is
        // refused without --to-encoding.
        if (markGiven) {
            return _("--bom takes effect only with --to-encoding");
        }
        if (command.Replace) {
            return _("--replace takes effect only with --to-encoding");
        }
        return std::nullopt;
    }
    // --to-encoding=utf-8 takes every --bom choice; with Shift-JIS only add is refused, and keep
    // and remove pass.
    if (command.ToEncoding == TCharacterSet::ShiftJis && command.Mark == TByteOrderMark::Add) {
        return _("--bom=add needs --to-encoding=utf-8: Shift-JIS has no byte-order mark");
    }
    return std::nullopt;
}

// A whole number of decimal digits from `least` to `most`; none for anything else ("+1", " 1",
// "1e3", "0x10", a number too large to read).
std::optional<int> NumberNamed(std::string_view text, int least, int most) {
    // Nine digits at most keep the value under 1,000,000,000, so the int cannot overflow while it
    // is built. Leading zeros are read, so "007" gives 7.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// The most threads a run takes, whatever it is asked: beyond this, threads only cost memory.
constexpr int MostJobs = 1024;

// A result with no command, only the message to tell.
TParsedCommandLine Problem(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

// The option as the user wrote it, for a message about it: the long one of the argument getopt
// has just read, or the short one it stopped at.
std::string OptionWritten(char** argv, int optionCode) {
    // argv[optind - 1] is the argument getopt consumed last. "--width=x" is cut to "--width",
    // while a short option, even one inside a group like "-qW", is named by optopt alone, as "-W".
    const std::string written = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    if (written.rfind("--", 0) == 0) {
        return written.substr(0, written.find('='));
    }
    return std::string("-") + static_cast<char>(optionCode);
}

// What getopt_long refused, told as its own messages tell it (which opterr = 0 keeps quiet,
// so that they come in the user's language): an unknown option, a prefix of several, or a
// value given to an option that takes none.
std::string RefusedOption(char** argv) {
    const std::string written = argv[optind - 1] != nullptr ? argv[optind - 1] : "";
    // A long option is recognised by its written "--", whatever optopt holds; anything else is
    // told as the short letter getopt stopped at.
    if (optopt != 0 && written.rfind("--", 0) != 0) {
        return Format(_("invalid option -- '%c'"), optopt);
    }
    // The name between "--" and any '='; without an '=', find gives npos, and substr then takes
    // the rest of the argument.
    const std::string name = written.substr(2, written.find('=') - 2);
    std::string candidates;
    int firstCode = 0;
    bool ambiguous = false;
    for (const option* known = LongOptions; known->name != nullptr; ++known) {
        const std::string_view knownName = known->name;
        // An exact name that getopt refused can only have been refused for a value it does not
        // take, such as "--verbose=1".
        if (knownName == name) {
            // Known, and so refused for its value.
            return Format(_("option '--%s' doesn't allow an argument"), known->name);
        }
        // Every long name beginning with what was written is a candidate, but they are ambiguous
        // only if their codes differ. "--t" gives '--to' and '--to-encoding' (codes 't' and 259),
        // which is ambiguous; "--anal" gives analyse and analyze, both 'A', which is not.
        if (knownName.rfind(name, 0) == 0) {
            candidates += " '--" + std::string(knownName) + "'";
            ambiguous = ambiguous || (firstCode != 0 && known->val != firstCode);
            firstCode = firstCode != 0 ? firstCode : known->val;
        }
    }
    if (ambiguous) {
        return Format(_("option '--%s' is ambiguous; possibilities:%s"), name.c_str(),
                      candidates.c_str());
    }
    // One code among all the prefixes: "--anal=x" is told as "--analyse", the first entry with
    // that code, refused for its value.
    if (firstCode != 0) {
        // A prefix of one option that takes no value, given one.
        for (const option* known = LongOptions; known->name != nullptr; ++known) {
            if (known->val == firstCode) {
                return Format(_("option '--%s' doesn't allow an argument"), known->name);
            }
        }
    }
    // No long name begins with what was written.
    return Format(_("unrecognized option '--%s'"), name.c_str());
}

}  // namespace

// inputIsTerminal matters only when a conversion is given no names: it decides whether the run
// becomes a filter.
TParsedCommandLine ParseCommandLine(int argc, char** argv, bool inputIsTerminal) {
    TCommandLine command;
    bool markGiven = false;
    std::optional<TAction> chosen;
    // The same action given twice passes; only a second, different action is a clash, and the
    // parse ends there.
    const auto choose = [&](TAction action) {
        const bool clash = chosen && *chosen != action;
        chosen = action;
        return !clash;
    };
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages are ours, in the user's language
    for (;;) {
        // A null longindex: each option is known by its code alone.
        const int code = ::getopt_long(argc, argv, ShortOptions, LongOptions, nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
            case NameAmongOptions:
                // A name met among the options; only the lone "-" here means standard input.
                command.Files.push_back({optarg, std::string_view(optarg) == "-"});
                break;
            case 't': {
                // StyleGiven is set for auto too; auto sets only OwnStyle and leaves Style as it
                // was.
                command.StyleGiven = true;
                command.OwnStyle = std::string_view(optarg) == "auto";
                if (command.OwnStyle) {
                    break;
                }
                const std::optional<TLineBreakStyle> style = StyleNamed(optarg);
                if (!style) {
                    return Problem(
                        Format(_("--to takes dos, unix, mac or auto, not '%s'"), optarg));
                }
                command.Style = *style;
                break;
            }
            case 'W': {
                // The range runs from NoFold to LargestFoldWidth; a value outside it, or one that
                // is not all digits, ends the parse.
                const std::optional<int> width = NumberNamed(optarg, NoFold, LargestFoldWidth);
                if (!width) {
                    return Problem(Format(_("--width takes a number from 0 (no fold) to %d, not "
                                            "'%s'"),
                                          LargestFoldWidth, optarg));
                }
                command.Width = *width;
                break;
            }
            case 'j': {
                // At least one thread and at most MostJobs; "0" is refused.
                const std::optional<int> jobs = NumberNamed(optarg, 1, MostJobs);
                if (!jobs) {
                    return Problem(Format(_("--jobs takes a number from 1 to %d, not '%s'"),
                                          MostJobs, optarg));
                }
                command.Jobs = *jobs;
                break;
            }
            case RulesOption:
                command.Rules = true;
                break;
            case AddEolOption:
                command.AddFinalLineBreak = true;
                break;
            case 'r':
                command.Recursive = true;
                break;
            case 'v':
                command.Verbose = true;
                break;
            case 'e': {
                const std::optional<TTextEncoding> encoding = EncodingNamed(optarg);
                if (!encoding) {
                    return Problem(
                        Format(_("--encoding takes utf-8, shift_jis (cp932) or euc-jp, not '%s'"),
                               optarg));
                }
                command.InputEncoding = *encoding;
                // Encoding keeps the character set used for whole characters, UTF-8 for utf-8 and
                // Shift-JIS for both shift_jis and euc-jp, while InputEncoding keeps which of the
                // three was named.
                command.Encoding = *encoding == TTextEncoding::Utf8 ? TCharacterSet::Utf8
                                                                    : TCharacterSet::ShiftJis;
                break;
            }
            case ToEncodingOption: {
                const std::optional<TTextEncoding> encoding = EncodingNamed(optarg);
                // EUC-JP can be read but not written.
                if (!encoding || *encoding == TTextEncoding::EucJp) {
                    return Problem(Format(
                        _("--to-encoding takes utf-8 or shift_jis (cp932), not '%s'"), optarg));
                }
                command.ToEncoding = *encoding == TTextEncoding::Utf8 ? TCharacterSet::Utf8
                                                                      : TCharacterSet::ShiftJis;
                break;
            }
            case MarkOption: {
                const std::optional<TByteOrderMark> mark = MarkChoiceNamed(optarg);
                if (!mark) {
                    return Problem(Format(_("--bom takes keep, add or remove, not '%s'"), optarg));
                }
                command.Mark = *mark;
                // Recorded apart from Mark, since Mark alone cannot tell a given keep from the
                // default one.
                markGiven = true;
                break;
            }
            case ReplaceOption:
                command.Replace = true;
                break;
            case 'w':
                command.WholeCharacters = true;
                break;
            case ColumnsOption:
                command.WholeCharacters = true;  // columns are counted by characters
                command.Columns = true;
                break;
            case 'y':
                command.AssumeYes = true;
                break;
            case 'f':
                command.Force = true;
                break;
            case 'p':
                command.Preserve = true;
                break;
            case 'q':
                command.Quiet = true;
                break;
            // This returns before later arguments are read, so a problem after --help goes untold,
            // while a problem before it has already ended the parse.
            case 'h':
            case 'V':
                // --help and --version answer at once, whatever else the line holds.
                return {TCommandLine{.Action = code == 'h' ? TAction::Help : TAction::Version}, {}};
            case 'a':
            case 'i':
            case 'A':
            case 'n':
            case 'I':
            case 'c': {
                // Each letter maps to one action; choose then refuses a different second one.
                const TAction action = code == 'a'   ? TAction::Auto
                                       : code == 'i' ? TAction::InPlace
                                       : code == 'A' ? TAction::Analyse
                                       : code == 'n' ? TAction::Name
                                       : code == 'I' ? TAction::Info
                                                     : TAction::Check;
                if (!choose(action)) {
                    return Problem(
                        _("only one of --auto, --in-place, --analyse, --name, --info and --check "
                          "can be given"));
                }
                break;
            }
            // ':' comes back for a missing value only because ShortOptions begins with "-:".
            case ':':
                return Problem(
                    Format(_("option '%s' needs a value"), OptionWritten(argv, optopt).c_str()));
            // '?' and any other code: an unknown option, an ambiguous prefix, or a value given to
            // an option that takes none.
            default:
                return Problem(RefusedOption(argv));
        }
    }
    // Everything after "--" is a name, "-" too.
    for (int i = optind; i < argc; ++i) {
        // Standard is false here, so no name after "--" stands for standard input.
        command.Files.push_back({argv[i], false});
    }
    // Without an action option, the run converts INPUT to OUTPUT.
    command.Action = chosen.value_or(TAction::Convert);
    // Checked before the names are counted, so a lone --bom=add is told about --to-encoding rather
    // than about a missing FILE.
    if (const std::optional<std::string> problem = EncodingProblem(command, markGiven)) {
        return Problem(*problem);
    }
    // Only a conversion becomes a filter, and only when standard input is not a terminal; every
    // other action needs a FILE.
    if (command.Files.empty() && command.Action == TAction::Convert && !inputIsTerminal) {
        command.Files.push_back({"-", true});  // a filter: standard input to standard output
    }
    if (command.Files.empty()) {
        return Problem(command.Action == TAction::Convert ? _("no INPUT given")
                                                          : _("no FILE given"));
    }
    // One name is INPUT; two are INPUT and OUTPUT.
    if (command.Action == TAction::Convert && command.Files.size() > 2) {
        return Problem(_("too many names: INPUT and OUTPUT at most"));
    }
    // Tested before the general --recursive rule, so that --auto gets its own reason.
    if (command.Recursive && command.Action == TAction::Auto) {
        return Problem(
            _("--auto cannot walk folders: it would put a FILE_new beside every file "
              "of the tree (use -i)"));
    }
    // This leaves a plain conversion and --name refused with --recursive.
    if (command.Recursive && command.Action != TAction::InPlace &&
        command.Action != TAction::Check && command.Action != TAction::Info &&
        command.Action != TAction::Analyse) {
        return Problem(_("--recursive goes with --in-place, --check, --info and --analyse"));
    }
    return {command, {}};
}

// An explicit -W wins, 0 included; otherwise there is no fold under --rules and FoldWidth applies
// in every other case.
int FoldWidthOf(const TCommandLine& command) noexcept {
    return command.Width.value_or(command.Rules ? NoFold : FoldWidth);
}

}  // namespace kalvento::cli

namespace kalvento::cli {

// Builds the help text from pieces that N_ only marks for extraction and that _ translates here,
// when the text is built, so the help appears in the user's language.
std::string UsageText() {
    // One text per paragraph and per option, so that a change touches one translation only.
    const char* const pieces[] = {
        N_("Usage: kalvento-cli [OPTION]... [INPUT [OUTPUT]]\n"
           "  or:  kalvento-cli [OPTION]... -a|-i FILE...\n"
           "  or:  kalvento-cli -A|-n FILE...\n"
           "  or:  kalvento-cli --info [-w] FILE...\n"
           "  or:  kalvento-cli --check [OPTION]... FILE...\n"),
        N_("Copies INPUT to OUTPUT, turning every line break (CR LF, CR or LF) into the\n"
           "chosen one and folding every line at 80 bytes (-W chooses another width).\n"
           "The input ends at its end or at its first Ctrl+Z (0x1A). Without OUTPUT the\n"
           "name is INPUT with \"_new\" before its extension. \"-\" as INPUT reads\n"
           "standard input, as OUTPUT writes standard output; without OUTPUT, standard\n"
           "input goes to standard output. Without any name it is a filter, unless\n"
           "standard input is a terminal.\n"),
        N_("  -t, --to=dos|unix|mac|auto\n"
           "                          the line break to write: CR LF (the default), LF,\n"
           "                          CR, or each file's most frequent one (a tie goes to\n"
           "                          the first met; a file without one is left as it is)\n"),
        N_("  -W, --width=N           fold at N bytes (N columns with --columns); 0 folds\n"
           "                          nothing; 80 by default, none under --rules\n"),
        N_("      --add-eol           end the last line with the line break where it lacks\n"
           "                          one\n"),
        N_("      --rules             take each file's line break from its tree's rules:\n"
           "                          .gitattributes (eol=, text, -text, binary, and git's\n"
           "                          core.eol and core.autocrlf) over .editorconfig\n"
           "                          (end_of_line, insert_final_newline, charset); a file\n"
           "                          git takes as binary is left alone, one that no rule\n"
           "                          names keeps its own line break; -t goes over both\n"),
        N_("  -r, --recursive         walk every FILE that is a folder, for -i, -c, -I and\n"
           "                          -A: in a git work tree the files git lists, else\n"
           "                          every plain file but .git, .hg and .svn, never\n"
           "                          following a link into a folder; a file found there\n"
           "                          that -i would leave alone for its bytes is skipped\n"),
        N_("  -v, --verbose           with --check, say where: FILE:LINE: and what is wrong\n"),
        N_("  -j, --jobs=N            convert or count N files at once (by default one per\n"
           "                          core); output and status are those of -j 1\n"),
        N_("  -y, --yes               replace an existing OUTPUT without asking; convert a\n"
           "                          FILE with several hard links in place all the same\n"),
        N_("  -f, --force             with -i and -a, convert a FILE that they would leave\n"
           "                          alone for its bytes, and a write-protected one\n"),
        N_("  -a, --auto FILE...      convert each FILE to the name that INPUT alone would\n"
           "                          get, and go on past a FILE that fails\n"),
        N_("  -i, --in-place FILE...  replace each FILE with its conversion, once it is\n"
           "                          complete; a stop or a failure leaves FILE as it was\n"),
        N_("  -p, --preserve          give OUTPUT the owner, permissions, attributes and\n"
           "                          times of INPUT\n"),
        N_("  -q, --quiet             no message when a conversion is complete\n"),
        N_("  -w, --whole-characters  never split a character when folding: a character\n"
           "                          that would end past byte 80 begins the next line\n"),
        N_("  -e, --encoding=utf-8|shift_jis|euc-jp\n"
           "                          the characters of --whole-characters (cp932 is\n"
           "                          shift_jis), with --to-encoding those read; by\n"
           "                          default each file's own: UTF-8, else Shift-JIS,\n"
           "                          else the locale's (with --to-encoding: or EUC-JP)\n"),
        N_("      --to-encoding=utf-8|shift_jis\n"
           "                          write the text in this encoding, folded by its\n"
           "                          characters, nothing else changed; UTF-16 with a\n"
           "                          byte-order mark is read too. A file with a byte of\n"
           "                          no character or a character with no form is left\n"
           "                          as it was, its first such place named\n"),
        N_("      --bom=keep|add|remove\n"
           "                          with --to-encoding=utf-8: a byte-order mark where\n"
           "                          the input had one (the default), always, or never\n"),
        N_("      --replace           with --to-encoding, write what cannot be converted\n"
           "                          as U+FFFD, or in Shift-JIS as 0x81AC\n"),
        N_("      --columns           fold at 80 terminal columns, characters whole: a wide\n"
           "                          character takes two, a combining mark none\n"),
        N_("  -A, --analyse FILE...   tell which line break each FILE uses, from its first\n"
           "                          83 bytes\n"),
        N_("  -n, --name FILE...      print the output name each FILE would get\n"),
        N_("  -I, --info FILE...      count each FILE's line breaks and lines, the whole\n"
           "                          file: crlf= lf= cr= lines= longest= over80= (overN=\n"
           "                          with -W N, the lines longer than N); eof=\n"
           "                          where a Ctrl+Z is; with -w, split= (characters that\n"
           "                          a byte fold would split); encoding= (ascii, utf-8,\n"
           "                          shift_jis, euc-jp, utf-16le, utf-16be, unknown),\n"
           "                          and bom= where the file begins with one\n"),
        N_("  -c, --check FILE...     write nothing; name the FILEs that a conversion with\n"
           "                          these options would change\n"),
        N_("  -h, --help              this text\n"),
        N_("  -V, --version           the version\n"),
        N_("  --                      what follows is a name, even \"-\" or one beginning\n"
           "                          with '-'\n"),
        N_("-i and -a leave a FILE as it was, and say why, where converting it would\n"
           "damage it: it holds NUL bytes, begins with a UTF-16 (unless --to-encoding)\n"
           "or UTF-32 byte-order mark, or has data after its first Ctrl+Z (a Ctrl+Z\n"
           "that is its last byte is dropped); where it is write-protected or has other\n"
           "hard links; and where a new file could not keep its owner. -a never writes\n"
           "over an input of the run. With --to-encoding, OUTPUT too is written whole\n"
           "and takes its name when complete.\n"),
        N_("An existing OUTPUT is replaced only after a yes on the terminal, or with\n"
           "--yes. Ctrl-C, SIGTERM or SIGHUP stops a conversion, also one that waits on\n"
           "a pipe; OUTPUT keeps what was converted up to then.\n"),
        N_("Exit status: 0 done, 1 refused (a check failed or the answer was no) or, with\n"
           "--check, a FILE would change, 2 a file error, 128 + the signal's number when\n"
           "stopped (130 for Ctrl-C), 64 bad usage. With several FILEs, the worst of\n"
           "them.\n"),
    };
    std::string text;
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
        // A blank line after the synopsis, the description, the options and each note.
        const bool paragraph = i < 2 || i + 4 >= std::size(pieces);
        text += _(pieces[i]);
        // No blank line follows the last piece, the exit statuses.
        if (paragraph && i + 1 < std::size(pieces)) {
            text += '\n';
        }
    }
    return text;
}

}  // namespace kalvento::cli
