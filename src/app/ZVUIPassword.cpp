/*
 * Fills in, runs and closes the password dialog. The delegate marks it active and schedules its
 * presentation; setServer then either prepares the fields or, for a server in declined_, cancels
 * the challenge and clears active_, which stops the presentation. Both done and cancel take the
 * challenge out of the member before they act on it, so it is answered once, and both end in
 * close. The page's parts are found by tag instead of being held in members, and asking for one
 * loads the view.
 */
#include "ZVUIPassword.h"

#include "AppDelegate.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "CredentialStore.h"
#include "Label.h"
#include "LifeCycle.h"
#include "Log.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "TextField.h"
#include "ZVAuthChallenge.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

namespace {
QString dictString(const char* token, const char* defaultText)
{
    return AppDelegate::shared().globalDictString(QString::fromLatin1(token), QString::fromLatin1(defaultText));
}

// The secure flag also picks the return key: Next for the user name, which leads on to the
// password, and Done for the password, which finishes. The field has no parent until the caller
// adds it to a page.
TextField* makeField(const Rect& frame, int tag, bool secure)
{
    auto* field = new TextField(frame);
    field->setTag(tag);
    field->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    field->setAutocorrectionType(TextField::Autocorrection::No);
    field->setAutocapitalizationType(TextField::Autocapitalization::None);
    field->setSecureTextEntry(secure);
    field->setReturnKeyType(secure ? TextField::ReturnKeyType::Done : TextField::ReturnKeyType::Next);
    field->setAutoresizingMask(View::FlexibleWidth);
    return field;
}
}

ZVUIPassword::ZVUIPassword(QObject* parent) : ViewController(parent)
{
    // Coming back to the application, or choosing a server, is the user's
    // own doing: a server they declined may ask again after it.
    connect(&LifeCycle::shared(), &LifeCycle::willEnterForeground, this, [this] { declined_.clear(); });
    NotificationCenter::defaultCenter().addObserver(this, ServerEvent::notificationName(ServerEvent::CurrentServerChanged), nullptr,
                                                    [this](const Notification& n) {
                                                        const QObject* chosen = n.objects.value(QStringLiteral("newServer"));
                                                        // Servers that have been destroyed are dropped in
                                                        // the same pass. Without a newServer in the
                                                        // notification chosen is null, and these are the
                                                        // ones removed.
                                                        declined_.removeIf([chosen](const QPointer<ZVServer>& s) { return !s || s == chosen; });
                                                    });
}

// The notification centre was given a bare pointer to this object. The LifeCycle connection needs
// no such step, since Qt ends it with its receiver.
ZVUIPassword::~ZVUIPassword() { NotificationCenter::defaultCenter().removeObserver(this); }

// Has to run before the delegate first asks for the dialog by name, or ScreenClasses has nothing
// to make it from.
void ZVUIPassword::registerScreen()
{
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVUIPassword(); });
}

// Entries whose server is gone are skipped, so a null server is never taken for a declined one.
// setServer relies on that when it reads the address of a declined server.
bool ZVUIPassword::declines(ZVServer* server) const
{
    for (const QPointer<ZVServer>& s : declined_) {
        if (s && s == server)
            return true;
    }
    return false;
}

void ZVUIPassword::setServer(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge,
                             const std::optional<Credential>& proposed)
{
    if (declines(server)) {
        // Not shown: the delegate presents only an active dialog.
        Log::line(QStringLiteral("Authentication for %1 was declined; not asking again").arg(server->urlIdentity()));
        // The delegate tests this flag after its delay and does not present an inactive dialog.
        // The server and fields of the earlier prompt stay as they were.
        active_ = false;
        if (challenge)
            challenge->cancel();
        return;
    }
    server_ = server;
    // Loads the page if needed, so that the label and fields used below exist.
    view();
    addressLabel()->setText(server ? server->urlIdentity() : QString());
    challenge_ = challenge;
    // Set for each prompt and not once at load, so texts that reached the string table in the
    // meantime are used.
    userField()->setPlaceholder(dictString("SETUP_USERNAME", "Username"));
    passwordField()->setPlaceholder(dictString("SETUP_PASSWORD", "Password"));
    // What was typed for another server is never offered to this one.
    userField()->setText(proposed ? proposed->user : QString());
    passwordField()->setText(proposed && !proposed->password.isNull() ? proposed->password : QString());
}

void ZVUIPassword::loadView()
{
    auto* page = new View(Rect(0, 0, 320, 416));
    page->setBackgroundColor(Color::rgb255(243, 247, 252));
    page->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    auto* explanation = new Label(Rect(20, 20, 280, 44));
    // The tags are the only link to these views: viewWithTag finds them again in viewDidLoad and
    // in the accessors, so each must stay unique on the page.
    explanation->setTag(ExplanationTag);
    explanation->setNumberOfLines(2);
    explanation->setTextAlignment(Label::TextAlignment::Center);
    explanation->setBackgroundColor(Color::clear());
    explanation->setAutoresizingMask(View::FlexibleWidth);
    page->addSubview(explanation);
    auto* address = new Label(Rect(20, 66, 280, 22));
    address->setTag(AddressTag);
    address->setTextAlignment(Label::TextAlignment::Center);
    address->setTextColor(Color::white(0.333));
    address->setBackgroundColor(Color::clear());
    address->setAutoresizingMask(View::FlexibleWidth);
    page->addSubview(address);
    page->addSubview(makeField(Rect(20, 100, 280, 31), UserTag, false));
    page->addSubview(makeField(Rect(20, 150, 280, 31), PasswordTag, true));
    setView(page);
}

void ZVUIPassword::viewDidLoad()
{
    // Without a navigation controller only the bar's colour is left out; the title and buttons are
    // set on the navigation item all the same.
    if (NavigationController* navigation = navigationController())
        navigation->navigationBar()->setTintColor(Color::rgbF(0.0902, 0.2314, 0.4));
    setTitle(dictString("SETUP_PASSWORD", "Password"));
    navigationItem()->setLeftBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Cancel, Action(this, &ZVUIPassword::cancel), this));
    navigationItem()->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Done, Action(this, &ZVUIPassword::done), this));
    for (TextField* field : {userField(), passwordField()}) {
        Rect frame = field->frame();
        // The fields grow from 31 to 41 points. The user field then covers 100 to 141 and still
        // clears the password field, which starts at 150.
        frame.setHeight(frame.height() + 10);
        field->setFrame(frame);
        field->setFont(Font::boldSystemFontOfSize(16));
        // Makes the return key arrive in textFieldShouldReturn.
        field->setDelegate(this);
    }
    if (auto* explanation = qobject_cast<Label*>(view()->viewWithTag(ExplanationTag)))
        explanation->setText(tr("Please enter username and password for server"));
    ViewController::viewDidLoad();
}

void ZVUIPassword::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The keyboard is up as the dialog comes in; a view not yet in the
    // window takes it once it is.
    if (!userField()->becomeFirstResponder())
        Scheduler::instance().nextPass(this, [this] { userField()->becomeFirstResponder(); });
}

// Calling view() loads the page on first use, so the field can be asked for before the dialog is
// shown.
TextField* ZVUIPassword::userField() { return qobject_cast<TextField*>(view()->viewWithTag(UserTag)); }

TextField* ZVUIPassword::passwordField() { return qobject_cast<TextField*>(view()->viewWithTag(PasswordTag)); }

Label* ZVUIPassword::addressLabel() { return qobject_cast<Label*>(view()->viewWithTag(AddressTag)); }

// Return in the user field moves on to the password and answers false; in the other field it acts
// as the Done button.
bool ZVUIPassword::textFieldShouldReturn(TextField* field)
{
    if (field && field->tag() == UserTag) {
        passwordField()->becomeFirstResponder();
        return false;
    }
    done();
    return true;
}

// The texts are copied before anything is closed. The credential then goes to the store, the
// challenge, the stream and the server, so later requests can use it as well as the one that was
// challenged.
void ZVUIPassword::done()
{
    Credential credential;
    credential.user = userField()->text();
    credential.password = passwordField()->text();
    // The local pointer keeps the challenge alive while the members are cleared. Whatever the
    // answer sets off finds the dialog with no challenge left to answer a second time.
    const std::shared_ptr<ZVAuthChallenge> challenge = std::move(challenge_);
    challenge_.reset();
    active_ = false;
    if (challenge) {
        // Kept for the protection space, as a permanent credential is.
        CredentialStore::shared().setDefaultCredential(credential, challenge->protectionSpace());
        challenge->useCredential(credential);
    }
    // The server may have gone away while the dialog was open; the challenge is still answered.
    if (ZVServer* server = server_.data()) {
        if (ZVNotificationStream* stream = server->notificationStream())
            stream->setCredentials(credential);
        server->setURLCredential(credential);
    }
    close();
}

void ZVUIPassword::cancel()
{
    const std::shared_ptr<ZVAuthChallenge> challenge = std::move(challenge_);
    challenge_.reset();
    active_ = false;
    // Noted before the challenge is cancelled, so a new challenge set off by the cancelling is
    // already declined. The test keeps a server from being listed twice.
    if (server_ && !declines(server_))
        declined_.append(server_);
    if (challenge)
        challenge->cancel();
    close();
}

void ZVUIPassword::close()
{
    // Both fields give up the keyboard before the dialog goes, since either may hold it.
    for (TextField* field : {userField(), passwordField()})
        field->resignFirstResponder();
    dismissModalViewControllerAnimated(true);
}
