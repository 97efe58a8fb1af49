/*
 * Sends log lines to an installed sink or, without one, to stderr with the time of day. One mutex
 * guards both the sink and the set of texts already logged. fillTemplate() stands apart and fills
 * %@ placeholders.
 */
#include "Log.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>

#include <cstdio>

namespace {
QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
QSet<QString>& loggedOnce()
{
    static QSet<QString> texts;
    return texts;
}
}

namespace Log {
void line(const QString& text)
{
    QMutexLocker lock(&sinkMutex());
    if (sink()) {
        // Called with the mutex held, so lines arrive one at a time and a sink must not log
        // anything itself.
        sink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s %s\n", QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8().constData(),
                 bytes.constData());
}

void once(const QString& text)
{
    {
        QMutexLocker lock(&sinkMutex());
        if (loggedOnce().contains(text))
            return;
        loggedOnce().insert(text);
    }
    // line() takes the same non-recursive mutex, so the lock must be released by now.
    line(text);
}

void forgetOnce()
{
    QMutexLocker lock(&sinkMutex());
    loggedOnce().clear();
}

void setSink(std::function<void(const QString&)> s)
{
    QMutexLocker lock(&sinkMutex());
    sink() = std::move(s);
}
}

QString fillTemplate(const QString& templ, std::initializer_list<QString> args)
{
    QString out;
    out.reserve(templ.size() + 16);
    auto arg = args.begin();
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ[i] == u'%' && i + 1 < templ.size() && templ[i + 1] == u'@') {
            // A placeholder without an argument vanishes: "%@ of %@" with only "3" gives "3 of ".
            if (arg != args.end())
                out += *arg++;
            ++i;
            continue;
        }
        out += templ[i];
    }
    return out;
}
