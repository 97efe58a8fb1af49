// ActionSheetDelegate: what an action sheet tells its delegate about the buttons and its showing; every operation is optional.
#pragma once


class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet*, int /*buttonIndex*/) {}
    virtual void actionSheetCancel(ActionSheet*) {}
    virtual void willPresentActionSheet(ActionSheet*) {}
    virtual void didPresentActionSheet(ActionSheet*) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet*, int /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet*, int /*buttonIndex*/) {}
};
