/*
 * Turns a plain alert request into an AlertView and passes the pressed button's index back through
 * a small adapter. Without a key window the request goes to the base class instead.
 */
#include "AlertPresenter.h"

#include "AlertView.h"
#include "Weak.h"
#include "Window.h"

namespace {
// Goes with its alert.
class ForwardingDelegate final : public QObject, public AlertViewDelegate {
public:
    ForwardingDelegate(AlertDelegate* delegate, QObject* alert) : QObject(alert), delegate_(delegate) {}
    void alertViewClickedButtonAtIndex(AlertView*, int buttonIndex) override
    {
        if (AlertDelegate* d = delegate_.get())
            d->alertClickedButtonAtIndex(buttonIndex);
    }

private:
    Weak<AlertDelegate> delegate_;
};
}

AlertPresenter::AlertPresenter() { Alerts::install(this); }

AlertPresenter::~AlertPresenter()
{
    // Another presenter may have been installed since, and that one must stay.
    if (&Alerts::shared() == this)
        Alerts::install(nullptr);
}

void AlertPresenter::show(const QString& title, const QString& message, const QString& buttonTitle, AlertDelegate* delegate)
{
    // An alert that cannot be shown would belong to nobody.
    if (!Window::keyWindow()) {
        Alerts::show(title, message, buttonTitle, delegate);
        return;
    }
    auto* alert = new AlertView(title, message, nullptr, buttonTitle);
    // Set after construction because the adapter takes the alert as its QObject parent and is
    // deleted with it.
    alert->setDelegate(new ForwardingDelegate(delegate, alert));
    alert->show();
}
