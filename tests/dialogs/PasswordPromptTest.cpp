// The password prompt against the double asking for Basic authentication:
// shown for the server's challenge, answered by typing, kept for the
// protection space and handed to the server and its stream; one prompt per
// thing the user did, however often the server refuses; fields that never
// show another server's credential.
#include "DialogTestSupport.h"

#include "BarButtonItem.h"
#include "Label.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "TextField.h"
#include "ZVAuthChallenge.h"
#include "ZVNotificationStream.h"
#include "ZVUIPassword.h"

#include <QLineEdit>

namespace {
const QString kUser = QStringLiteral("guest");
const QString kPassword = QStringLiteral("open sesame");

// Runs the launched application against a double that demands a user and password. Network replies
// arrive in real time, while the prompt's delay and the stream's retries follow the manual clock,
// so the helpers have to drive both.
class PasswordPromptTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Demanded before the double starts, so that even the first request meets a challenge.
        double_.http().requireBasicAuth(kUser, kPassword, "Basic realm=\"Logitech Media Server\"");
        ASSERT_TRUE(double_.start());
    }
    // The prompt on screen: the delegate presents it half a second after a challenge.
    ZVUIPassword* waitForPrompt()
    {
        ZVUIPassword* prompt = nullptr;
        // Each round lets replies arrive and then moves the clock half a second, enough for a
        // prompt that has been scheduled to be presented. Settling alone would never show it,
        // since no time passes on the clock.
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] {
            settle();
            clock_->advance(0.5);
            ViewController* modal = shell()->modalViewController();
            prompt = modal ? modal->findChild<ZVUIPassword*>() : nullptr;
            return prompt != nullptr && prompt->isActive();
        }, 5000);
        return prompt;
    }
    bool promptShown() const { return shell()->modalViewController() != nullptr; }
    static void type(TextField* field, const QString& text)
    {
        // The field takes the focus before its editor is used. Selecting everything first makes
        // the typed text replace what was filled in, such as the last wrong password.
        field->becomeFirstResponder();
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), text);
    }
    ZVServer* server() const { return ZVServer::findServer(double_.address()); }
    // The stream looks for a credential again on its own pace.
    bool streamSubscribes()
    {
        // The clock is moved past the retry by hand; waiting alone would leave the stream idle.
        clock_->advance(ZVNotificationStream::kCredentialRetry);
        return waitFor([&] { return server()->streamIsSubscribed(); });
    }
};
}

TEST_F(PasswordPromptTest, TheTypedCredentialAnswersTheChallengeIsKeptAndConnectsTheStream)
{
    launch({double_.address()});
    ZVUIPassword* prompt = waitForPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->addressLabel()->text(), server()->urlIdentity());
    EXPECT_EQ(prompt->userField()->text(), QString());
    EXPECT_EQ(prompt->userField()->placeholder(), QStringLiteral("Username"));
    EXPECT_TRUE(prompt->userField()->isEditing());
    EXPECT_TRUE(prompt->passwordField()->isSecureTextEntry());
    ui_test::savePng(delegate_->window(), QStringLiteral("password-prompt"));

    type(prompt->userField(), kUser);
    prompt->userField()->pressReturn();  // on to the password, nothing sent yet
    EXPECT_TRUE(prompt->passwordField()->isEditing());
    EXPECT_TRUE(prompt->isActive());
    type(prompt->passwordField(), kPassword);
    prompt->passwordField()->pressReturn();

    // Read before streamSubscribes(), because settling delivers deferred deletions and the
    // dismissed prompt may be among them.
    EXPECT_FALSE(prompt->isActive());
    EXPECT_EQ(prompt->challenge(), nullptr);
    ASSERT_TRUE(streamSubscribes());
    const std::optional<Credential> kept = server()->URLCredential();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->user, kUser);
    EXPECT_EQ(kept->password, kPassword);
    // The store files a credential under host, port and realm. The realm has to be the one the
    // double names in its challenge for the lookup to find it.
    ProtectionSpace space;
    space.host = QStringLiteral("127.0.0.1");
    space.port = double_.httpPort();
    space.realm = QStringLiteral("Logitech Media Server");
    EXPECT_EQ(CredentialStore::shared().defaultCredential(space), kept);
    EXPECT_FALSE(promptShown());
    // The password must not turn up in a log line, even though it has passed through the prompt,
    // the store and the stream.
    EXPECT_FALSE(logged(kPassword));
}

TEST_F(PasswordPromptTest, AServerThatKeepsRefusingGetsOnePromptForEachAnswerAndNoneAfterCancel)
{
    launch({double_.address()});
    int prompts = 0;
    // Each answer is wrong, from "wrong 0" to "wrong 2", and earns one new prompt. The fourth
    // prompt, opened after the loop, is the one that is cancelled.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ZVUIPassword* prompt = waitForPrompt();
        ASSERT_NE(prompt, nullptr) << attempt;
        ++prompts;
        type(prompt->userField(), kUser);
        type(prompt->passwordField(), QStringLiteral("wrong %1").arg(attempt));
        prompt->navigationItem()->rightBarButtonItem()->trigger();  // Done
    }
    ZVUIPassword* prompt = waitForPrompt();
    ASSERT_NE(prompt, nullptr);
    // Filled with the credential the store proposes: the last one typed.
    EXPECT_EQ(prompt->userField()->text(), kUser);
    EXPECT_EQ(prompt->passwordField()->text(), QStringLiteral("wrong 2"));
    prompt->navigationItem()->leftBarButtonItem()->trigger();  // Cancel
    EXPECT_EQ(prompts, 3);

    // The stream keeps trying and its probes keep being refused: nobody is asked.
    const int challenges = double_.http().challengesSent();
    for (int i = 0; i < 6; ++i) {
        clock_->advance(ZVNotificationStream::kCredentialRetry);
        EXPECT_TRUE(staysFalse([&] { return promptShown(); }, 100)) << i;
    }
    EXPECT_GT(double_.http().challengesSent(), challenges);
    EXPECT_FALSE(server()->streamIsSubscribed());

    // Back in the foreground, the user may be asked again.
    LifeCycle::shared().post(LifeCycle::Event::WillEnterForeground);
    prompt = waitForPrompt();
    ASSERT_NE(prompt, nullptr);
    // Only the password is typed: the user name is still filled in from the credential proposed
    // for this server.
    type(prompt->passwordField(), kPassword);
    prompt->done();
    EXPECT_TRUE(streamSubscribes());
}

TEST_F(PasswordPromptTest, AnotherServersCredentialIsNeverShownOnlyTheOneProposedForThisSpace)
{
    // Launched without an address, so no server asks for anything and the prompt can be set up by
    // hand.
    launch();
    ZVUIPassword prompt;
    const auto challenge = [](quint16 port) {
        return std::make_shared<ZVAuthChallenge>(QStringLiteral("127.0.0.1"), port, QStringLiteral("LMS"), 0, true,
                                                 [](const std::optional<Credential>&) {});
    };
    std::unique_ptr<ZVServer> first = ZVServer::dummyServer(QStringLiteral("127.0.0.1:9001"));
    std::unique_ptr<ZVServer> second = ZVServer::dummyServer(QStringLiteral("127.0.0.1:9002"));
    prompt.setServer(first.get(), challenge(9001), std::nullopt);
    prompt.userField()->setText(QStringLiteral("alice"));
    prompt.passwordField()->setText(QStringLiteral("alice's secret"));

    const struct {
        std::optional<Credential> proposed;
        const char* user;
        const char* password;
    } cases[] = {
        {std::nullopt, "", ""},
        {Credential{QStringLiteral("bob"), QString()}, "bob", ""},  // a user without password: only the user
        {Credential{QStringLiteral("bob"), QStringLiteral("bob's")}, "bob", "bob's"},
    };
    for (const auto& c : cases) {
        // Filled with the first server's text before each case, so that a field left untouched
        // would show it. With nothing proposed, both fields must come out empty.
        prompt.userField()->setText(QStringLiteral("alice"));
        prompt.passwordField()->setText(QStringLiteral("alice's secret"));
        prompt.setServer(second.get(), challenge(9002), c.proposed);
        EXPECT_EQ(prompt.userField()->text(), QString::fromUtf8(c.user)) << c.user;
        EXPECT_EQ(prompt.passwordField()->text(), QString::fromUtf8(c.password)) << c.user;
        EXPECT_EQ(prompt.addressLabel()->text(), second->urlIdentity());
    }
    // What is typed goes to the server that asked last, not to the one before it.
    prompt.userField()->setText(kUser);
    prompt.passwordField()->setText(kPassword);
    prompt.done();
    ASSERT_TRUE(second->URLCredential().has_value());
    EXPECT_EQ(second->URLCredential()->password, kPassword);
    EXPECT_FALSE(first->URLCredential().has_value());
}

TEST_F(PasswordPromptTest, AServerThatGoesAwayWhileAskedIsLetGoAndTheChallengeStillAnswered)
{
    launch();
    ZVUIPassword prompt;
    std::optional<Credential> answer;
    bool answered = false;
    auto challenge = std::make_shared<ZVAuthChallenge>(QStringLiteral("127.0.0.1"), 9001, QStringLiteral("LMS"), 2, true,
                                                       [&](const std::optional<Credential>& c) {
                                                           answered = true;
                                                           answer = c;
                                                       });
    {
        // The server lives only in this block, while the prompt still refers to it. The prompt
        // does not own it and must drop the pointer when it goes; the challenge is shared and
        // survives, so the typed credential still reaches its callback.
        std::unique_ptr<ZVServer> gone = ZVServer::dummyServer(QStringLiteral("127.0.0.1:9001"));
        prompt.setServer(gone.get(), challenge, std::nullopt);
    }
    EXPECT_EQ(prompt.server(), nullptr);
    prompt.userField()->setText(kUser);
    prompt.passwordField()->setText(kPassword);
    prompt.done();
    EXPECT_TRUE(answered);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->user, kUser);
}

TEST_F(PasswordPromptTest, TwoChallengesAtOnceBringOnePromptAndTheSecondIsCancelled)
{
    launch();
    ZVPasswordQuest* first = delegate_->showPasswordQuest();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<ZVUIPassword*>(first), nullptr);
    // The first prompt already holds the place although it is not on screen until half a second
    // later. A second request in that time gets null.
    EXPECT_EQ(delegate_->showPasswordQuest(), nullptr);
    clock_->advance(0.5);
    EXPECT_TRUE(promptShown());
    EXPECT_FALSE(dynamic_cast<ZVUIPassword*>(first)->shouldAutorotateToInterfaceOrientation(Window::Orientation::LandscapeLeft));
}
