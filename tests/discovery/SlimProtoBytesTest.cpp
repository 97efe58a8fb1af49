// Byte packing and address texts of the player protocols.
#include "DataSlimProto.h"
#include "Scheduler.h"

#include <gtest/gtest.h>

using namespace SlimProto;

namespace {
QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }
}

TEST(SlimProtoBytes, ReadsNumbersBigEndianWithZerosPastTheEnd)
{
    struct Case {
        const char* bytes;
        qsizetype position, length;
        uint32_t expected;
    };
    // Bytes outside the buffer count as zero on either side: position 1 of 12 34 reads 34 00, and
    // position -1 reads 00 12. With five bytes the first is shifted out of the 32-bit result,
    // leaving 0x02030405.
    const Case cases[] = {
        {"1234", 0, 2, 4660},  {"1234", 1, 2, 0x3400}, {"1234", 2, 2, 0},         {"1234", 0, 0, 0},
        {"ffffffff", 0, 4, 0xffffffff}, {"0102030405", 0, 5, 0x02030405}, {"1234", -1, 2, 0x12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unpackNumber(hex(c.bytes), c.position, c.length), c.expected) << c.bytes << " @" << c.position;
}

TEST(SlimProtoBytes, ReadsTextsCutAtTheEnd)
{
    // Five bytes but four characters: the last one takes bytes 3 and 4.
    const QByteArray b("abc\xc3\xa9");
    EXPECT_EQ(unpackString(b, 1, 2), QString("bc"));
    EXPECT_EQ(unpackString(b, 3, 100), QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(unpackString(b, 0), QString::fromUtf8("abc\xc3\xa9"));
    // A start past the end gives an empty text, not a missing one; only bytes that are not UTF-8
    // give no value.
    EXPECT_EQ(unpackString(b, 9, 3), QString(""));
    EXPECT_FALSE(unpackString(b, 4, 1).has_value()) << "half a character is not UTF-8";
    EXPECT_EQ(unpackHexString(hex("00ab10"), 1), "ab10");
    EXPECT_EQ(unpackHexString(hex("00ab10"), 0, 9), "00ab10");
    EXPECT_EQ(unpackHexString(hex("00ab10"), 5), "");
}

TEST(SlimProtoBytes, PacksNumbersToExactlyTheCount)
{
    EXPECT_EQ(packNumber(3483, 2), hex("0d9b"));
    EXPECT_EQ(packNumber(1, 4), hex("00000001"));
    // Too small a count keeps the low bytes; too large a count, as in the next line, puts zeros in
    // front.
    EXPECT_EQ(packNumber(0x1234, 1), hex("34"));
    EXPECT_EQ(packNumber(0x01020304, 6), hex("000001020304"));
    QByteArray b;
    appendPackedNumber(b, 0xc001, 2);
    appendPackedNSNumberAsInt(b, Value(7), 1);
    EXPECT_EQ(b, hex("c00107"));
    QByteArray s;
    // The flag adds a closing zero byte, which is counted in the size.
    EXPECT_EQ(appendString(s, "abc", true).size(), 4);
    EXPECT_EQ(s.at(3), '\0');
    QByteArray t;
    EXPECT_EQ(appendString(t, "abc").size(), 3);
}

TEST(SlimProtoBytesDeathTest, AppendingWhatIsNoNumberIsAProgrammingError)
{
    QByteArray b;
    // A text is not converted even when it holds a digit. The call ends the process, so googletest
    // runs it in a child process.
    EXPECT_DEATH(appendPackedNSNumberAsInt(b, Value("7"), 1), "NSMutableData:appendPackedNSNumberAsInt invalid param");
}

TEST(SlimProtoBytes, AddressTextsNeverReadPastTheBuffer)
{
    EXPECT_EQ(stringWithMACData(hex("123456abcdef")), "12:34:56:AB:CD:EF");
    EXPECT_TRUE(stringWithMACData(hex("123456abcd")).isNull());
    EXPECT_EQ(stringWithMACData(hex("00123456abcdef"), 1), "12:34:56:AB:CD:EF");
    // Seven bytes from offset 2 leave five, one short of a MAC address, so the result is null and
    // not a shorter text.
    EXPECT_TRUE(stringWithMACData(hex("00123456abcdef"), 2).isNull());
    EXPECT_EQ(stringWithIPData(hex("ffc0a80114"), 1), "192.168.1.20");
    EXPECT_TRUE(stringWithIPData(hex("c0a801")).isNull());
    EXPECT_EQ(stringWithUUIDData(hex("000102030405060708090a0b0c0d0e0f")), "000102030405060708090A0B0C0D0E0F");
    EXPECT_TRUE(stringWithUUIDData(hex("0001")).isNull());
    EXPECT_EQ(stringWithUUIDData(hex("00ab"), 1, 1), "AB");
}

TEST(SlimProtoBytes, TextsToBytes)
{
    EXPECT_EQ(MACData("12:34:56:ab:cd:ef"), hex("123456abcdef"));
    // A leading blank, a 0x prefix and single digits are accepted.
    EXPECT_EQ(MACData(" 1:0x2:3:4:5:6"), hex("010203040506"));
    // Five parts, a part above FF, an empty last part, letters that are not hex and an empty text
    // each refuse the whole address.
    for (const char* bad : {"12:34:56:ab:cd", "12:34:56:ab:cd:1FF", "12:34:56:ab:cd:", "zz:34:56:ab:cd:ef", ""})
        EXPECT_TRUE(MACData(bad).isEmpty()) << bad;

    // Two characters in front of the 32 digits are passed over, whereas the "zz" below stands
    // within the 32 and makes the text invalid.
    EXPECT_EQ(UUIDData("xx000102030405060708090A0B0C0D0E0F"), hex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_TRUE(UUIDData("000102030405060708090a0b0c0d0e0").isEmpty()) << "31 characters";
    EXPECT_TRUE(UUIDData("zz0102030405060708090a0b0c0d0e0f").isEmpty());
}

TEST(SlimProtoBytes, DictionaryAsOneText)
{
    EXPECT_EQ(componentsJoinedByString(Dict{{"a", 1}}, "&", "="), "a=1");
    // A null value leaves its key standing alone, without the "=".
    EXPECT_EQ(componentsJoinedByString(Dict{{"a", 1}, {"b", Value()}, {"c", "x"}}, "&", "="), "a=1&b&c=x");
    // A null separator between key and value falls back to ":".
    EXPECT_EQ(componentsJoinedByString(Dict{{"a", 1}, {"c", "x"}}, "&", QString()), "a:1&c:x");
    EXPECT_EQ(components(Dict{{"a", 1}, {"c", "x"}}), "a:1c:x");
    EXPECT_EQ(components(Dict{}), "");
}

TEST(SlimProtoBytes, TicksCountMillisecondsSince2001)
{
    ManualClock& clock = Scheduler::useManualClock();
    clock.setWallTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    EXPECT_EQ(getTicks(), 10000);
    clock.advance(1.0);
    EXPECT_EQ(getTicks(), 11000);
    // 2^31 - 1 ms after the reference date the count starts again.
    clock.setWallTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(2147483647LL + 5));
    // The count wraps at 2^31 - 1, not at 2^31, which would give 4 here.
    EXPECT_EQ(getTicks(), 5);
    // The clock is shared by the whole process, so it must be put back for later tests. The checks
    // above are EXPECTs, so a failing one does not skip this line.
    Scheduler::useSystemClock();
}
