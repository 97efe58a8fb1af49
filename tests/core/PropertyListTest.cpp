#include "PropertyList.h"

#include <gtest/gtest.h>

TEST(PropertyList, BinaryRoundTripKeepsTypesAndDropsNulls)
{
    Dict d;
    d.insert(QStringLiteral("s"), QStringLiteral("caf\u00e9"));
    d.insert(QStringLiteral("i"), -42);
    d.insert(QStringLiteral("big"), int64_t(5000000000));
    d.insert(QStringLiteral("r"), 2.5);
    d.insert(QStringLiteral("b"), true);
    d.insert(QStringLiteral("n"), Value());
    d.insert(QStringLiteral("l"), List{1, Value(), QStringLiteral("x")});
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
    damaged.truncate(damaged.size() / 2);
    PropertyList::read(damaged, &ok);
    EXPECT_FALSE(ok);
    PropertyList::read(QByteArray("bplist00\xff\xff\xff"), &ok);
    EXPECT_FALSE(ok);
}
