#include "DeviceZorvo.h"
#include "DictionaryZorvo.h"
#include "StringZorvo.h"
#include "ZVTimeFormatter.h"

#include <QLocale>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {
Dict sample()
{
    return Dict{{QStringLiteral("n"), 7},           {QStringLiteral("f"), 1.5},
                {QStringLiteral("s"), "12"},        {QStringLiteral("w"), "abc"},
                {QStringLiteral("null"), Value()},  {QStringLiteral("list"), List{1}},
                {QStringLiteral("dict"), Dict{}},   {QStringLiteral("b"), true}};
}
}

TEST(DictionaryGetters, TableOfTypes)
{
    const Dict d = sample();
    EXPECT_EQ(stringForKey(d, QStringLiteral("n")), QStringLiteral("7"));
    EXPECT_EQ(stringForKey(d, QStringLiteral("f")), QStringLiteral("1.5"));
    EXPECT_EQ(stringForKey(d, QStringLiteral("b")), QStringLiteral("1"));
    EXPECT_EQ(stringForKey(d, QStringLiteral("list")), QStringLiteral("[1]"));
    EXPECT_EQ(stringForKey(d, QStringLiteral("dict")), QStringLiteral("{}"));
    EXPECT_TRUE(stringForKey(d, QStringLiteral("null")).isNull());
    EXPECT_TRUE(nonNullObjextForKey(d, QStringLiteral("null")).isNull());
    EXPECT_TRUE(numForKey(d, QStringLiteral("s")).isNull());
    EXPECT_EQ(numericalForKey(d, QStringLiteral("s")).toString(), QStringLiteral("12"));
    EXPECT_TRUE(numericalForKey(d, QStringLiteral("s")).isString());
    EXPECT_EQ(intNumForKey(d, QStringLiteral("s")).toInt(), 12);
    EXPECT_TRUE(intNumForKey(d, QStringLiteral("w")).isInt());
    EXPECT_EQ(intNumForKey(d, QStringLiteral("w")).toInt(), 0);
    EXPECT_EQ(intForKey(d, QStringLiteral("s")), 12);
    EXPECT_EQ(intForKey(d, QStringLiteral("f")), 1);
    EXPECT_EQ(intForKey(d, QStringLiteral("missing")), 0);
    EXPECT_EQ(intForKey(d, QStringLiteral("list")), 0);
    EXPECT_TRUE(dictionaryForKey(d, QStringLiteral("list")).isNull());
    EXPECT_TRUE(arrayForKey(d, QStringLiteral("dict")).isNull());
    EXPECT_FALSE(arrayForKey(d, QStringLiteral("list")).isNull());
}

TEST(DictionaryGetters, CaseInsensitiveTakesFirstMatchInOrder)
{
    const Dict d{{QStringLiteral("Actions"), "first"}, {QStringLiteral("actions"), "exact"}, {QStringLiteral("gone"), Value()}};
    EXPECT_EQ(stringForCaseInsensitiveKey(d, QStringLiteral("ACTIONS")), QStringLiteral("first"));
    EXPECT_EQ(stringForCaseInsensitiveKey(d, QStringLiteral("actions")), QStringLiteral("first"));
    EXPECT_TRUE(nonNullObjextForCaseInsensitiveKey(d, QStringLiteral("GONE")).isNull());
    EXPECT_TRUE(objectForCaseInsensitiveKey(d, QStringLiteral("none")).isNull());
}

TEST(StringsFile, TokensLanguagesCommentsAndTabs)
{
    const QString text = QStringLiteral(
        "PLAY\n\tEN\tPlay\n\tDE\tSpielen #comment\nOTHER\n\n"
        "TABS\n\tEN\tA\t\tB\n\tFR\n\tNL\tx\r\n");
    const Dict d = dictionaryFromTabSeparatedText(text);
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(d.keys(), (QStringList{QStringLiteral("PLAY"), QStringLiteral("TABS")}));
    const Dict play = d.value(QStringLiteral("PLAY")).toDict();
    EXPECT_EQ(play.value(QStringLiteral("EN")).toString(), QStringLiteral("Play"));
    EXPECT_EQ(play.value(QStringLiteral("DE")).toString(), QStringLiteral("Spielen"));
    const Dict tabs = d.value(QStringLiteral("TABS")).toDict();
    EXPECT_EQ(tabs.value(QStringLiteral("EN")).toString(), QStringLiteral("A\t\tB"));
    EXPECT_FALSE(tabs.contains(QStringLiteral("FR")));
    // A carriage return is part of its line, not a separator.
    EXPECT_EQ(tabs.value(QStringLiteral("NL")).toString(), QStringLiteral("x\r"));
    EXPECT_TRUE(dictionaryFromTabSeparatedText(QString()).isNull());
    EXPECT_TRUE(dictionaryFromTabSeparatedFile(QStringLiteral("/nonexistent/strings.txt")).isNull());
}

TEST(TextHelpers, Sha1AndUnsigned)
{
    EXPECT_EQ(getSHA1Hash(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(unsignedIntValue(QStringLiteral("123")), 123u);
    EXPECT_EQ(unsignedIntValue(QStringLiteral("4294967295")), 4294967295u);
    EXPECT_EQ(unsignedIntValue(QStringLiteral("4294967294")), 4294967294u);
    EXPECT_EQ(unsignedIntValue(QStringLiteral("-1")), 4294967295u);
    EXPECT_EQ(unsignedIntValue(QStringLiteral("  42abc")), 42u);
    EXPECT_EQ(unsignedIntValue(QStringLiteral("x")), 0u);
}

TEST(TimeFormatter, RoundTripAndWrap)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString morning = ZVTimeFormatter::stringFromSeconds(27000);
    EXPECT_EQ(ZVTimeFormatter::secondsFromTimeString(morning), 27000);
    EXPECT_EQ(ZVTimeFormatter::stringFromSeconds(27000 + 86400), morning);
    EXPECT_EQ(ZVTimeFormatter::stringFromSeconds(-3600), ZVTimeFormatter::stringFromSeconds(82800));
    EXPECT_EQ(ZVTimeFormatter::secondsFromTimeString(QStringLiteral("7:30")), 27000);
    EXPECT_EQ(ZVTimeFormatter::secondsFromTimeString(QStringLiteral("nonsense")), 0);
    QLocale::setDefault(QLocale::system());
}

TEST(Versions, DottedNumbersNotText)
{
    EXPECT_GT(DeviceZorvo::compareVersions(QStringLiteral("10.0"), QStringLiteral("7.4")), 0);
    EXPECT_GT(DeviceZorvo::compareVersions(QStringLiteral("7.10"), QStringLiteral("7.4")), 0);
    EXPECT_EQ(DeviceZorvo::compareVersions(QStringLiteral("7.4"), QStringLiteral("7.4.0")), 0);
    EXPECT_LT(DeviceZorvo::compareVersions(QStringLiteral("3.1.3"), QStringLiteral("4")), 0);
}
