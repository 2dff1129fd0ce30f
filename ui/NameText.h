#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kalvento {

// File names on Linux are bytes, in the locale's codeset or in none, yet the window shows text.
// A codec turns a name into text by its codeset and back. A byte that is part of no character
// of the codeset travels as the lone surrogate U+DC00 + byte, so every name comes back from the
// window byte for byte; a character that the codeset cannot write comes back as '?'.
class TNameCodec {
public:
    // The codeset as the C library spells it ("UTF-8", "SHIFT_JIS", "EUC-JP"). Plain ASCII, an
    // empty name and a codeset that iconv does not know are taken as UTF-8, as Qt takes them.
    explicit TNameCodec(std::string_view codeset);

    QString ToText(std::string_view bytes) const;
    std::string ToBytes(const QString& text) const;

    // One of the program's own texts, which are UTF-8, quoting a name in this codeset.
    QString QuotingToText(std::string_view text, std::string_view quotedName) const;

    bool IsUtf8() const { return FCodeset.empty(); }

private:
    std::string FCodeset;  // empty for UTF-8
};

// The codec of the codeset that the program started under.
const TNameCodec& SystemNameCodec();

// A name through the system's codec.
QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

// One of the core's texts, which are UTF-8; the part that quotes the name is shown as a name.
QString CoreText(std::string_view text, std::string_view quotedName = {});

}  // namespace kalvento
