// ItemCellClasses: the item cell kinds by class name (which is also each
// kind's cell identifier and reuse identifier): making a cell and the row
// height a kind gives an item. A name without a kind makes the plain cell
// and a 46-point row.
#pragma once

#include "Value.h"

#include <QString>

class ItemCellHost;
class MenuListFields;
class SBCellBase;

namespace ItemCellClasses {
bool hasClass(const QString& className);
// produceCell of the kind, or of SBCellBase when there is none of that name.
SBCellBase* produceCell(const QString& className);
// cellHeightForItem:fromList:andMenu: of the kind; 46 without one.
double cellHeightForItem(const QString& className, const Dict& item, MenuListFields* list, ItemCellHost* menu);
}
