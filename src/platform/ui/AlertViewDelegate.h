// AlertViewDelegate: what an alert tells its delegate about the buttons and its showing; every operation is optional.
#pragma once


class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView*, int /*buttonIndex*/) {}
    virtual void alertViewCancel(AlertView*) {}
    virtual void willPresentAlertView(AlertView*) {}
    virtual void didPresentAlertView(AlertView*) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView*, int /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView*, int /*buttonIndex*/) {}
};
