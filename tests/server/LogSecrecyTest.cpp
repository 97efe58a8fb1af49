// No credential, salt or password reaches a log line: a server that wants a
// password is connected with one in its address, its stream and requests
// meet its challenges (a wrong one first, then the prompt's), a request to an
// address with a password fails, and every line logged (ours and Qt's) is
// searched for the secrets in any of the forms they travel in.
#include "RequestsTestSupport.h"

#include "AppStateKeys.h"

#include <QMutex>

namespace {

const QString kUser = QStringLiteral("listener");
const QString kPassword = QStringLiteral("pa55-w0rd!");
const QString kWrongPassword = QStringLiteral("n0t-th1s-one");

// Qt's own messages (warnings of its network classes included), kept for the search.
QStringList& qtMessages()
{
    static QStringList lines;
    return lines;
}
QMutex qtMessagesLock;

void keepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&qtMessagesLock);
    qtMessages().append(text);
}

// The prompt, answering with the right password.
class RightPasswordQuest final : public ZVPasswordQuest {
public:
    int asked = 0;
    void setServer(ZVServer*, const std::shared_ptr<ZVAuthChallenge>& challenge, const std::optional<Credential>&) override
    {
        ++asked;
        challenge->useCredential({kUser, kPassword});
    }
};

}  // namespace

class LogSecrecyTest : public RequestsTest {
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        previous_ = qInstallMessageHandler(keepQtMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous_);
        RequestsTest::TearDown();
    }
    // The secrets as they travel: as given, in a Basic field, in an address.
    static QStringList secretForms(const QString& password)
    {
        const QByteArray pair = (kUser + u':' + password).toUtf8();
        return {password, QString::fromLatin1(pair.toBase64()), QString::fromLatin1(QUrl::toPercentEncoding(password)),
                QString::fromUtf8(pair)};
    }
    QStringList linesWith(const QStringList& secrets) const
    {
        QStringList all = logs_;
        {
            QMutexLocker lock(&qtMessagesLock);
            all += qtMessages();
        }
        QStringList hits;
        for (const QString& line : all) {
            for (const QString& secret : secrets) {
                if (line.contains(secret))
                    hits.append(line);
            }
        }
        return hits;
    }

    QtMessageHandler previous_ = nullptr;
};

TEST_F(LogSecrecyTest, AuthenticatingRunLogsNoCredentialSaltOrPassword)
{
    double_.http().requireBasicAuth(kUser, kPassword, "Basic realm=\"Logitech Media Server\"");
    RightPasswordQuest quest;
    ZVAuthChallenge::setPasswordQuestProvider([&] { return &quest; });

    // A wrong password in the address first: refused, then the prompt's is taken.
    const QString wrongAddress = QStringLiteral("%1:%2@%3").arg(kUser, kWrongPassword, double_.address());
    open(wrongAddress);
    ASSERT_TRUE(waitFor([&] { return double_.http().challengesSent() >= 2; }));
    Listener listener;
    server_->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 1));
    EXPECT_EQ(listener.results.size(), 1);
    EXPECT_GE(quest.asked, 1);

    // The right one in the address: the stream gets through with it.
    ZVServer::resetForTests();
    CredentialStore::shared().resetForTests();
    open(QStringLiteral("%1:%2@%3").arg(kUser, kPassword, double_.address()));
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_FALSE(double_.http().requests("/cometd").last().header("Authorization").isEmpty());

    // A request that fails on an address carrying a password.
    Listener image;
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(
        server_, QStringLiteral("http://%1:%2@127.0.0.1:1/cover.png").arg(kUser, QString::fromLatin1(QUrl::toPercentEncoding(kPassword))));
    loader->setTarget(&image, image.image(), image.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(image, 1));

    // The device identifier's digest is made with the salt, here too.
    EXPECT_FALSE(AppDelegate::shared().UUIDHash().isEmpty());

    ASSERT_FALSE(logs_.isEmpty());
    const QStringList secrets = secretForms(kPassword) + secretForms(kWrongPassword) +
                                QStringList{QString(AppStateDefault::deviceIdentifierSalt)};
    EXPECT_EQ(linesWith(secrets), QStringList());
}
