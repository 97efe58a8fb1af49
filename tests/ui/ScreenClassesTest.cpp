// The table of screens by class name: a registered initialiser makes its
// screen; an unknown class or initialiser answers none with one logged line.
#include "Log.h"
#include "ScreenClasses.h"
#include "ViewController.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Keeps what the initialiser was handed, so a test can tell that title and command arrived
// unchanged.
class TitledScreen : public ViewController {
public:
    explicit TitledScreen(const ScreenArguments& a) : command(a.command) { setTitle(a.title); }
    Value command;
};

class ScreenClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines that are logged once are remembered beyond a single test. Without forgetting them,
        // an earlier test could swallow the line expected here.
        Log::forgetOnce();
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        Log::setSink([this](const QString& line) { logs_.append(line); });
    }
    void TearDown() override
    {
        // The table is static and outlives the test; an entry left behind would break the test
        // that expects BVExample to be unknown.
        ScreenClasses::unregisterScreen(QStringLiteral("BVExample"));
        Log::setSink({});
    }
    QStringList logs_;
};
}

TEST_F(ScreenClassesTest, RegisteredInitialiserMakesTheScreen)
{
    ScreenClasses::registerScreen(QStringLiteral("BVExample"), ScreenClasses::kRootTitleAndCommand,
                                  [](const ScreenArguments& a) { return new TitledScreen(a); });
    EXPECT_TRUE(ScreenClasses::hasClass(QStringLiteral("BVExample")));
    // The caller owns the screen that is made, hence the unique_ptr.
    std::unique_ptr<ViewController> made(ScreenClasses::makeWithRootTitle(QStringLiteral("BVExample"), QStringLiteral("Podcasts"),
                                                                          Value("podcast")));
    auto* screen = dynamic_cast<TitledScreen*>(made.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), QStringLiteral("Podcasts"));
    EXPECT_EQ(screen->command, Value("podcast"));
    EXPECT_TRUE(logs_.isEmpty());
}

TEST_F(ScreenClassesTest, MissingClassOrInitialiserIsNotThereLoggedOnce)
{
    EXPECT_EQ(ScreenClasses::makeWithRootTitle(QStringLiteral("BVExample"), QString(), Value()), nullptr);
    // The repeated call must answer null again without adding a second line.
    EXPECT_EQ(ScreenClasses::makeWithRootTitle(QStringLiteral("BVExample"), QString(), Value()), nullptr);
    EXPECT_EQ(logs_, QStringList{QStringLiteral("Screen BVExample: not there")});

    // Now the class is known, but only with the plain initialiser. The lookup therefore fails one
    // step later, and the logged line names the initialiser too; its own final colon explains the
    // double one.
    ScreenClasses::registerScreen(QStringLiteral("BVExample"), ScreenClasses::kPlainInit,
                                  [](const ScreenArguments& a) { return new TitledScreen(a); });
    EXPECT_FALSE(ScreenClasses::answers(QStringLiteral("BVExample"), ScreenClasses::kRootTitleAndCommand));
    EXPECT_EQ(ScreenClasses::makeWithRootTitle(QStringLiteral("BVExample"), QString(), Value()), nullptr);
    EXPECT_EQ(logs_.last(), QStringLiteral("Screen BVExample initWithRootTitle:andCommand:: not there"));
}
