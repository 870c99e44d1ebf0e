/*
 * Table-driven test of ParseIntegerText, which turns text into an optional 32-bit integer and
 * gives no value when it rejects the text. The rows cover decimal range limits, hexadecimal
 * written with a $, x, X, 0x or 0X marker and read as a 32-bit pattern, signs, leading spaces, and
 * characters that must not count as digits or blanks.
 */
#include "settings/IntegerText.h"

#include <QTest>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

using namespace sarnivo;

class TestIntegerText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestIntegerText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Stored skin numbers as they turn up in Config.ini.
    QTest::newRow("decimal") << u"3"_s << true << 3;
    QTest::newRow("0x marker") << u"0x3"_s << true << 3;
    QTest::newRow("dollar marker") << u"$3"_s << true << 3;
    QTest::newRow("negative") << u"-1"_s << true << -1;
    QTest::newRow("letters") << u"abc"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("digit then letter") << u"3a"_s << false << 0;
    QTest::newRow("12a") << u"12a"_s << false << 0;

    // Decimal range.
    QTest::newRow("max") << u"2147483647"_s << true << 2147483647;
    // 2147483648 is 2^31, one past the largest qint32; it is rejected rather than wrapped.
    QTest::newRow("one past max") << u"2147483648"_s << false << 0;
    QTest::newRow("min") << u"-2147483648"_s << true << std::numeric_limits<qint32>::min();
    QTest::newRow("one past min") << u"-2147483649"_s << false << 0;
    // Overflow is judged by the value, not by how many digits there are, so 21 digits that come to
    // 42 still parse.
    QTest::newRow("leading zeros do not overflow") << u"000000000000000000042"_s << true << 42;
    QTest::newRow("many digits") << u"99999999999999999999999"_s << false << 0;
    QTest::newRow("minus zero") << u"-0"_s << true << 0;

    // Hexadecimal is a 32-bit pattern.
    QTest::newRow("all ones") << u"$FFFFFFFF"_s << true << -1;
    // Nine hex digits need 33 bits, so this is rejected rather than cut down to 32.
    QTest::newRow("33 bits") << u"$100000000"_s << false << 0;
    QTest::newRow("sign bit") << u"$80000000"_s << true << std::numeric_limits<qint32>::min();
    QTest::newRow("negated hex") << u"-$10"_s << true << -16;
    // The pattern gives -1 first, and then the minus sign negates it to 1.
    QTest::newRow("negated all ones") << u"-$FFFFFFFF"_s << true << 1;
    // The pattern is the smallest qint32; negating it wraps back to the same value, and it is
    // accepted.
    QTest::newRow("negated sign bit wraps")
        << u"-$80000000"_s << true << std::numeric_limits<qint32>::min();
    QTest::newRow("plus hex") << u"+$10"_s << true << 16;
    QTest::newRow("x marker") << u"x1F"_s << true << 31;
    QTest::newRow("X marker lower digits") << u"Xff"_s << true << 255;
    QTest::newRow("0X marker") << u"0X7fffffff"_s << true << 2147483647;
    QTest::newRow("hex leading zeros") << u"$0000000000FF"_s << true << 255;
    QTest::newRow("0x alone") << u"0x"_s << false << 0;
    QTest::newRow("dollar alone") << u"$"_s << false << 0;
    QTest::newRow("x alone") << u"x"_s << false << 0;
    QTest::newRow("not a hex digit") << u"$1G"_s << false << 0;
    // The hex marker is recognised only right after the optional sign, so "00x10" is rejected.
    QTest::newRow("marker after zero digits") << u"00x10"_s << false << 0;
    QTest::newRow("sign after marker") << u"$-1"_s << false << 0;
    QTest::newRow("zero") << u"0"_s << true << 0;

    // Signs and blanks.
    QTest::newRow("plus") << u"+5"_s << true << 5;
    // Only ASCII spaces count as leading blanks; the next rows show that a tab, a no-break space
    // and any trailing blank are rejected.
    QTest::newRow("leading spaces") << u"   5"_s << true << 5;
    QTest::newRow("spaces before sign") << u"  -5"_s << true << -5;
    QTest::newRow("trailing space") << u"5 "_s << false << 0;
    QTest::newRow("leading tab") << u"\t5"_s << false << 0;
    QTest::newRow("leading no-break space") << u"\u00a05"_s << false << 0;
    QTest::newRow("space after sign") << u"- 5"_s << false << 0;
    QTest::newRow("sign alone") << u"-"_s << false << 0;
    QTest::newRow("two signs") << u"+-5"_s << false << 0;
    QTest::newRow("spaces only") << u"   "_s << false << 0;
    QTest::newRow("inner space") << u"1 2"_s << false << 0;
    // An embedded NUL is treated as a character and does not end the text, so "5" followed by NUL
    // is rejected.
    QTest::newRow("trailing nul") << QString(u"5"_s + QChar(0)) << false << 0;
    // Only ASCII 0-9 are digits; other Unicode decimal digits are rejected.
    QTest::newRow("full-width digit") << u"\uff15"_s << false << 0;
    QTest::newRow("arabic-indic digit") << u"\u0665"_s << false << 0;
    QTest::newRow("decimal point") << u"1.0"_s << false << 0;
}

void TestIntegerText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<qint32> parsed = ParseIntegerText(text);
    QCOMPARE(parsed.has_value(), valid);
    // Guarded because dereferencing an empty std::optional is undefined.
    if (valid)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(TestIntegerText)
#include "tst_integertext.moc"
