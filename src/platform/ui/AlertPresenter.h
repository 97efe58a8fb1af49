// AlertPresenter: shows the alerts that the layers without widgets ask for
// as alert views over the key window, with the one button as their cancel
// button; a pressed button reaches the alert's delegate while it exists.
// Installed for as long as it lives.
#pragma once

#include "Alerts.h"

class AlertPresenter final : public Alerts {
public:
    AlertPresenter();
    ~AlertPresenter() override;
    AlertPresenter(const AlertPresenter&) = delete;
    AlertPresenter& operator=(const AlertPresenter&) = delete;

    void show(const QString& title, const QString& message, const QString& buttonTitle, AlertDelegate* delegate) override;
};
