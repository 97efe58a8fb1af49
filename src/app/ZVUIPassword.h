// ZVUIPassword: the dialog that asks for the user name and password of a
// server that answered a request with an authentication challenge. Done
// answers the challenge with what was typed, keeps it in the credential
// store for that protection space, and gives it to the server and its
// stream; Cancel cancels the challenge. The application delegate keeps the
// one dialog and presents it; the dialog holds its server weakly.
//
// A prompt comes only from something the user did: once the user cancelled
// a server's prompt, that server's later challenges are cancelled without
// asking until the application comes back to the foreground or the user
// makes that server the current one again.
#pragma once

#include "PasswordDialog.h"
#include "TextFieldDelegate.h"
#include "ViewController.h"
#include "ZVServer.h"

#include <QPointer>
#include <QSet>

#include <memory>

class Label;
class TextField;

class ZVUIPassword : public ViewController, public PasswordDialog, public TextFieldDelegate {
    Q_OBJECT
public:
    enum Tag { ExplanationTag = 2, AddressTag = 3, UserTag = 4, PasswordTag = 5 };

    explicit ZVUIPassword(QObject* parent = nullptr);
    ~ZVUIPassword() override;
    // "ZVUIPassword" in the table of screens, where the delegate makes it.
    static void registerScreen();

    // PasswordDialog.
    bool isActive() const override { return active_; }
    void setActive(bool active) override { active_ = active; }
    void setServer(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge,
                   const std::optional<Credential>& proposed) override;

    std::shared_ptr<ZVAuthChallenge> challenge() const { return challenge_; }
    void setChallenge(const std::shared_ptr<ZVAuthChallenge>& challenge) { challenge_ = challenge; }
    ZVServer* server() const { return server_.data(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The navigation bar's buttons.
    void cancel();
    void done();
    bool textFieldShouldReturn(TextField* field) override;

    TextField* userField();
    TextField* passwordField();
    Label* addressLabel();

private:
    void close();
    bool declines(ZVServer* server) const;

    std::shared_ptr<ZVAuthChallenge> challenge_;
    QPointer<ZVServer> server_;
    bool active_ = false;
    // Servers whose prompt the user cancelled (by identity; a server that
    // goes away is forgotten with it).
    QList<QPointer<ZVServer>> declined_;
};
