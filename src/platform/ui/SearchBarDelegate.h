// SearchBarDelegate: what a search bar asks and tells its delegate; every operation is optional.
#pragma once

#include <QString>

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar*) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar*) {}
    virtual bool searchBarShouldEndEditing(SearchBar*) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar*) {}
    // The user changed the text (typing, pasting, the clear button); not for setText.
    virtual void searchBarTextDidChange(SearchBar*, const QString& /*text*/) {}
    // The keyboard's Search key.
    virtual void searchBarSearchButtonClicked(SearchBar*) {}
    virtual void searchBarCancelButtonClicked(SearchBar*) {}
    virtual void searchBarSelectedScopeButtonIndexDidChange(SearchBar*, int /*index*/) {}
};
