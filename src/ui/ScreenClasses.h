// ScreenClasses: the one table of screens made by class name (the class a
// menu item names under "class", a settings row's details screen, the Now
// Playing screen, the password prompt, the screens that replace server
// menus). A screen registers its factories here, one per initialiser it
// answers; until it does, its name answers "not there" with a logged line.
#pragma once

#include "Value.h"

#include <QString>

#include <functional>

class ViewController;

// What a factory is given: the initialiser's name (as the class answers it,
// "initWithRootTitle:andCommand:") and the arguments that initialiser takes.
struct ScreenArguments {
    QString title;
    QString itemTitle;
    QString itemType;       // "track", "album", ... for context menus
    Value command;          // a menu command {"cmd", "params"}, or a command text ("classCMD")
    Dict windowFields = Dict::null();
    Dict criterion = Dict::null();
    Dict context = Dict::null();
    Dict parentItem = Dict::null();
    List entries = List::null();  // the entries of a generated menu, or a menu's entries of its own
    int sortOrder = 0;
    QString searchString;
    bool cleanCriterion = false;
};

namespace ScreenClasses {
inline const QString kRootTitleAndCommand = QStringLiteral("initWithRootTitle:andCommand:");
inline const QString kPlainInit = QStringLiteral("init");

// A new screen the caller owns (a controller without parent), or none.
using Factory = std::function<ViewController*(const ScreenArguments& arguments)>;

// Replaces an earlier factory of the same class and initialiser.
void registerScreen(const QString& className, const QString& initialiser, Factory factory);
void unregisterScreen(const QString& className);
// Whether any factory of that class name is registered.
bool hasClass(const QString& className);
bool answers(const QString& className, const QString& initialiser);
// The new screen, or none (logged, once per name) when the class or its
// initialiser is not there, or when the factory made none.
ViewController* make(const QString& className, const QString& initialiser, const ScreenArguments& arguments = {});
// initWithRootTitle:andCommand:, the initialiser every screen named by a menu item answers.
ViewController* makeWithRootTitle(const QString& className, const QString& title, const Value& command);
}
