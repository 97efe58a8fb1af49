// The menu screen's class name and initialisers in the table of screens by
// class name, and the sort flags the main menu's screens are made with.
#pragma once

#include <QString>

namespace MenuScreenNames {
inline const QString kMenuClass = QStringLiteral("BVMenu");
inline const QString kRadiosMenuClass = QStringLiteral("BVRadiosMenu");
// initWithNodeTitle:andNodes:andWindowFields: (the nodes as the command).
inline const QString kNodeInit = QStringLiteral("initWithNodeTitle:andNodes:andWindowFields:");
// initWithRootTitle:andCommand:andWindowFields:andSortOrder:
inline const QString kRootCommandInit = QStringLiteral("initWithRootTitle:andCommand:andWindowFields:andSortOrder:");
// initWithTitle:andCommand:andWindowFields:andSortOrder:
inline const QString kCommandInit = QStringLiteral("initWithTitle:andCommand:andWindowFields:andSortOrder:");
// initWithTitle:andData:andSortOrder: (the item as the command).
inline const QString kDataInit = QStringLiteral("initWithTitle:andData:andSortOrder:");
inline constexpr int kTextSort = 0x20000;
}
