/*
 * Answers credential lookups from memory and uses the secret service, where built in, as the
 * lasting copy behind it. A lookup that misses returns nothing at once and starts a read, whose
 * result lands in known_ and is announced by credentialRead, so the caller should ask again then.
 * Changes reach memory first and the service afterwards. Any service failure other than a missing
 * entry switches the store to memory for the rest of its use.
 */
#include "CredentialStore.h"

#include "Json.h"
#include "Log.h"

#ifdef KALVEX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace {
// Stored entries are filed under this name, so changing it makes the existing ones unfindable.
const QString kService = QStringLiteral("Kalvex VYX");
}

QString ProtectionSpace::key() const
{
    // The key is also the entry name in the secret service, so its format must stay stable. The
    // host is lowercased, so spellings that differ only in case share an entry.
    return QStringLiteral("%1://%2:%3 %4 %5").arg(protocol, host.toLower()).arg(port).arg(realm, method);
}

CredentialStore& CredentialStore::shared()
{
    static CredentialStore* store = new CredentialStore();  // lives for the process
    return *store;
}

CredentialStore::CredentialStore()
{
#ifndef KALVEX_HAVE_KEYCHAIN
    useMemoryOnly(QStringLiteral("built without a secret service"));
#else
    if (qEnvironmentVariable("KALVEX_CREDENTIALS") == QLatin1String("memory"))
        useMemoryOnly(QStringLiteral("KALVEX_CREDENTIALS=memory"));
#endif
}

void CredentialStore::useMemoryOnly(const QString& why)
{
    if (backend_ == Backend::Memory)
        return;
    backend_ = Backend::Memory;
    // Reads still under way find their key gone when they finish, and their results are dropped.
    reading_.clear();
    Log::line(QStringLiteral("Credentials are kept in memory for this run only (%1)").arg(why));
}

void CredentialStore::resetForTests()
{
    known_.clear();
    knownMissing_.clear();
    reading_.clear();
}

std::optional<Credential> CredentialStore::defaultCredential(const ProtectionSpace& space)
{
    const QString key = space.key();
    const auto it = known_.constFind(key);
    if (it != known_.constEnd())
        return *it;
    // Keys known to be missing are not read again, which spares a job for every lookup.
    if (backend_ == Backend::SecretService && !knownMissing_.contains(key))
        readFromSecretService(key);
    return std::nullopt;
}

void CredentialStore::setDefaultCredential(const Credential& credential, const ProtectionSpace& space)
{
    const QString key = space.key();
    known_.insert(key, credential);
    knownMissing_.remove(key);
    if (backend_ == Backend::SecretService)
        writeToSecretService(key, credential);
}

void CredentialStore::removeCredential(const ProtectionSpace& space)
{
    const QString key = space.key();
    known_.remove(key);
    // Marked missing, so the next lookup does not start a read for the removed entry.
    knownMissing_.insert(key);
    if (backend_ == Backend::SecretService)
        deleteFromSecretService(key);
}

void CredentialStore::secretServiceFailed(const QString& error)
{
    useMemoryOnly(QStringLiteral("no secret service answers: %1").arg(error));
}

#ifdef KALVEX_HAVE_KEYCHAIN
void CredentialStore::readFromSecretService(const QString& key)
{
    // One read per key at a time; later callers are served by the same credentialRead.
    if (reading_.contains(key))
        return;
    reading_.insert(key);
    auto* job = new QKeychain::ReadPasswordJob(kService, this);  // deletes itself when finished
    // Without a secret service the job fails rather than storing or reading plain text.
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job, key] {
        if (!reading_.remove(key))
            return;  // forgotten meanwhile
        if (job->error() == QKeychain::NoError) {
            const Dict d = Json::read(job->binaryData()).toDict();
            // A credential set while the read was running is newer and stays.
            if (!d.isNull() && !known_.contains(key)) {
                Credential c;
                if (d.value(QStringLiteral("user")).isString())
                    c.user = d.value(QStringLiteral("user")).toString();
                if (d.value(QStringLiteral("password")).isString())
                    c.password = d.value(QStringLiteral("password")).toString();
                known_.insert(key, c);
            }
        } else if (job->error() == QKeychain::EntryNotFound) {
            knownMissing_.insert(key);
        } else {
            secretServiceFailed(job->errorString());
            // Entered after the switch to memory, so the key counts as settled.
            knownMissing_.insert(key);
        }
        // Emitted after failures too, so a waiting caller is not left hanging.
        Q_EMIT credentialRead(key);
    });
    job->start();
}

void CredentialStore::writeToSecretService(const QString& key, const Credential& credential)
{
    Dict d;
    // Null parts are left out, while an empty string is stored.
    if (!credential.user.isNull())
        d.insert(QStringLiteral("user"), credential.user);
    if (!credential.password.isNull())
        d.insert(QStringLiteral("password"), credential.password);
    auto* job = new QKeychain::WritePasswordJob(kService, this);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setBinaryData(Json::write(d));
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() != QKeychain::NoError)
            secretServiceFailed(job->errorString());
    });
    job->start();
}

void CredentialStore::deleteFromSecretService(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService, this);
    job->setInsecureFallback(false);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        // An entry that was not there counts as deleted, so it does not cause the switch to
        // memory.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            secretServiceFailed(job->errorString());
    });
    job->start();
}
#else
// These satisfy the calls above in a build without the keychain library, where the constructor has
// already chosen memory.
void CredentialStore::readFromSecretService(const QString&) {}
void CredentialStore::writeToSecretService(const QString&, const Credential&) {}
void CredentialStore::deleteFromSecretService(const QString&) {}
#endif
