/*
 * Asks for a playlist name and saves the current player's playlist under it, after searching the
 * saved playlists for the same name. A save runs from doSave through checkPage and verifySave,
 * which ask for one page of results after another until the name is found or the results end. A
 * free name goes on to doConfirmedSave; a taken one shows the overwrite check box, and the next
 * press of Save with the box ticked skips the search. Failures along the way end in saveError,
 * which puts the dialog back into a state where Save can be pressed again.
 */
#include "NPDlgSavePlaylist.h"

#include "AppDelegate.h"
#include "NPText.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "TextField.h"
#include "ZVPlayer.h"

namespace {

// Zero lines means no limit, so a long text such as the overwrite explanation wraps inside its
// frame.
Label* label(View* parent, const Rect& frame, const QString& s, qreal size = 15)
{
    auto* l = new Label(frame);
    l->setText(s);
    l->setFont(Font::systemFontOfSize(size));
    l->setTextColor(QColor(255, 255, 255));
    l->setNumberOfLines(0);
    parent->addSubview(l);
    return l;
}

const QString kFailure = QStringLiteral(
    "Can't save playlist. Please check the filename and make sure you have correctly configured the playlist folder on your server.");
}

// A touch that reaches the background takes the keyboard away, then continues through the normal
// handling.
void NPDlgSavePlaylistView::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (dialog_)
        dialog_->resignFilenameResponder();
    View::touchesBegan(touches, event);
}

NPDlgSavePlaylist::NPDlgSavePlaylist(QObject* parent) : ViewController(parent) {}

NPDlgSavePlaylist::~NPDlgSavePlaylist() = default;

void NPDlgSavePlaylist::loadView()
{
    auto* root = new NPDlgSavePlaylistView(Rect(0, 0, 320, 460));
    root->setDialog(this);
    root->setBackgroundColor(Color::rgb255(36, 93, 160));
    navBar_ = new NavigationBar(Rect(0, 0, 320, 44));
    navBar_->setTintColor(Color::rgb255(23, 59, 102));
    navBar_->setTranslucent(true);
    auto* item = new NavigationItem(npText("SAVE_PLAYLIST", "Save Playlist"), navBar_);
    item->setLeftBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Cancel, Action(this, &NPDlgSavePlaylist::dismissMe), item));
    navBar_->setItems({item});
    root->addSubview(navBar_);
    saveThisLabel_ = label(root, Rect(20, 60, 280, 22), npText("SAVE_THIS_PLAYLIST_AS", "Save this playlist as:"));
    playlistName_ = new TextField(Rect(20, 88, 280, 31));
    playlistName_->setBorderStyle(TextField::BorderStyle::RoundedRect);
    playlistName_->setPlaceholder(npText("UNTITLED", "Untitled"));
    root->addSubview(playlistName_);
    confirmationButton_ = new Button(Rect(20, 130, 30, 30));
    confirmationButton_->setImage(Image::named(QStringLiteral("unchecked.png")), Control::Normal);
    confirmationButton_->setImage(Image::named(QStringLiteral("redChecked.png")), Control::Selected);
    confirmationButton_->addTarget(Action(this, &NPDlgSavePlaylist::selectConfirm), Control::TouchUpInside);
    root->addSubview(confirmationButton_);
    confirmOverwriteLabel_ = label(root, Rect(58, 134, 240, 22), npText("CONFIRM_OVERWRITE", "Confirm Overwrite"));
    overwriteExplanationLabel_ = label(root, Rect(20, 168, 280, 90), QString(), 13);
    saveButton_ = new Button(Rect(20, 270, 280, 44));
    saveButton_->setBackgroundImage(Image::named(QStringLiteral("bottombargray.png")).stretchableImage(14, 22), Control::Normal);
    saveButton_->setBackgroundImage(Image::named(QStringLiteral("bottombardarkgray_pressed.png")).stretchableImage(12, 22), Control::Highlighted);
    saveButton_->setTitle(npText("SAVE", "Save"), Control::Normal);
    saveButton_->addTarget(Action(this, &NPDlgSavePlaylist::doSave), Control::TouchUpInside);
    root->addSubview(saveButton_);
    // Added last so that it lies above all the other controls while a check is running.
    spinnyOverlay_ = new View(root->bounds());
    spinnyOverlay_->setBackgroundColor(Color::white(0, 0.5));
    root->addSubview(spinnyOverlay_);
    // The casts give the braced list one element type, without which the loop would not compile.
    for (View* v : {spinnyOverlay_, static_cast<View*>(confirmationButton_), static_cast<View*>(confirmOverwriteLabel_),
                    static_cast<View*>(overwriteExplanationLabel_)})
        v->setHidden(true);
    setView(root);
}

void NPDlgSavePlaylist::viewDidLoad()
{
    ViewController::viewDidLoad();
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (!p)
        return;
    // The reply can arrive after the dialog is gone; the guarded pointer is null by then and the
    // handler does nothing.
    QPointer<NPDlgSavePlaylist> self = this;
    p->requestCMD(List{"playlist", "name", "?"}, this, MessageAction{QStringLiteral("playlistNamePlaceholder"), [self](const Dict& r) {
                                                           if (self)
                                                               self->playlistNamePlaceholder(r);
                                                       }},
                  ErrorAction());
}

// The current name becomes the placeholder rather than the text, so it never overwrites what the
// user has already typed. A missing, empty or non-string name leaves the default placeholder in
// place.
void NPDlgSavePlaylist::playlistNamePlaceholder(const Dict& reply)
{
    const Value name = reply.value(QStringLiteral("data")).toDict().value(QStringLiteral("_name"));
    if (name.isString() && !name.toString().isEmpty())
        playlistName_->setPlaceholder(name.toString());
}

// With nothing typed, the placeholder itself is the name: an untouched field showing "Untitled"
// saves as "Untitled".
QString NPDlgSavePlaylist::chosenName() const
{
    const QString typed = playlistName_->text();
    return typed.isEmpty() ? playlistName_->placeholder() : typed;
}

void NPDlgSavePlaylist::resignFilenameResponder() { playlistName_->resignFirstResponder(); }

void NPDlgSavePlaylist::selectConfirm() { confirmationButton_->setSelected(!confirmationButton_->isSelected()); }

void NPDlgSavePlaylist::doSave()
{
    resignFilenameResponder();
    // Both tests are needed: saveError hides the box without unticking it, and a hidden tick must
    // not skip the search for a taken name.
    if (!confirmationButton_->isHidden() && confirmationButton_->isSelected()) {
        doConfirmedSave();
        return;
    }
    // Held for the whole check, so that each page is searched for and compared with the same name.
    checking_ = chosenName();
    checkPage(0);
}

MessageAction NPDlgSavePlaylist::verifyAction()
{
    QPointer<NPDlgSavePlaylist> self = this;
    return MessageAction{QStringLiteral("verifySave"), [self](const Dict& r) {
                             if (self)
                                 self->verifySave(r);
                         }};
}

// Asks for the results from index start on. The index is kept because verifySave adds the number
// of entries received to it to find the next page.
void NPDlgSavePlaylist::checkPage(int start)
{
    checkStart_ = start;
    ZVPlayer* p = ZVPlayer::currentPlayer();
    QPointer<NPDlgSavePlaylist> self = this;
    // A missing player gives -1, the same as a request that could not be sent, so one test below
    // covers both.
    const int id = p ? p->requestCMD(List{"playlists", start, kCheckPage, QStringLiteral("search:") + checking_}, this, verifyAction(),
                                     [self](const QString&, QObject*) {
                                         if (self)
                                             self->saveError();
                                     })
                     : -1;
    // Nothing went out: say so, rather than wait for a reply that never comes.
    if (id < 0) {
        saveError();
        return;
    }
    spinnyOverlay_->setHidden(false);
}

// Decides on one page of results: taken, more to fetch, or free. The order matters, since the name
// is free only when no page held it.
void NPDlgSavePlaylist::verifySave(const Dict& reply)
{
    // Hidden first, so that every way out leaves the controls usable; checkPage shows it again if
    // another page is needed.
    spinnyOverlay_->setHidden(true);
    const Dict data = reply.value(QStringLiteral("data")).toDict();
    // A reply without data says nothing about the name, so it counts as a failure and not as a
    // free name.
    if (data.isNull()) {
        saveError();
        return;
    }
    const List loop = data.value(QStringLiteral("playlists_loop")).toList();
    for (const Value& v : loop) {
        // Only an exact match counts: when checking "Mix", an entry "Mix 2" is passed over.
        if (stringForKey(v.toDict(), QStringLiteral("playlist")) == checking_) {
            // Unticked each time a clash is found, so overwriting takes a new tick by the user.
            confirmationButton_->setSelected(false);
            confirmationButton_->setHidden(false);
            confirmOverwriteLabel_->setHidden(false);
            overwriteExplanationLabel_->setText(npText("RENAME_WARNING",
                                                     "The name you chose is already taken. Please choose another name for your playlist, or "
                                                     "check 'confirm overwrite' to replace your existing playlist."));
            overwriteExplanationLabel_->setHidden(false);
            return;
        }
    }
    // Every saved playlist counts, not only the first page of them.
    const int count = int(intForKey(data, QStringLiteral("count")));
    const int next = checkStart_ + int(loop.size());
    // With a count of 120, a first page of 50 entries gives next = 50 and another request; the
    // check ends when next reaches 120. The empty test stops it when a page brings nothing, as
    // next would then stay the same and the same page would be asked for again and again.
    if (!loop.isEmpty() && next < count) {
        checkPage(next);
        return;
    }
    doConfirmedSave();
}

// Reached with a free name or a ticked box. It closes the dialog as soon as the request has gone
// out, without waiting for a reply; if it could not be sent, the dialog stays open with the error
// text.
void NPDlgSavePlaylist::doConfirmedSave()
{
    ZVPlayer* p = ZVPlayer::currentPlayer();
    const int id = p ? p->requestCMD(List{"playlist", "save", chosenName()}) : -1;
    if (id < 0) {
        saveError();
        return;
    }
    dismissMe();
}

// Shares the explanation label with the overwrite warning, so the box and its caption are hidden
// to keep them from standing beside an unrelated text. With the box hidden, the next Save starts
// with a new search.
void NPDlgSavePlaylist::saveError()
{
    confirmationButton_->setHidden(true);
    confirmOverwriteLabel_->setHidden(true);
    overwriteExplanationLabel_->setText(kFailure);
    overwriteExplanationLabel_->setHidden(false);
    spinnyOverlay_->setHidden(true);
}

// Does nothing when no controller is presenting the dialog.
void NPDlgSavePlaylist::dismissMe()
{
    if (ViewController* presenting = presentingViewController())
        presenting->dismissModalViewControllerAnimated(true);
}
