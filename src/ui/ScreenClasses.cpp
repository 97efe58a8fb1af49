/*
 * Keeps a two-level table, class name and then initialiser, of functions that build screens.
 * Lookups log a missing entry and return null, so callers must check the result.
 */
#include "ScreenClasses.h"

#include "Log.h"

#include <QHash>

namespace {
QHash<QString, QHash<QString, ScreenClasses::Factory>>& table()
{
    // Created on first use, so registering works even while other static objects are still being
    // set up.
    static QHash<QString, QHash<QString, ScreenClasses::Factory>> factories;
    return factories;
}
}

namespace ScreenClasses {
void registerScreen(const QString& className, const QString& initialiser, Factory factory)
{
    // Incomplete registrations are dropped before the table is touched, so a class in the table
    // has at least one factory and hasClass can rely on the key alone.
    if (className.isEmpty() || initialiser.isEmpty() || !factory)
        return;
    table()[className].insert(initialiser, std::move(factory));
}

void unregisterScreen(const QString& className) { table().remove(className); }

bool hasClass(const QString& className) { return table().contains(className); }

bool answers(const QString& className, const QString& initialiser)
{
    const auto it = table().constFind(className);
    return it != table().constEnd() && it->contains(initialiser);
}

ViewController* make(const QString& className, const QString& initialiser, const ScreenArguments& arguments)
{
    // constFind adds no entry for an unknown name, as operator[] would.
    const auto it = table().constFind(className);
    if (it == table().constEnd()) {
        Log::once(fillTemplate(QStringLiteral("Screen %@: not there"), {className}));
        return nullptr;
    }
    const auto factory = it->constFind(initialiser);
    if (factory == it->constEnd()) {
        Log::once(fillTemplate(QStringLiteral("Screen %@ %@: not there"), {className, initialiser}));
        return nullptr;
    }
    return (*factory)(arguments);
}

ViewController* makeWithRootTitle(const QString& className, const QString& title, const Value& command)
{
    ScreenArguments arguments;
    arguments.title = title;
    arguments.command = command;
    return make(className, kRootTitleAndCommand, arguments);
}
}
