/*
 * Converts file names between bytes and QString without loss. For UTF-8, each valid sequence
 * becomes its code point and every other byte becomes an escape unit U+DC00 + byte; the way back
 * writes each escape as its raw byte. For any other codeset, iconv decodes the shortest prefix
 * that converts. The prefix is kept only if encoding gives the same bytes back; otherwise one byte
 * is escaped. SystemNameCodec builds one codec from SystemCodeset on first use, and BytesToText,
 * TextToBytes and CoreText all go through it.
 */
#include "ui/NameText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "core/text/LeadByteSet.h"

namespace kalvento {

namespace {

// Escapes lie in the low-surrogate block. ValidSequenceLength rejects surrogates, so decoded UTF-8
// never produces one and an escape cannot be mistaken for a real character.
constexpr char16_t EscapeBase = 0xDC00;
constexpr std::size_t MaxCharacterBytes = 4;  // GB18030's longest; EUC-JP's is 3

bool IsEscape(char16_t unit) {
    return unit >= EscapeBase && unit <= EscapeBase + 0xFF;
}

// Byte 0x82, for example, becomes U+DC82.
QString Escaped(std::uint8_t byte) {
    return QString(QChar(static_cast<char16_t>(EscapeBase + byte)));
}

// The length of the valid UTF-8 sequence at the start of bytes, 0 when there is none.
std::size_t ValidSequenceLength(std::string_view bytes, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t first = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (first < 0x80) {
        codePoint = first;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms. 0xF5 and
    // above would pass U+10FFFF.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
        minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        codePoint = first & 0x0F;
        minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        codePoint = first & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short at the end of the name counts as invalid, so its lead byte is escaped
    // alone.
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits below those already gathered.
        codePoint = codePoint << 6 | (byte(i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // minimum rejects overlong forms. E0 80 80 decodes to 0, which is below 0x800, so those bytes
    // are escaped one by one.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) {
        return 0;
    }
    return length;
}

// Callers pass code points of at most 0x10FFFF, which come from ValidSequenceLength or from a
// QString, so four bytes always suffice.
void AppendUtf8(std::string& bytes, char32_t codePoint) {
    const auto put = [&](char32_t value) { bytes += static_cast<char>(value); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | codePoint >> 6);
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | codePoint >> 12);
        put(0x80 | (codePoint >> 6 & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | codePoint >> 18);
        put(0x80 | (codePoint >> 12 & 0x3F));
        put(0x80 | (codePoint >> 6 & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

QString Utf8ToText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // On a failure, only the first byte is escaped and decoding resumes at the next. One bad byte
    // therefore does not swallow the valid characters after it.
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = ValidSequenceLength(bytes, codePoint);
        if (length == 0) {
            text += Escaped(static_cast<std::uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        text += QString::fromUcs4(&codePoint, 1);
        bytes.remove_prefix(length);
    }
    return text;
}

// Calls the function with each character of the text: a code point, or an escaped byte.
template <class TCharacter, class TByte>
void ForEachCharacter(const QString& text, TCharacter&& character, TByte&& escapedByte) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A well-formed pair is tested before the escape check, so a unit in U+DC00–U+DCFF that
        // completes a pair is part of a character, not an escape.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            character(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (IsEscape(unit)) {
            // The escape's low byte goes back as the raw byte: U+DC82 gives 0x82.
            escapedByte(static_cast<char>(unit - EscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            character(0xFFFD);  // a broken pair typed in: nothing to give back
        } else {
            character(unit);
        }
    }
}

std::string TextToUtf8(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    ForEachCharacter(
        text, [&](char32_t codePoint) { AppendUtf8(bytes, codePoint); },
        [&](char byte) { bytes += byte; });
    return bytes;
}

// One direction of iconv, open for the converter's life.
class TIconv {
public:
    // iconv_open returns (iconv_t)-1 on failure. IsOpen tests for that value, and the destructor
    // closes only a handle that opened.
    TIconv(const std::string& to, const std::string& from)
        : FHandle(::iconv_open(to.c_str(), from.c_str())) {}
    ~TIconv() {
        if (IsOpen()) {
            ::iconv_close(FHandle);
        }
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    bool IsOpen() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted from a fresh state; false when any of it cannot be, or only
    // in part (an incomplete character at its end).
    bool Convert(std::string_view input, std::string& output) {
        output.clear();
        ::iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());  // iconv's signature; it only reads
        std::size_t inLeft = input.size();
        char buffer[64];
        // The 64-byte buffer can fill; E2BIG then appends the part converted and loops. Once the
        // input is used up, the call with null input writes out any shift state, and a call that
        // writes nothing ends the loop.
        while (true) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t done = inLeft != 0
                                         ? ::iconv(FHandle, &in, &inLeft, &out, &outLeft)
                                         : ::iconv(FHandle, nullptr, nullptr, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (done != static_cast<std::size_t>(-1)) {
                if (inLeft == 0 && out == buffer) {
                    return true;  // the input is used up and the state written out
                }
                continue;
            }
            // Any other error fails the whole conversion, whether it is an invalid sequence or a
            // character left incomplete at the end.
            if (errno != E2BIG) {
                return false;
            }
        }
    }

private:
    iconv_t FHandle;
};

// "Shift_JIS" and "SHIFT-JIS" alike: upper case, no '-' or '_'.
std::string CodesetKey(std::string_view codeset) {
    std::string key;
    for (const char c : codeset) {
        if (c != '-' && c != '_') {
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

}  // namespace

TNameCodec::TNameCodec(std::string_view codeset) {
    const std::string key = CodesetKey(codeset);
    // "ANSI_X3.4-1968" is the C library's name for ASCII in the C locale; CodesetKey reduces it to
    // the key tested here.
    const bool utf8 =
        key.empty() || key == "UTF8" || key == "ANSIX3.41968" || key == "ASCII" || key == "USASCII";
    // The codeset is kept only if iconv opens both directions. Otherwise FCodeset stays empty and
    // the codec works as UTF-8.
    if (!utf8 && TIconv("UTF-8", std::string(codeset)).IsOpen() &&
        TIconv(std::string(codeset), "UTF-8").IsOpen()) {
        FCodeset = codeset;
    }
}

QString TNameCodec::ToText(std::string_view bytes) const {
    if (IsUtf8()) {
        return Utf8ToText(bytes);
    }
    // Both converters are opened for each call, and each Convert starts them from a fresh state.
    TIconv decode("UTF-8", FCodeset);
    TIconv encode(FCodeset, "UTF-8");
    QString text;
    std::string character;
    std::string back;
    while (!bytes.empty()) {
        // The shortest start that is a whole character, kept only if it gives its bytes back:
        // a codeset that maps two byte sequences to one character must not change the name.
        std::size_t length = 0;
        // The search stops at the first prefix that decodes to at least one character, whether it
        // round-trips or not. A mismatch escapes the first byte instead of trying a longer prefix.
        // A prefix that decodes to nothing is passed over.
        for (std::size_t n = 1; n <= std::min(MaxCharacterBytes, bytes.size()); ++n) {
            if (decode.Convert(bytes.substr(0, n), character) && !character.empty()) {
                if (encode.Convert(character, back) && back == bytes.substr(0, n)) {
                    length = n;
                }
                break;
            }
        }
        if (length == 0) {
            text += Escaped(static_cast<std::uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
        } else {
            text += QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size()));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

std::string TNameCodec::ToBytes(const QString& text) const {
    if (IsUtf8()) {
        return TextToUtf8(text);
    }
    TIconv encode(FCodeset, "UTF-8");
    std::string bytes;
    std::string character;
    std::string converted;
    ForEachCharacter(
        text,
        [&](char32_t codePoint) {
            character.clear();
            AppendUtf8(character, codePoint);
            // A character the codeset cannot write becomes a single '?'. Escapes bypass iconv and
            // keep their raw byte.
            bytes += encode.Convert(character, converted) ? converted : std::string("?");
        },
        [&](char byte) { bytes += byte; });
    return bytes;
}

QString TNameCodec::QuotingToText(std::string_view text, std::string_view quotedName) const {
    // Only the first place where quotedName occurs is decoded by the codeset. An empty quotedName,
    // or one not found in text, leaves the whole text decoded as UTF-8.
    const std::size_t at = quotedName.empty() ? std::string_view::npos : text.find(quotedName);
    if (IsUtf8() || at == std::string_view::npos) {
        return Utf8ToText(text);
    }
    return Utf8ToText(text.substr(0, at)) + ToText(quotedName) +
           Utf8ToText(text.substr(at + quotedName.size()));
}

// Built on the first call; after that the codeset stays fixed for the process.
const TNameCodec& SystemNameCodec() {
    static const TNameCodec codec(SystemCodeset());
    return codec;
}

QString BytesToText(std::string_view bytes) {
    return SystemNameCodec().ToText(bytes);
}

std::string TextToBytes(const QString& text) {
    return SystemNameCodec().ToBytes(text);
}

QString CoreText(std::string_view text, std::string_view quotedName) {
    return SystemNameCodec().QuotingToText(text, quotedName);
}

}  // namespace kalvento
