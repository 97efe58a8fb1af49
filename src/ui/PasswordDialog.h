// PasswordDialog: the server-password dialog as the application delegate
// shows it: the prompt the requests fill for a challenge, and the mark that
// it is on screen. The dialog is made by class name ("ZVUIPassword").
#pragma once

#include "ZVAuthChallenge.h"

class PasswordDialog : public ZVPasswordQuest {
public:
    static inline const QString kClassName = QStringLiteral("ZVUIPassword");
    virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;
};
