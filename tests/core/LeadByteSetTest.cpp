/*
 * Checks that every listed spelling of Shift_JIS yields a lead byte set containing 0x81, 0x9F,
 * 0xE0 and 0xFC but none of their outer neighbours and no backslash. Other codesets, and the empty
 * name, must give an empty set. IsTrailByte must decide by the length of the run of lead bytes
 * just before a position.
 */
#include <gtest/gtest.h>

#include "core/text/LeadByteSet.h"

namespace kalvento {
namespace {

TEST(LeadByteSet, ShiftJisSpellingsGiveTheShiftJisSet) {
    for (const char* codeset : {"SHIFT_JIS", "Shift_JIS", "SJIS", "sjis", "CP932", "cp932",
                                "WINDOWS-31J", "Windows-31J", "MS932", "SHIFT-JIS"}) {
        const TLeadByteSet set = LeadByteSetForCodeset(codeset);
        EXPECT_FALSE(set.Empty()) << codeset;
        EXPECT_TRUE(set.Contains(0x81) && set.Contains(0x9F) && set.Contains(0xE0) &&
                    set.Contains(0xFC))
            << codeset;
        EXPECT_FALSE(set.Contains(0x80) || set.Contains(0xA0) || set.Contains(0xDF) ||
                     set.Contains(0xFD) || set.Contains('\\'))
            << codeset;
    }
    for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", "EUC-JP", "ISO-8859-1", ""}) {
        EXPECT_TRUE(LeadByteSetForCodeset(codeset).Empty()) << codeset;
    }
}

TEST(IsTrailByte, CountsTheLeadRunBeforeThePosition) {
    const TLeadByteSet shiftJis = TLeadByteSet::ShiftJis();
    // The text is a, 0x95, 0x5C, 0x81, 0x81, 0x5C. The byte at 2 follows one lead and so is its
    // trail. The byte at 5 follows two leads, which pair with each other, so it stands alone.
    const std::string text = "a\x95\x5C\x81\x81\x5C";
    EXPECT_FALSE(IsTrailByte(text, 0, shiftJis));
    EXPECT_FALSE(IsTrailByte(text, 1, shiftJis));
    EXPECT_TRUE(IsTrailByte(text, 2, shiftJis));   // run of one: 0x95
    EXPECT_FALSE(IsTrailByte(text, 5, shiftJis));  // run of two: 0x81 0x81
    // Three leads before 'z': the first two pair, so the third claims 'z' as its trail.
    EXPECT_TRUE(IsTrailByte("\x81\x81\x81z", 3, shiftJis));
    // With an empty set no byte is a lead, so nothing is ever a trail.
    EXPECT_FALSE(IsTrailByte(text, 2, TLeadByteSet()));
}

}  // namespace
}  // namespace kalvento
