/*
 * Maps a cell class name to a pair of functions, one that makes the cell and one that gives its
 * row height. The table is filled once from the static functions of the listed cell types, and the
 * three public functions look names up in it. An unknown name falls back to SBCellBase, so callers
 * need not ask hasClass first.
 */
#include "ItemCellClasses.h"

#include "SBCellBase.h"
#include "SBCellControls.h"
#include "SBCellDual.h"
#include "SBCellImage.h"
#include "SBCellVar.h"

#include <QHash>

#include <functional>

namespace {
struct CellKind {
    std::function<SBCellBase*()> produce;
    std::function<double(const Dict&, MenuListFields*, ItemCellHost*)> height;
};

// Works for a Cell type with accessible produceCell and cellHeightForItem functions that fit the
// CellKind signatures; a mismatch stops the build.
template <class Cell>
CellKind kind()
{
    return {&Cell::produceCell, &Cell::cellHeightForItem};
}

// The family, registered in one place.
const QHash<QString, CellKind>& kinds()
{
    // Built on the first call, so no cellIdentifier() runs during static initialisation.
    static const QHash<QString, CellKind> table = {
        {SBCellBase::cellIdentifier(), kind<SBCellBase>()},     {SBCellImage::cellIdentifier(), kind<SBCellImage>()},
        {AVCellList::cellIdentifier(), kind<AVCellList>()},     {SBCellVar::cellIdentifier(), kind<SBCellVar>()},
        {SBCellDual::cellIdentifier(), kind<SBCellDual>()},     {SBCellSelection::cellIdentifier(), kind<SBCellSelection>()},
        {SBCellSwitch::cellIdentifier(), kind<SBCellSwitch>()}, {SBCellSlider::cellIdentifier(), kind<SBCellSlider>()},
        {SBCellInput::cellIdentifier(), kind<SBCellInput>()},
    };
    return table;
}
}

namespace ItemCellClasses {
bool hasClass(const QString& className) { return kinds().contains(className); }

SBCellBase* produceCell(const QString& className)
{
    const auto it = kinds().constFind(className);
    return it != kinds().constEnd() ? it->produce() : SBCellBase::produceCell();
}

double cellHeightForItem(const QString& className, const Dict& item, MenuListFields* list, ItemCellHost* menu)
{
    const auto it = kinds().constFind(className);
    return it != kinds().constEnd() ? it->height(item, list, menu) : SBCellBase::kCellHeight;
}
}
