// NPDlgSavePlaylist: the modal dialog that saves the current player's
// playlist under a name: it proposes the server's name for it, checks every
// saved playlist for the chosen name, asks before overwriting, and stays
// open with a failure text when the save cannot go out.
#pragma once

#include "ServerRequests.h"
#include "Value.h"
#include "View.h"
#include "ViewController.h"

class Button;
class Label;
class NavigationBar;
class TextField;

// The dialog's root view: a touch anywhere closes the keyboard first.
class NPDlgSavePlaylistView : public View {
    Q_OBJECT
public:
    using View::View;
    void setDialog(class NPDlgSavePlaylist* dialog) { dialog_ = dialog; }
    void touchesBegan(const TouchSet& touches, const Event& event) override;

private:
    QPointer<class NPDlgSavePlaylist> dialog_;
};

class NPDlgSavePlaylist : public ViewController {
    Q_OBJECT
public:
    static constexpr int kCheckPage = 50;

    explicit NPDlgSavePlaylist(QObject* parent = nullptr);
    ~NPDlgSavePlaylist() override;

    void loadView() override;
    void viewDidLoad() override;

    // The name the save uses: the field's text, else its placeholder.
    QString chosenName() const;
    void playlistNamePlaceholder(const Dict& reply);
    void doSave();
    void verifySave(const Dict& reply);
    void saveError();
    void doConfirmedSave();
    void selectConfirm();
    void dismissMe();
    void resignFilenameResponder();

    NavigationBar* navBar() const { return navBar_; }
    Button* confirmationButton() const { return confirmationButton_; }
    Label* confirmOverwriteLabel() const { return confirmOverwriteLabel_; }
    Label* overwriteExplanationLabel() const { return overwriteExplanationLabel_; }
    Button* saveButton() const { return saveButton_; }
    TextField* playlistName() const { return playlistName_; }
    View* spinnyOverlay() const { return spinnyOverlay_; }

private:
    void checkPage(int start);
    MessageAction verifyAction();

    NavigationBar* navBar_ = nullptr;
    Label* saveThisLabel_ = nullptr;
    Label* confirmOverwriteLabel_ = nullptr;
    Label* overwriteExplanationLabel_ = nullptr;
    Button* confirmationButton_ = nullptr;
    Button* saveButton_ = nullptr;
    TextField* playlistName_ = nullptr;
    View* spinnyOverlay_ = nullptr;
    QString checking_;  // the name being checked
    int checkStart_ = 0;  // the first saved playlist of the page asked for
};
