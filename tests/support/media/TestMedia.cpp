/*
 * Makes media files on demand by running the generator program, and remembers the outcome for each
 * recipe. path() does the work; bytes() and signal() go through it and then read the file or the
 * ".raw" file beside it. All files share one temporary folder that lasts as long as the process.
 * The table of made files has no lock, so calls have to come from one thread at a time.
 */
#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
QTemporaryDir& folder()
{
    // Created at first use and removed by QTemporaryDir's destructor at normal exit.
    static QTemporaryDir dir;
    return dir;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Started with posix_spawn, not QProcess: QProcess clones the process in a
// way ThreadSanitizer does not follow, which then reports races between
// accesses made under one mutex. Its output goes nowhere, as QProcess's did.
bool runGenerator(const QStringList& arguments)
{
    // These arrays own the text that argv points into, so they must stay unchanged and alive until
    // the program is started.
    std::vector<QByteArray> words{QByteArrayLiteral(KALVEX_MEDIA_GENERATOR)};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Failure comes back as the return value, an error number, and not through errno.
    const int started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal can interrupt the wait, which is then taken up again; any other error is a
        // failure.
        if (errno != EINTR)
            return false;
    }
    // A generator killed by a signal counts as failed, like one with a nonzero exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QString extension(const QString& kind)
{
    // Prefixes and suffixes cover the variants, so "ogg-chained" gives "ogg" and "alac-m4a-tail"
    // gives "m4a". Kinds such as "wav" or "aiff" fall through and serve as their own extension.
    if (kind.startsWith(QLatin1String("ogg")))
        return QStringLiteral("ogg");
    if (kind.startsWith(QLatin1String("flac")))
        return QStringLiteral("flac");
    if (kind.endsWith(QLatin1String("m4a")) || kind.endsWith(QLatin1String("m4a-tail")))
        return QStringLiteral("m4a");
    if (kind == QLatin1String("aac-adts"))
        return QStringLiteral("aac");
    if (kind.endsWith(QLatin1String("-caf")))
        return QStringLiteral("caf");
    if (kind == QLatin1String("mp3-wav"))
        return QStringLiteral("wav");
    if (kind == QLatin1String("mp3-vbr"))
        return QStringLiteral("mp3");
    return kind;
}
}

QString TestMedia::path(const Recipe& s)
{
    static QHash<QString, QString> made;
    // The default recipe with kind "flac" gives "flac-2s-44100-2ch-16b", which is also the file's
    // base name.
    const QString key = QStringLiteral("%1-%2s-%3-%4ch-%5b").arg(s.kind).arg(s.seconds).arg(s.rate).arg(s.channels).arg(s.bits);
    if (made.contains(key))
        return made.value(key);
    const QString file = QDir(folder().path()).filePath(key + QLatin1Char('.') + extension(s.kind));
    const bool ok = runGenerator({s.kind, file, QString::number(s.seconds), QString::number(s.rate), QString::number(s.channels),
                                  QString::number(s.bits)}) &&
                    QFile::exists(file);
    // A failure is stored as an empty path, so the generator is not run again for that recipe.
    made.insert(key, ok ? file : QString());
    return made.value(key);
}

QByteArray TestMedia::bytes(const Recipe& s)
{
    const QString p = path(s);
    return p.isEmpty() ? QByteArray() : readAll(p);
}

QByteArray TestMedia::signal(const Recipe& s)
{
    const QString p = path(s);
    return p.isEmpty() ? QByteArray() : readAll(p + QStringLiteral(".raw"));
}
