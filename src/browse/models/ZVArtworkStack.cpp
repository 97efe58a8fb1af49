/*
 * Sets a cover key's kind first; other values return early and stay null.
 */
#include "ZVArtworkStack.h"

ZVCoverKey::ZVCoverKey(const Value& value)
{
    if (value.isString()) {
        kind_ = Kind::Text;
    } else if (value.isInt() || value.isDouble()) {
        kind_ = Kind::Number;
    } else {
        return;
    }
    text_ = value.toString();
    value_ = value;
}
