// CredentialStore: HTTP credentials per protection space, kept in the
// desktop's secret service. When no secret service answers they are kept in
// memory for the run (with a logged line); never in a plain file.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// A user and password; either may be missing (a null text).
struct Credential {
    QString user;
    QString password;
    bool isComplete() const { return !user.isNull() && !password.isNull(); }
    bool operator==(const Credential& o) const
    {
        return user.isNull() == o.user.isNull() && password.isNull() == o.password.isNull() && user == o.user &&
               password == o.password;
    }
};

struct ProtectionSpace {
    QString host;
    quint16 port = 0;
    QString protocol = QStringLiteral("http");
    QString realm;
    QString method = QStringLiteral("Basic");
    QString key() const;
};

class CredentialStore final : public QObject {
    Q_OBJECT
public:
    enum class Backend { SecretService, Memory };

    static CredentialStore& shared();

    // What is known now. A space not yet read from the secret service answers
    // none and starts the read; a later call finds its result.
    std::optional<Credential> defaultCredential(const ProtectionSpace& space);
    void setDefaultCredential(const Credential& credential, const ProtectionSpace& space);
    void removeCredential(const ProtectionSpace& space);

    Backend backend() const { return backend_; }
    bool isReading(const ProtectionSpace& space) const { return reading_.contains(space.key()); }
    // KALVEX_CREDENTIALS=memory chooses memory from the start (tests do).
    void useMemoryOnly(const QString& why);
    void resetForTests();

Q_SIGNALS:
    // A read from the secret service finished (found or not).
    void credentialRead(const QString& spaceKey);

private:
    CredentialStore();
    void readFromSecretService(const QString& key);
    void writeToSecretService(const QString& key, const Credential& credential);
    void deleteFromSecretService(const QString& key);
    void secretServiceFailed(const QString& error);

    Backend backend_ = Backend::SecretService;
    QHash<QString, Credential> known_;
    QSet<QString> knownMissing_;
    QSet<QString> reading_;
};
