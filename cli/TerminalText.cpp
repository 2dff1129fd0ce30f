/*
 * Makes a file name fit to show: EscapedName reads it one multibyte character at a time under the
 * current locale, keeping printable characters as they are, doubling a backslash, and writing each
 * byte of a zero, a broken or cut sequence or an unprintable character as an escape. ShownName
 * applies that only where the descriptor is a terminal.
 */
#include "cli/TerminalText.h"

#include <unistd.h>

#include <cwchar>
#include <cwctype>

namespace kalvento::cli {

namespace {

// Seven control bytes get their C letter escape; any other byte becomes three octal digits, most
// significant first: 0x1B gives 0, 3, 3, written as \033. The top digit, byte >> 6, is at most 3.
void AppendEscape(std::string& shown, unsigned char byte) {
    switch (byte) {
        case '\a':
            shown += "\\a";
            return;
        case '\b':
            shown += "\\b";
            return;
        case '\t':
            shown += "\\t";
            return;
        case '\n':
            shown += "\\n";
            return;
        case '\v':
            shown += "\\v";
            return;
        case '\f':
            shown += "\\f";
            return;
        case '\r':
            shown += "\\r";
            return;
        default:
            shown += '\\';
            shown += static_cast<char>('0' + (byte >> 6));
            shown += static_cast<char>('0' + (byte >> 3 & 7));
            shown += static_cast<char>('0' + (byte & 7));
    }
}

}  // namespace

std::string EscapedName(std::string_view name) {
    std::string shown;
    std::mbstate_t state{};
    while (!name.empty()) {
        if (name.front() == '\\') {
            shown += "\\\\";
            name.remove_prefix(1);
            continue;
        }
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, name.data(), name.size(), &state);
        // mbrtowc gives (size_t)-1 for a broken sequence and (size_t)-2 for a cut one, both larger
        // than any size left, so one test catches them along with zero.
        if (length == 0 || length > name.size() || !std::iswprint(static_cast<wint_t>(character))) {
            // A zero, a broken or cut sequence, or a character that is not printed but acted on.
            AppendEscape(shown, static_cast<unsigned char>(name.front()));
            name.remove_prefix(1);
            // After a failed conversion the shift state is not to be relied on, so the next byte
            // starts from the initial state.
            state = std::mbstate_t{};
            continue;
        }
        shown.append(name.substr(0, length));
        name.remove_prefix(length);
    }
    return shown;
}

std::string ShownName(std::string_view name, int descriptor) {
    // The standard streams stay what they are for the run: asked once, not once a file.
    static const bool standardTerminals[3] = {::isatty(0) == 1, ::isatty(1) == 1, ::isatty(2) == 1};
    // Descriptors 0 to 2 use the answer cached at first call; any other descriptor is asked on
    // each call.
    const bool terminal = descriptor >= 0 && descriptor < 3 ? standardTerminals[descriptor]
                                                            : ::isatty(descriptor) == 1;
    return terminal ? EscapedName(name) : std::string(name);
}

}  // namespace kalvento::cli
