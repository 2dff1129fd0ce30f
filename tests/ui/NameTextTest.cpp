// Names travel through the window's text fields and back byte for byte.

#include <QTest>

#include "ui/NameText.h"

using namespace kalvento;

class NameTextTest : public QObject {
    Q_OBJECT

private slots:
    void utf8IsShownAsItsCharacters() {
        QCOMPARE(BytesToText("/tmp/予定 ①.txt"), QStringLiteral("/tmp/予定 ①.txt"));
        QCOMPARE(TextToBytes(QStringLiteral("/tmp/予定 ①.txt")), std::string("/tmp/予定 ①.txt"));
        QCOMPARE(BytesToText("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    }

    void everyByteStringComesBack_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray allBytes;
        for (int byte = 1; byte < 256; ++byte) {
            allBytes += static_cast<char>(byte);
        }
        QTest::newRow("every byte value") << allBytes;
        QTest::newRow("Shift-JIS") << QByteArray("\x97\x5C\x92\xE8.txt");
        QTest::newRow("cut sequence") << QByteArray("ab\xE3\x80");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("zero byte") << QByteArray("a\0b", 3);
    }

    void everyByteStringComesBack() {
        QFETCH(QByteArray, bytes);
        const std::string name = bytes.toStdString();
        QCOMPARE(TextToBytes(BytesToText(name)), name);
    }

    void invalidBytesAreNotConfusedWithCharacters() {
        QCOMPARE(BytesToText("\xFF").size(), 1);
        QVERIFY(BytesToText("\xFF") != BytesToText("\xFE"));
        QVERIFY(BytesToText("\xC3") != BytesToText("\xC3\xA9"));
    }
};

QTEST_GUILESS_MAIN(NameTextTest)
#include "NameTextTest.moc"
