// Names travel through the window's text fields and back byte for byte, shown by the codeset of
// the locale.

#include <QTest>

#include "ui/NameText.h"

using namespace kalvento;

namespace {

// The Shift-JIS bytes of the name given in the comment, used by rows under several codesets.
const std::string ShiftJisYotei = "\x97\x5C\x92\xE8";  // 予定

// A byte the codec cannot read is expected as one lone low surrogate, U+DC00 plus the byte, so
// 0xE3 gives U+DCE3. A lone surrogate is no Unicode character, so it cannot be taken for one.
QString Escape(unsigned char byte) {
    return QString(QChar(static_cast<char16_t>(0xDC00 + byte)));
}

}  // namespace

class NameTextTest : public QObject {
    Q_OBJECT

private slots:
    void charactersAreShownAsThemselves_data() {
        QTest::addColumn<QString>("codeset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Each row is checked both ways: the bytes to text, and the text back to the same bytes.
        QTest::newRow("UTF-8") << "UTF-8" << QByteArray("/tmp/予定 ①.txt")
                               << QStringLiteral("/tmp/予定 ①.txt");
        QTest::newRow("UTF-8, beyond the BMP")
            << "UTF-8" << QByteArray("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
        // The C locale's codeset name is read as UTF-8, as unknownCodesetsAreTakenAsUtf8 also
        // checks.
        QTest::newRow("C locale reads UTF-8")
            << "ANSI_X3.4-1968" << QByteArray("予定.txt") << QStringLiteral("予定.txt");
        QTest::newRow("Shift-JIS")
            << "SHIFT_JIS" << QByteArray::fromStdString(ShiftJisYotei + ".txt")
            << QStringLiteral("予定.txt");
        // The same codeset must be recognised under a name that differs in case and separator.
        QTest::newRow("Shift-JIS, other spelling")
            << "Shift-JIS" << QByteArray::fromStdString("/d/" + ShiftJisYotei)
            << QStringLiteral("/d/予定");
        QTest::newRow("Shift-JIS half-width kana")
            << "SHIFT_JIS" << QByteArray("\xB1\xB2") << QStringLiteral("ｱｲ");
        QTest::newRow("EUC-JP") << "EUC-JP" << QByteArray("\xCD\xBD\xC4\xEA.txt")
                                << QStringLiteral("予定.txt");
    }

    void charactersAreShownAsThemselves() {
        QFETCH(QString, codeset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const TNameCodec codec(codeset.toStdString());
        QCOMPARE(codec.ToText(bytes.toStdString()), text);
        QCOMPARE(codec.ToBytes(text), bytes.toStdString());
    }

    // A byte that begins no character of the codeset stands alone, and the rest reads on.
    void strayBytesAreEscaped_data() {
        QTest::addColumn<QString>("codeset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // '\xE3\x80' lacks the last byte of its sequence, so each of its bytes is escaped on its
        // own while 'ab' reads as text.
        QTest::newRow("UTF-8 cut sequence")
            << "UTF-8" << QByteArray("ab\xE3\x80") << "ab" + Escape(0xE3) + Escape(0x80);
        QTest::newRow("Shift-JIS lead at the end")
            << "SHIFT_JIS" << QByteArray("a\x97") << "a" + Escape(0x97);
        // A space is not taken as the trail of the lead byte, so the lead alone is escaped and '
        // x' reads on.
        QTest::newRow("Shift-JIS lead before no trail")
            << "SHIFT_JIS" << QByteArray("\x97 x") << Escape(0x97) + " x";
        // The first two bytes read as one Shift-JIS character, and only the third byte is stray.
        QTest::newRow("UTF-8 under Shift-JIS")
            << "SHIFT_JIS" << QByteArray("\xE4\xBA\x88") << QStringLiteral("莠") + Escape(0x88);
    }

    void strayBytesAreEscaped() {
        QFETCH(QString, codeset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const TNameCodec codec(codeset.toStdString());
        QCOMPARE(codec.ToText(bytes.toStdString()), text);
    }

    void everyByteStringComesBack_data() {
        QTest::addColumn<QString>("codeset");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray allBytes;
        // Bytes 1 to 255 in one string; the zero byte gets a row of its own below.
        for (int byte = 1; byte < 256; ++byte) {
            allBytes += static_cast<char>(byte);
        }
        // Every pattern runs under each of the three codesets, including byte strings invalid as
        // UTF-8, such as an overlong slash, an encoded surrogate and a value past U+10FFFF.
        for (const char* codeset : {"UTF-8", "SHIFT_JIS", "EUC-JP"}) {
            QTest::addRow("%s: every byte value", codeset) << codeset << allBytes;
            QTest::addRow("%s: Shift-JIS", codeset)
                << codeset << QByteArray::fromStdString(ShiftJisYotei + ".txt");
            QTest::addRow("%s: cut sequence", codeset) << codeset << QByteArray("ab\xE3\x80");
            QTest::addRow("%s: overlong slash", codeset) << codeset << QByteArray("\xC0\xAF");
            QTest::addRow("%s: encoded surrogate", codeset)
                << codeset << QByteArray("\xED\xB2\x80");
            QTest::addRow("%s: beyond U+10FFFF", codeset)
                << codeset << QByteArray("\xF4\x90\x80\x80");
            QTest::addRow("%s: zero byte", codeset) << codeset << QByteArray("a\0b", 3);
        }
    }

    void everyByteStringComesBack() {
        QFETCH(QString, codeset);
        QFETCH(QByteArray, bytes);
        const TNameCodec codec(codeset.toStdString());
        const std::string name = bytes.toStdString();
        // Whatever ToText makes of a byte string, ToBytes must give back exactly those bytes.
        QCOMPARE(codec.ToBytes(codec.ToText(name)), name);
    }

    void invalidBytesAreNotConfusedWithCharacters() {
        const TNameCodec codec("UTF-8");
        // An invalid byte gives one character, different bytes give different characters, and a
        // lone lead byte must not read like the whole two-byte character.
        QCOMPARE(codec.ToText("\xFF").size(), 1);
        QVERIFY(codec.ToText("\xFF") != codec.ToText("\xFE"));
        QVERIFY(codec.ToText("\xC3") != codec.ToText("\xC3\xA9"));
    }

    // A typed character that the codeset has no bytes for is written as '?'.
    void charactersTheCodesetLacksBecomeQuestionMarks() {
        const TNameCodec codec("SHIFT_JIS");
        // The emoji and the é are each expected to become one '?', while the ASCII '.txt' passes
        // through unchanged.
        QCOMPARE(codec.ToBytes(QString::fromUtf8("\xF0\x9F\x98\x80\xC3\xA9.txt")),
                 std::string("??.txt"));
        // An escaped byte goes back to the raw byte it stands for, not to '?'.
        QCOMPARE(codec.ToBytes("a" + Escape(0xFF)), std::string("a\xFF"));
    }

    // The program's texts are UTF-8 whatever the locale; a name they quote is the locale's.
    void textsQuotingANameShowBoth() {
        const std::string question = " は既に存在します。";
        const TNameCodec shiftJis("SHIFT_JIS");
        // The name's bytes at the front are read as Shift-JIS and the rest of the text as UTF-8;
        // with an empty name, the whole text is read as UTF-8.
        QCOMPARE(shiftJis.QuotingToText(ShiftJisYotei + question, ShiftJisYotei),
                 QStringLiteral("予定 は既に存在します。"));
        QCOMPARE(shiftJis.QuotingToText(question, ""), QString::fromStdString(question));
        const TNameCodec utf8("UTF-8");
        QCOMPARE(utf8.QuotingToText("予定" + question, "予定"),
                 QStringLiteral("予定 は既に存在します。"));
    }

    void unknownCodesetsAreTakenAsUtf8() {
        // An empty name, the C locale's name and a made-up one all fall back to UTF-8.
        QVERIFY(TNameCodec("").IsUtf8());
        QVERIFY(TNameCodec("ANSI_X3.4-1968").IsUtf8());
        QVERIFY(TNameCodec("NO-SUCH-CODESET").IsUtf8());
        QVERIFY(!TNameCodec("SHIFT_JIS").IsUtf8());
    }
};

QTEST_GUILESS_MAIN(NameTextTest)
#include "NameTextTest.moc"
