// MenuListFields: what the item cells read of the menu list that holds
// their item: the reply's "base" fields (the actions shared by all items)
// and "window" fields, and what the analysis of the items found.
#pragma once

#include "Value.h"

class MenuListFields {
public:
    virtual ~MenuListFields() = default;
    virtual Dict baseFields() const { return Dict::null(); }
    virtual Dict windowFields() const { return Dict::null(); }
    // Items carry icons.
    virtual bool hasImages() const { return false; }
    // No section index (a list with radio items).
    virtual bool noIndex() const { return false; }
    // The list shows an error item.
    virtual bool isError() const { return false; }
    virtual int maxLines() const { return 1; }
};
