#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/FileTarget.h"
#include "core/text/LineBreakStyle.h"
#include "core/text/TextEnds.h"

namespace kalvento::cli {

// What git's attributes say of a file, as git reads them (macros, nested .gitattributes,
// .git/info/attributes, the user's configuration): the text attribute, and eol.
struct TGitAttributes {
    enum class TText { Unspecified, Set, Unset, Auto };
    TText Text = TText::Unspecified;
    std::optional<TLineBreakStyle> Eol = {};

    friend bool operator==(const TGitAttributes&, const TGitAttributes&) = default;
};

// git's configuration of a repository that decides what a text file gets: core.autocrlf
// (true, input or false) and core.eol (lf, crlf or native, which is lf here).
struct TGitLineBreakConfig {
    enum class TAutoCrlf { False, True, Input };
    TAutoCrlf AutoCrlf = TAutoCrlf::False;
    TLineBreakStyle Eol = TLineBreakStyle::Unix;
};

// What git writes into the work tree for a file: none, leaving it as it is (binary, -text, or
// no rule at all), or the line break; for a file whose attributes let git decide by its bytes
// (text=auto, core.autocrlf), binaryByBytes tells what git would find.
struct TGitTarget {
    bool Binary = false;                           // git takes it as binary or -text: left alone
    std::optional<TLineBreakStyle> FromAttribute;  // an eol= attribute
    std::optional<TLineBreakStyle> FromConfig;     // a text file without eol=
};
bool GitDecidesByBytes(const TGitAttributes& attributes, const TGitLineBreakConfig& config);
TGitTarget GitTargetOf(const TGitAttributes& attributes, const TGitLineBreakConfig& config,
                       bool binaryByBytes);

// What .editorconfig says of a file, through the library of editorconfig itself.
struct TEditorConfig {
    std::optional<TLineBreakStyle> EndOfLine = {};
    std::optional<bool> InsertFinalNewline = {};
    std::optional<TByteOrderMark> Mark = {};  // charset = utf-8-bom adds one, utf-8 drops it
    std::optional<int> MaxLineLength = {};
    std::optional<std::string> Problem = {};  // an .editorconfig that could not be read
};
TEditorConfig EditorConfigOf(const std::string& absoluteName);

// Where an eol= attribute and end_of_line disagree: what --check -v says once for the file.
struct TRuleConflict {
    TLineBreakStyle Attribute;
    TLineBreakStyle EndOfLine;
};

// A file's target under --rules, from the most explicit: -t on the command line, an eol=
// attribute, .editorconfig's end_of_line, what core.eol and core.autocrlf give a file git takes
// as text, else the file's own line break. Nothing folds unless -W is given.
struct TRuledTarget {
    TFileTarget Target = {};
    bool LeaveAlone = false;  // git takes it as binary: no refusal, no change
    std::optional<TRuleConflict> Conflict = {};
    std::optional<int> MaxLineLength = {};
    std::optional<std::string> Problem = {};  // the rules could not be read: a file error
};

// The rules of the trees a run's files lie in: git is asked once per repository, for every file
// at once (check-attr --stdin); .editorconfig and git's look at the bytes, file by file, from any
// thread.
class TRules {
public:
    TRules(const TCommandLine& command, const std::vector<TFileArgument>& files);

    TRuledTarget TargetOf(std::size_t file) const;

private:
    struct TRepository {
        std::string Top;
        TGitLineBreakConfig Config;
        bool Read = false;  // git answered for it
    };
    const TCommandLine& FCommand;
    const std::vector<TFileArgument>& FFiles;
    std::vector<std::string> FAbsolute;       // each file's absolute name, empty where none
    std::vector<int> FRepository;             // of each file, -1 for none
    std::vector<TGitAttributes> FAttributes;  // of each file
    std::vector<TRepository> FRepositories;
};

// Parses what git check-attr -z prints for the attributes text, eol and crlf: each path's.
std::map<std::string, TGitAttributes> ParseCheckAttr(const std::string& output);

}  // namespace kalvento::cli
