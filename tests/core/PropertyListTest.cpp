/*
 * Writes dictionaries as binary property lists and reads binary and XML ones back, checking that
 * types survive, that nulls are left out and counted, and that damaged input is reported through
 * the ok flag. Binary input for the damage checks comes partly from the writer itself and partly
 * from fixed bytes, which allow content the writer is not asked to produce here.
 */
#include "PropertyList.h"

#include <gtest/gtest.h>

TEST(PropertyList, BinaryRoundTripKeepsTypesAndDropsNulls)
{
    Dict d;
    d.insert(QStringLiteral("s"), QStringLiteral("caf\u00e9"));
    d.insert(QStringLiteral("i"), -42);
    // Larger than 32 bits can hold, so a reader or writer that narrows integers would change it.
    d.insert(QStringLiteral("big"), int64_t(5000000000));
    d.insert(QStringLiteral("r"), 2.5);
    d.insert(QStringLiteral("b"), true);
    d.insert(QStringLiteral("n"), Value());
    d.insert(QStringLiteral("l"), List{1, Value(), QStringLiteral("x")});
    // Counts nulls at every depth: the entry "n" and the middle element of "l" make 2, which is
    // why the list comes back with two elements.
    int dropped = 0;
    const QByteArray bin = PropertyList::writeBinary(d, &dropped);
    EXPECT_EQ(dropped, 2);
    ASSERT_TRUE(bin.startsWith("bplist00"));
    bool ok = false;
    const Dict back = PropertyList::read(bin, &ok).toDict();
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.value(QStringLiteral("s")).toString(), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(back.value(QStringLiteral("i")).toInt(), -42);
    EXPECT_EQ(back.value(QStringLiteral("big")).toInt(), 5000000000);
    // The type is checked and not just the value, since a real or a boolean that came back as an
    // integer could still compare equal as a number.
    EXPECT_TRUE(back.value(QStringLiteral("r")).isDouble());
    EXPECT_TRUE(back.value(QStringLiteral("b")).isBool());
    EXPECT_FALSE(back.contains(QStringLiteral("n")));
    EXPECT_EQ(back.value(QStringLiteral("l")).toList().size(), 2);
}

TEST(PropertyList, ReadsXmlAndRejectsGarbage)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>a</key><string>b</string>"
        "<key>n</key><integer>3</integer></dict></plist>";
    bool ok = false;
    const Dict d = PropertyList::read(xml, &ok).toDict();
    ASSERT_TRUE(ok);
    EXPECT_EQ(d.value(QStringLiteral("a")).toString(), QStringLiteral("b"));
    EXPECT_EQ(d.value(QStringLiteral("n")).toInt(), 3);

    QByteArray damaged = PropertyList::writeBinary(d);
    // Half the bytes keep the header but lose the end, where a binary list has its trailer with
    // the offsets needed to find anything.
    damaged.truncate(damaged.size() / 2);
    // The flag is still true from the XML read, so the check passes only if a failed read sets it
    // to false.
    PropertyList::read(damaged, &ok);
    EXPECT_FALSE(ok);
    PropertyList::read(QByteArray("bplist00\xff\xff\xff"), &ok);
    EXPECT_FALSE(ok);
}

// A damaged file whose text or key holds U+0000 (UTF-16 in a binary list, a
// NUL byte in an XML one) made the reader abort the process; it is refused
// instead, and a UTF-16 text without one still reads.
TEST(PropertyList, TextWithANulCharacterIsRefusedNotFatal)
{
    // The length is given because the text holds a NUL, at which a plain C string would end. 95
    // counts every byte of the literal without its closing terminator, so it must change with the
    // text.
    const QByteArray xmlNul("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x\0y</string></dict></plist>", 95);
    const struct {
        const char* name;
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {"binary value {a: \"\u00e9\\0x\"}",
         QByteArray::fromHex("62706c6973743030d1010251616300e900000078080b0d0000000000000101000000000000000300000000000000000000000000000014"), false},
        {"binary key {\"\u00e9\\0x\": 1}",
         QByteArray::fromHex("62706c6973743030d101026300e9000000781001080b120000000000000101000000000000000300000000000000000000000000000014"), false},
        {"XML value with a NUL byte", xmlNul, false},
        {"binary value {a: \"\u00e9yx\"}",
         QByteArray::fromHex("62706c6973743030d1010251616300e900790078080b0d0000000000000101000000000000000300000000000000000000000000000014"), true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a read that never touched the flag fails
        // the case.
        bool ok = !c.readable;
        const Value v = PropertyList::read(c.bytes, &ok);
        EXPECT_EQ(ok, c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(v.toDict().value(QStringLiteral("a")).toString(), QStringLiteral("\u00e9yx")) << c.name;
        }
    }
}
