/*
 * Checks the value types and the JSON reader and writer built on them. Dictionaries are tested for
 * sharing, insertion order and lookups, and values for their text and number forms. The JSON cases
 * parse a text and compare what is written back, so reader and writer are checked in one step, and
 * a case without an expected text must fail to parse and give an error message.
 */
#include "Json.h"
#include "Value.h"

#include <gtest/gtest.h>

TEST(Value, DictIsSharedByReferenceAndDeepCopyIsNot)
{
    Dict a;
    a.insert(QStringLiteral("k"), 1);
    // A copy still points at the same contents, so the change made through b shows in a. Code that
    // needs its own dictionary has to call deepCopy.
    Dict b = a;
    b.insert(QStringLiteral("k"), 2);
    EXPECT_EQ(a.value(QStringLiteral("k")).toInt(), 2);
    Dict c = a.deepCopy();
    c.insert(QStringLiteral("k"), 3);
    EXPECT_EQ(a.value(QStringLiteral("k")).toInt(), 2);
    EXPECT_TRUE(Value(a).same(Value(b)));
    EXPECT_FALSE(Value(a).same(Value(c)));
}

TEST(Value, DictKeepsInsertionOrderAndLargeLookupsWork)
{
    Dict d;
    // Key number and value add up to 199, so key0 holds 199 and key1 holds 198. The names run
    // downwards, so sorted keys would not pass for insertion order.
    for (int i = 0; i < 200; ++i)
        d.insert(QStringLiteral("key%1").arg(199 - i), i);
    EXPECT_EQ(d.keys().first(), QStringLiteral("key199"));
    EXPECT_EQ(d.value(QStringLiteral("key0")).toInt(), 199);
    EXPECT_TRUE(d.remove(QStringLiteral("key100")));
    EXPECT_FALSE(d.contains(QStringLiteral("key100")));
    // Looked up after the removal of an earlier entry: the later ones must still be found with
    // their own values.
    EXPECT_EQ(d.value(QStringLiteral("key1")).toInt(), 198);
    // A removed key that is inserted again goes to the end, not back to its old place.
    d.insert(QStringLiteral("key100"), 7);
    EXPECT_EQ(d.keys().last(), QStringLiteral("key100"));
}

struct JsonCase {
    const char* input;
    const char* written;  // nullptr: a parse error
};

// GoogleTest finds this by its name and argument types and shows the input for a failing case
// instead of raw bytes.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.input; }

class JsonRoundTrip : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonRoundTrip, ReadsAndWrites)
{
    const auto& c = GetParam();
    const auto r = Json::parse(QByteArray(c.input));
    if (!c.written) {
        EXPECT_FALSE(r.ok) << c.input;
        EXPECT_FALSE(r.error.isEmpty());
        return;
    }
    ASSERT_TRUE(r.ok) << c.input << " " << r.error.toStdString();
    EXPECT_EQ(Json::write(r.value).toStdString(), std::string(c.written));
}

// The second text is the writer's own form, not always the input: 12.0 and 1e3 lose their
// notation, spaces go, an escaped slash is written plain, and the last of two equal keys wins. The
// surrogate pair becomes a single four-byte UTF-8 character. Cases are named by position, since
// the inputs are not valid test names.
INSTANTIATE_TEST_SUITE_P(Cases, JsonRoundTrip,
    ::testing::Values(
        JsonCase{"12", "12"}, JsonCase{"12.0", "12"}, JsonCase{"5.539", "5.539"}, JsonCase{"-0.5", "-0.5"},
        JsonCase{"1e3", "1000"}, JsonCase{"9223372036854775807", "9223372036854775807"},
        JsonCase{" {\"a\" : [1, \"x\", null, true, false] } ", "{\"a\":[1,\"x\",null,true,false]}"},
        JsonCase{"\"q\\\"b\\\\s\\/\\n\"", "\"q\\\"b\\\\s/\\n\""},
        JsonCase{"\"\\u00e9\\ud83d\\ude00\"", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        JsonCase{"\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""}, JsonCase{"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        JsonCase{"{\"a\":1,}", nullptr}, JsonCase{"[1 2]", nullptr}, JsonCase{"\"open", nullptr},
        JsonCase{"tru", nullptr}, JsonCase{"{} x", nullptr}, JsonCase{"", nullptr}, JsonCase{"-", nullptr},
        JsonCase{"\"a\x01\"", nullptr}, JsonCase{"01x", nullptr}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Json, DeepNestingIsAnErrorNotACrash)
{
    // 100000 open brackets would exhaust the stack of a reader that recursed without a limit.
    QByteArray deep(100000, '[');
    EXPECT_FALSE(Json::parse(deep).ok);
}

TEST(Json, ControlCharactersAreEscapedOnWrite)
{
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(Json::write(Value(QStringLiteral("a\x01" "b"))), QByteArray("\"a\\u0001b\""));
}

TEST(Value, TextFormsAndNumbersFromStrings)
{
    EXPECT_EQ(Value(true).toString(), QStringLiteral("1"));
    EXPECT_EQ(Value(false).toString(), QStringLiteral("0"));
    EXPECT_EQ(Value(12.0).toString(), QStringLiteral("12"));
    EXPECT_EQ(Value(4.471).toString(), QStringLiteral("4.471"));
    // A field that should be a text and comes as a list or a dictionary reads as none.
    EXPECT_TRUE(Value(List{1, "a"}).toString().isEmpty());
    EXPECT_TRUE(Value(Dict{{"a", 1}}).toString().isEmpty());
    EXPECT_TRUE(Value().toString().isNull());
    EXPECT_EQ(Value(QStringLiteral("9000")).toInt(), 9000);
    // Leading digits count and the rest is ignored, so this gives 12 and not 0.
    EXPECT_EQ(Value(QStringLiteral("12abc")).toInt(), 12);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("5.5")).toDouble(), 5.5);
    // Numbers compare by amount, whether integer or real, but a text never equals a number here,
    // even though toInt would convert it.
    EXPECT_TRUE(Value(1) == Value(1.0));
    EXPECT_FALSE(Value(QStringLiteral("1")) == Value(1));
}
