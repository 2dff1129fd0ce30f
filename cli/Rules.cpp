/*
 * Works out, file by file, the line-break style, final line break, byte-order mark and line length
 * that .gitattributes, git's config and .editorconfig ask for. The TRules constructor resolves
 * each file's folder, finds the work tree it lies in, and asks git check-attr once per repository
 * for all its files, keeping the answers by file index. TargetOf then lays a file's git
 * attributes, its repository's config and its .editorconfig over the command's own target,
 * reporting a problem, a binary file or a conflict between attribute and .editorconfig.
 * ParseCheckAttr and GitTargetOf hold how git reads the text, eol and crlf attributes.
 */
#include "cli/Rules.h"

#include <editorconfig/editorconfig.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "cli/GitCommand.h"
#include "cli/Messages.h"
#include "cli/TerminalText.h"
#include "core/actions/FileInfo.h"

namespace kalvento::cli {

namespace {

// Each part must end with a NUL: "a\0b\0" gives {"a", "b"}, "a\0b" gives only {"a"}, and two NULs
// in a row give an empty part.
std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folder and the last part of a name, the folder "." where the name has none.
std::pair<std::string, std::string> SplitName(const std::string& name) {
    // "a/b/c" gives {"a/b", "c"}, "/x" gives {"/", "x"}, and "a/" gives {"a", ""}.
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return {".", name};
    }
    return {slash == 0 ? std::string("/") : name.substr(0, slash), name.substr(slash + 1)};
}

// realpath resolves links and relative parts; any failure gives nullopt, and such a file gets no
// rules of its own.
std::optional<std::string> RealFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

// The top of the work tree a folder lies in, by the .git that stands in it or above it.
std::optional<std::string> WorkTreeTop(const std::string& realFolder) {
    std::string path = realFolder;
    for (;;) {
        struct stat info {};
        // lstat, so a .git of any kind counts, a file as well as a folder, and a symbolic link
        // named .git is not followed.
        if (::lstat((path == "/" ? std::string("/.git") : path + "/.git").c_str(), &info) == 0) {
            return path;
        }
        if (path == "/") {
            return std::nullopt;
        }
        const std::size_t slash = path.rfind('/');
        // "/home/u/p" climbs to "/home/u", "/home", then "/", which is looked at last before
        // giving up.
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
}

TGitLineBreakConfig ConfigOf(const std::string& top) {
    TGitLineBreakConfig config;
    // git ends the value with a line break, which is cut so the comparisons below match.
    const auto value = [&](const char* key) {
        std::optional<std::string> answer = RunGit(top, {"config", "--get", key});
        if (answer && !answer->empty() && answer->back() == '\n') {
            answer->pop_back();
        }
        return answer;
    };
    if (const std::optional<std::string> autoCrlf = value("core.autocrlf")) {
        // As git reads a boolean, and "input".
        if (*autoCrlf == "input") {
            config.AutoCrlf = TGitLineBreakConfig::TAutoCrlf::Input;
        } else if (*autoCrlf == "true" || *autoCrlf == "yes" || *autoCrlf == "on" ||
                   *autoCrlf == "1") {
            config.AutoCrlf = TGitLineBreakConfig::TAutoCrlf::True;
        }
    }
    if (const std::optional<std::string> eol = value("core.eol")) {
        // Every value but "crlf" counts as LF.
        config.Eol = *eol == "crlf" ? TLineBreakStyle::MsDos : TLineBreakStyle::Unix;
    }
    return config;
}

std::optional<TLineBreakStyle> EndOfLineNamed(const char* value) {
    if (std::strcmp(value, "lf") == 0) {
        return TLineBreakStyle::Unix;
    }
    if (std::strcmp(value, "crlf") == 0) {
        return TLineBreakStyle::MsDos;
    }
    if (std::strcmp(value, "cr") == 0) {
        return TLineBreakStyle::Macintosh;
    }
    return std::nullopt;
}

}  // namespace

std::map<std::string, TGitAttributes> ParseCheckAttr(const std::string& output) {
    std::map<std::string, TGitAttributes> attributes;
    std::map<std::string, std::string> crlf;  // the old attribute, where text says nothing
    const std::vector<std::string> words = SplitAtNul(output);
    // check-attr -z gives path, attribute and value as three parts each; an incomplete triple at
    // the end is skipped.
    for (std::size_t i = 0; i + 2 < words.size(); i += 3) {
        const std::string& path = words[i];
        const std::string& name = words[i + 1];
        const std::string& value = words[i + 2];
        TGitAttributes& found = attributes[path];
        if (name == "eol") {
            // Values other than lf and crlf clear an eol found earlier for the same path.
            found.Eol = value == "lf"     ? std::optional(TLineBreakStyle::Unix)
                        : value == "crlf" ? std::optional(TLineBreakStyle::MsDos)
                                          : std::nullopt;
        } else if (name == "text" || name == "crlf") {
            if (name == "crlf") {
                // The old crlf attribute is kept aside and weighed only once all triples are read,
                // so the order git lists them in does not matter.
                crlf[path] = value;
                continue;
            }
            // text=input counts as text and is also recorded like crlf=input, so the pass below
            // gives it eol=lf.
            found.Text = value == "set"     ? TGitAttributes::TText::Set
                         : value == "unset" ? TGitAttributes::TText::Unset
                         : value == "auto"  ? TGitAttributes::TText::Auto
                         : value == "input" ? TGitAttributes::TText::Set
                                            : TGitAttributes::TText::Unspecified;
            if (value == "input") {
                crlf[path] = "input";
            }
        }
    }
    for (auto& [path, found] : attributes) {
        const auto old = crlf.find(path);
        if (old == crlf.end()) {
            continue;
        }
        // crlf fills in only where text said nothing: text unspecified with crlf "unset" makes the
        // file Unset.
        if (found.Text == TGitAttributes::TText::Unspecified) {
            found.Text = old->second == "set"     ? TGitAttributes::TText::Set
                         : old->second == "unset" ? TGitAttributes::TText::Unset
                         : old->second == "auto"  ? TGitAttributes::TText::Auto
                         : old->second == "input" ? TGitAttributes::TText::Set
                                                  : TGitAttributes::TText::Unspecified;
        }
        // text=input and crlf=input mean eol=lf, unless an eol= attribute says otherwise.
        if (old->second == "input" && !found.Eol && found.Text == TGitAttributes::TText::Set) {
            found.Eol = TLineBreakStyle::Unix;
        }
    }
    return attributes;
}

// True for text=auto, or where neither text nor eol is given and core.autocrlf is true or input.
bool GitDecidesByBytes(const TGitAttributes& attributes, const TGitLineBreakConfig& config) {
    using enum TGitAttributes::TText;
    return attributes.Text == Auto || (attributes.Text == Unspecified && !attributes.Eol &&
                                       config.AutoCrlf != TGitLineBreakConfig::TAutoCrlf::False);
}

TGitTarget GitTargetOf(const TGitAttributes& attributes, const TGitLineBreakConfig& config,
                       bool binaryByBytes) {
    using enum TGitAttributes::TText;
    TGitTarget target;
    // Binary where text is unset, or where git judges by the bytes and the bytes look binary.
    if (attributes.Text == Unset || (GitDecidesByBytes(attributes, config) && binaryByBytes)) {
        target.Binary = true;
        return target;
    }
    if (attributes.Eol) {
        target.FromAttribute = attributes.Eol;
        return target;
    }
    // CRLF where core.autocrlf is true, or where it is false and core.eol is crlf; autocrlf input
    // gives LF.
    const bool crlf = config.AutoCrlf == TGitLineBreakConfig::TAutoCrlf::True ||
                      (config.AutoCrlf == TGitLineBreakConfig::TAutoCrlf::False &&
                       config.Eol == TLineBreakStyle::MsDos);
    const TLineBreakStyle text = crlf ? TLineBreakStyle::MsDos : TLineBreakStyle::Unix;
    // A file with no text attribute and core.autocrlf false gets no style from the config at all.
    if (attributes.Text == Set || attributes.Text == Auto) {
        target.FromConfig = text;
    } else if (config.AutoCrlf != TGitLineBreakConfig::TAutoCrlf::False) {
        // No attribute: core.autocrlf makes every file that git takes as text one.
        target.FromConfig = text;
    }
    return target;
}

TEditorConfig EditorConfigOf(const std::string& absoluteName) {
    TEditorConfig found;
    // The handle is destroyed on every return, the early ones included.
    const std::unique_ptr<void, int (*)(editorconfig_handle)> handle(editorconfig_handle_init(),
                                                                     editorconfig_handle_destroy);
    if (!handle) {
        return found;
    }
    const int error = editorconfig_parse(absoluteName.c_str(), handle.get());
    if (error != 0) {
        const char* file = editorconfig_handle_get_err_file(handle.get());
        // A positive error is a line number in the file the library names; any other error takes
        // the library's own message.
        found.Problem =
            error > 0 && file != nullptr
                ? Format(_("%s cannot be read: line %d"), ShownName(file, 2).c_str(), error)
                : std::string(editorconfig_get_error_msg(error));
        return found;
    }
    const int count = editorconfig_handle_get_name_value_count(handle.get());
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        editorconfig_handle_get_name_value(handle.get(), i, &name, &value);
        if (name == nullptr || value == nullptr) {
            continue;
        }
        if (std::strcmp(name, "end_of_line") == 0) {
            // Unknown values clear the entry; a later entry for the same name replaces an earlier
            // one.
            found.EndOfLine = EndOfLineNamed(value);
        } else if (std::strcmp(name, "insert_final_newline") == 0) {
            found.InsertFinalNewline = std::strcmp(value, "true") == 0    ? std::optional(true)
                                       : std::strcmp(value, "false") == 0 ? std::optional(false)
                                                                          : std::nullopt;
        } else if (std::strcmp(name, "charset") == 0) {
            // Charsets other than utf-8 and utf-8-bom leave the mark as the command has it.
            found.Mark = std::strcmp(value, "utf-8-bom") == 0 ? std::optional(TByteOrderMark::Add)
                         : std::strcmp(value, "utf-8") == 0 ? std::optional(TByteOrderMark::Remove)
                                                            : std::nullopt;
        } else if (std::strcmp(name, "max_line_length") == 0) {
            char* end = nullptr;
            const long length = std::strtol(value, &end, 10);
            // The whole value must be a number from 1 to INT_MAX: "off", "0" or "80x" give no
            // limit.
            if (end != value && *end == '\0' && length > 0 && length <= INT_MAX) {
                found.MaxLineLength = static_cast<int>(length);
            } else {
                found.MaxLineLength.reset();  // "off"
            }
        }
    }
    return found;
}

TRules::TRules(const TCommandLine& command, const std::vector<TFileArgument>& files)
    : FCommand(command), FFiles(files) {
    // The vectors follow the files' indexes; -1 marks a file in no repository.
    FAbsolute.resize(files.size());
    FRepository.assign(files.size(), -1);
    FAttributes.resize(files.size());
    // Real folders are kept by folder name, failures too, so each folder is resolved once.
    std::map<std::string, std::optional<std::string>> realFolders;
    std::map<std::string, int> repositories;                              // by top
    std::vector<std::vector<std::pair<std::size_t, std::string>>> asked;  // per repository
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].Standard) {
            continue;
        }
        const auto [folder, last] = SplitName(files[i].Name);
        auto real = realFolders.find(folder);
        if (real == realFolders.end()) {
            real = realFolders.emplace(folder, RealFolder(folder)).first;
        }
        if (!real->second) {
            continue;
        }
        // Only the folder is resolved: a file that is itself a symbolic link keeps its own name.
        FAbsolute[i] = *real->second == "/" ? "/" + last : *real->second + "/" + last;
        const std::optional<std::string> top = WorkTreeTop(*real->second);
        if (!top) {
            continue;
        }
        auto known = repositories.find(*top);
        if (known == repositories.end()) {
            // Repositories are numbered in the order their first file is met.
            known = repositories.emplace(*top, static_cast<int>(FRepositories.size())).first;
            FRepositories.push_back({*top, {}, false});
            asked.emplace_back();
        }
        FRepository[i] = known->second;
        // The top and the slash after it are cut off; a top of "/" has no slash of its own to
        // skip.
        const std::string relative = FAbsolute[i].size() > top->size()
                                         ? FAbsolute[i].substr(top->size() + (*top == "/" ? 0 : 1))
                                         : last;
        asked[static_cast<std::size_t>(known->second)].emplace_back(i, relative);
    }
    for (std::size_t r = 0; r < FRepositories.size(); ++r) {
        TRepository& repository = FRepositories[r];
        // Read stays false, and TargetOf tells each of its files why its rules are unknown.
        if (!GitInstalled()) {
            continue;  // its files' rules cannot be known: each says so
        }
        std::string input;
        // One NUL after each name, as --stdin with -z reads them.
        for (const auto& [file, relative] : asked[r]) {
            input += relative;
            input += '\0';
        }
        const std::optional<std::string> output =
            RunGit(repository.Top, {"check-attr", "-z", "--stdin", "text", "eol", "crlf"}, input);
        if (!output) {
            continue;  // git refuses the repository: its files' rules cannot be known
        }
        repository.Read = true;
        repository.Config = ConfigOf(repository.Top);
        const std::map<std::string, TGitAttributes> attributes = ParseCheckAttr(*output);
        for (const auto& [file, relative] : asked[r]) {
            // A file git gave no answer for keeps empty attributes.
            if (const auto found = attributes.find(relative); found != attributes.end()) {
                FAttributes[file] = found->second;
            }
        }
    }
}

TRuledTarget TRules::TargetOf(std::size_t file) const {
    TRuledTarget ruled;
    TFileTarget& target = ruled.Target;
    target = CommandTarget(FCommand);
    // Standard input and files whose folder could not be resolved get only the command's target;
    // they keep their own style unless a style was given without the own-style choice.
    if (FFiles[file].Standard || FAbsolute[file].empty()) {
        target.OwnStyle = !FCommand.StyleGiven || FCommand.OwnStyle;
        return ruled;
    }
    std::optional<TLineBreakStyle> fromAttribute;
    std::optional<TLineBreakStyle> fromConfig;
    if (const int r = FRepository[file]; r >= 0) {
        const TRepository& repository = FRepositories[static_cast<std::size_t>(r)];
        if (!repository.Read) {
            // Nothing of the repository's or .editorconfig's rules is applied to such a file.
            ruled.Problem = GitInstalled()
                                ? _("git does not read the repository it lies in, so its "
                                    ".gitattributes cannot be followed")
                                : _("git is not installed, so the .gitattributes of the "
                                    "repository it lies in cannot be followed");
            return ruled;
        }
        const TGitAttributes& attributes = FAttributes[file];
        bool binary = false;
        if (GitDecidesByBytes(attributes, repository.Config)) {
            // Where git cannot tell, the file is taken as text.
            binary = GitTakesAsBinary(FFiles[file].Name).value_or(false);
        }
        const TGitTarget git = GitTargetOf(attributes, repository.Config, binary);
        if (git.Binary) {
            ruled.LeaveAlone = true;
            return ruled;
        }
        fromAttribute = git.FromAttribute;
        fromConfig = git.FromConfig;
    }
    // .editorconfig is read for every file with an absolute name, in a repository or not.
    const TEditorConfig editor = EditorConfigOf(FAbsolute[file]);
    if (editor.Problem) {
        ruled.Problem = editor.Problem;
        return ruled;
    }
    // The conflict is recorded, but the attribute still wins below.
    if (fromAttribute && editor.EndOfLine && *fromAttribute != *editor.EndOfLine) {
        ruled.Conflict = TRuleConflict{*fromAttribute, *editor.EndOfLine};
    }
    if (!FCommand.StyleGiven) {
        // An attribute comes first, then .editorconfig, then git's config; with none, the file
        // keeps its own style.
        const std::optional<TLineBreakStyle> chosen = fromAttribute      ? fromAttribute
                                                      : editor.EndOfLine ? editor.EndOfLine
                                                                         : fromConfig;
        target.OwnStyle = !chosen;
        if (chosen) {
            target.Style = *chosen;
        }
    }
    // .editorconfig's final line break and mark replace the command's, whether or not a style was
    // given.
    if (editor.InsertFinalNewline) {
        target.FinalLineBreak =
            *editor.InsertFinalNewline ? TFinalLineBreak::Add : TFinalLineBreak::Remove;
    }
    if (editor.Mark) {
        target.Mark = *editor.Mark;
    }
    ruled.MaxLineLength = editor.MaxLineLength;
    return ruled;
}

}  // namespace kalvento::cli
