// Credentials per protection space; memory for the run when no secret service answers.
#include "CredentialStore.h"
#include "Log.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Checks that the shared CredentialStore tells credentials apart by host, port and realm, and that
// it goes on in memory when the session bus cannot be reached. The store is one object for the
// whole process, so the first test resets it before and after its work. The second test starts
// this same program again with a changed environment and itself as the only test, then judges the
// child by its exit code and output.
ProtectionSpace space(const QString& realm, quint16 port = 9000)
{
    ProtectionSpace s;
    s.host = "Server.local";
    s.port = port;
    s.realm = realm;
    return s;
}
}

TEST(CredentialStore, KeepsOneCredentialPerProtectionSpace)
{
    CredentialStore& store = CredentialStore::shared();
    store.resetForTests();
    store.setDefaultCredential({"a", "1"}, space("LMS"));
    // Differs from the first space in the realm alone, as the third does in the port alone;
    // neither may replace "a".
    store.setDefaultCredential({"b", "2"}, space("Other"));
    store.setDefaultCredential({"c", "3"}, space("LMS", 9001));
    EXPECT_EQ(store.defaultCredential(space("LMS"))->user, "a");
    EXPECT_EQ(store.defaultCredential(space("Other"))->password, "2");
    EXPECT_EQ(store.defaultCredential(space("LMS", 9001))->user, "c");
    ProtectionSpace upper = space("LMS");
    // Host names are matched without regard to case, so this finds the entry stored under
    // "Server.local".
    upper.host = "SERVER.LOCAL";
    EXPECT_EQ(store.defaultCredential(upper)->user, "a");
    store.removeCredential(space("LMS"));
    EXPECT_FALSE(store.defaultCredential(space("LMS")).has_value());
    store.resetForTests();
}

// Run in a child process whose secret service cannot be reached.
TEST(CredentialStore, WithoutASecretServiceFallsBackToMemoryWithALine)
{
    // True in the child, which the parent part below starts with this variable set.
    if (qEnvironmentVariable("KALVEX_CREDENTIALS") == QLatin1String("secret-service")) {
        QStringList logs;
        Log::setSink([&](const QString& l) { logs.append(l); });
        CredentialStore& store = CredentialStore::shared();
        ASSERT_EQ(store.backend(), CredentialStore::Backend::SecretService);
        store.setDefaultCredential({"u", "p"}, space("LMS"));
        // The switch to memory comes while the event loop runs, after the credential was stored;
        // the password must survive it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.backend() == CredentialStore::Backend::Memory; }, 20000));
        EXPECT_EQ(store.defaultCredential(space("LMS"))->password, "p");
        EXPECT_EQ(logs.filter("kept in memory for this run").size(), 1);
        // The sink refers to the local list, so it is removed before the list goes away.
        Log::setSink({});
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALVEX_CREDENTIALS", "secret-service");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalvex-test-bus");
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("KDE_FULL_SESSION");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=CredentialStore.WithoutASecretServiceFallsBackToMemoryWithALine"});
    // Longer than the child's own 20 s wait, so a failing child can still end by itself and have
    // its output shown.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    // An exit code of 0 is not enough: a filter that matches no test also ends with 0.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}
