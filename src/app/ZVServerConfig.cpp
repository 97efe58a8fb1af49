/*
 * Shows and edits the settings of one server and starts, aborts and follows its library scans.
 * loadView builds and wires the controls, and viewDidLoad fills them from the server, with
 * fallbacks when there is none. Changes come back through doSwitch and textFieldShouldReturn,
 * which write to the server, store its configuration and, for wake-up settings, set wolChanged_ so
 * that leaving the screen calls doWOL. Scan state is learned only by polling: _getScannerStatus
 * sends a query and arms the next one, _popScannerInfo turns each answer into the button title,
 * the progress controls and scanRunning_, and _stopScannerStatus ends the cycle.
 */
#include "ZVServerConfig.h"

#include "AlertView.h"
#include "AppDelegate.h"
#include "Button.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "NowPlayingAccess.h"
#include "ProgressView.h"
#include "Scheduler.h"
#include "SegmentedControl.h"
#include "Switch.h"
#include "TextField.h"
#include "TextScreen.h"
#include "TextView.h"
#include "ZVCometdRequest.h"

#include <algorithm>

namespace {
// The default is shown when the dictionary has no text for the token, so an empty default means
// that a missing text leaves the label blank.
QString dictString(const QString& token, const QString& defaultText) { return AppDelegate::shared().globalDictString(token, defaultText); }
QString dictString(const char* token, const char* defaultText) { return dictString(QString::fromLatin1(token), QString::fromLatin1(defaultText)); }

// The dictionary token and fallback text that describe one kind of scan. The full flag makes
// scannerStartStop remember that triggerFullRescan is due once the scan is seen running.
struct ScanKind {
    const char* token;
    const char* description;
    bool full;
};
// By segment; any other segment scans as the first.
const ScanKind kScanKinds[] = {
    {"SETUP_STANDARDRESCAN", "Look for new and changed music", false},
    {"SETUP_WIPEDB", "Clear library and rescan everything", true},
    {"SETUP_PLAYLISTRESCAN", "Only rescan playlists", false},
};

const ScanKind& scanKind(int segment) { return segment >= 1 && segment <= 2 ? kScanKinds[segment] : kScanKinds[0]; }

// Has to match kScanKinds by index: segment 1 is the full scan in both, 2 the playlists, and
// anything else, such as -1 for no selection, the plain rescan.
List scanCommand(int segment)
{
    if (segment == 1)
        return List{QStringLiteral("wipecache")};
    if (segment == 2)
        return List{QStringLiteral("rescan"), QStringLiteral("playlists")};
    return List{QStringLiteral("rescan")};
}

Label* makeLabel(View* into, const Rect& frame, const Font& font, int lines = 1)
{
    auto* label = new Label(frame);
    label->setFont(font);
    label->setNumberOfLines(lines);
    label->setBackgroundColor(Color::clear());
    label->setAutoresizingMask(View::FlexibleWidth);
    into->addSubview(label);
    return label;
}

TextField* makeField(View* into, const Rect& frame, TextField::KeyboardType keyboard)
{
    auto* field = new TextField(frame);
    field->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    // Correction and capitalisation are off because the typed text is taken literally as a name,
    // an address or a port.
    field->setAutocorrectionType(TextField::Autocorrection::No);
    field->setAutocapitalizationType(TextField::Autocapitalization::None);
    field->setKeyboardType(keyboard);
    field->setReturnKeyType(TextField::ReturnKeyType::Done);
    field->setAutoresizingMask(View::FlexibleWidth);
    into->addSubview(field);
    return field;
}
}

ZVServerConfig::ZVServerConfig(ZVServer* server, QObject* parent) : ZVScrollingDialogView(parent), server_(server) {}

// Both the poll timer and the request's message handler capture this, so they are cancelled before
// the members go.
ZVServerConfig::~ZVServerConfig() { _stopScannerStatus(); }

void ZVServerConfig::install()
{
    // ZVServer receives the screen as a plain QObject and need not know this class. No parent is
    // passed, so ownership is not settled here.
    ZVServer::setConfigMenuFactory([](ZVServer* server) -> QObject* { return new ZVServerConfig(server); });
}

// --- The screen ------------------------------------------------------------------------------------

void ZVServerConfig::loadView()
{
    auto* scroll = new ScrollView(Rect(0, 0, 320, 416));
    // The height has to cover the lowest row, scannerDescription, which ends at 516 + 20 = 536. At
    // 550 the content is 134 points taller than the 416-point scroll view, which is what makes it
    // scroll.
    auto* main = new Control(Rect(0, 0, 320, 550));
    main->setAutoresizingMask(View::FlexibleWidth);
    const Font bold = Font::boldSystemFontOfSize(17);
    const Font plain = Font::systemFontOfSize(15);
    o_.serverSettings = makeLabel(main, Rect(20, 8, 280, 26), bold);
    o_.serverSettings->setText(tr("Server"));
    o_.serverName = makeField(main, Rect(20, 38, 280, 31), TextField::KeyboardType::Default);
    o_.url = makeLabel(main, Rect(20, 76, 280, 20), plain);
    o_.detectedMAC = makeLabel(main, Rect(20, 96, 280, 20), plain);
    o_.WOLText = makeLabel(main, Rect(20, 128, 240, 26), bold);
    o_.WOLHelp = new Button(Rect(268, 126, 31, 31), Button::Type::InfoDark);
    main->addSubview(o_.WOLHelp);
    o_.useWOLText = makeLabel(main, Rect(20, 163, 180, 27), plain);
    o_.useWOL = new Switch(Rect(206, 163, 0, 0));
    main->addSubview(o_.useWOL);
    o_.manualWOLText = makeLabel(main, Rect(20, 198, 180, 27), plain);
    o_.manualWOL = new Switch(Rect(206, 198, 0, 0));
    main->addSubview(o_.manualWOL);
    o_.MACText = makeLabel(main, Rect(20, 236, 64, 31), plain);
    o_.MAC = makeField(main, Rect(90, 236, 210, 31), TextField::KeyboardType::ASCIICapable);
    o_.portText = makeLabel(main, Rect(20, 274, 64, 31), plain);
    o_.port = makeField(main, Rect(90, 274, 100, 31), TextField::KeyboardType::NumberPad);
    o_.scannerLabel = makeLabel(main, Rect(20, 322, 240, 26), bold);
    o_.scannerHelp = new Button(Rect(268, 320, 31, 31), Button::Type::InfoDark);
    main->addSubview(o_.scannerHelp);
    o_.scannerMode = new SegmentedControl({tr("Rescan"), tr("Clear all"), tr("Playlists")}, Rect(20, 354, 280, SegmentedControl::kHeight));
    o_.scannerMode->setSelectedSegmentIndex(0);
    main->addSubview(o_.scannerMode);
    o_.scannerModeDesc = makeLabel(main, Rect(20, 388, 280, 36), Font::systemFontOfSize(13), 2);
    o_.scannerButton = new Button(Rect(20, 430, 280, 37), Button::Type::RoundedRect);
    main->addSubview(o_.scannerButton);
    o_.scannerProgress = new ProgressView(ProgressView::Style::Default);
    o_.scannerProgress->setFrame(Rect(20, 480, 280, ProgressView::kHeight));
    main->addSubview(o_.scannerProgress);
    o_.scannerElapsed = makeLabel(main, Rect(20, 494, 280, 20), plain);
    o_.scannerDescription = makeLabel(main, Rect(20, 516, 280, 20), plain);

    // Both switches share one handler, which tells them apart by the sender.
    o_.useWOL->addTarget(Action(this, &ZVServerConfig::doSwitch), Control::ValueChanged);
    o_.manualWOL->addTarget(Action(this, &ZVServerConfig::doSwitch), Control::ValueChanged);
    o_.scannerMode->addTarget(Action(this, &ZVServerConfig::changeScannerMode), Control::ValueChanged);
    o_.scannerButton->addTarget(Action(this, &ZVServerConfig::scannerStartStop), Control::TouchUpInside);
    o_.WOLHelp->addTarget(Action(this, &ZVServerConfig::showWOLHelp), Control::TouchUpInside);
    o_.scannerHelp->addTarget(Action(this, &ZVServerConfig::showScannerHelp), Control::TouchUpInside);
    // A field without this delegate would neither be committed when its edit ends nor be lifted
    // clear of the keyboard, since the base class learns of edits only through these callbacks.
    for (TextField* field : {o_.serverName.data(), o_.MAC.data(), o_.port.data()})
        field->setDelegate(this);
    setContent(scroll, main);
}

void ZVServerConfig::viewDidLoad()
{
    ZVScrollingDialogView::viewDidLoad();
    const QColor text = bvTextColor();
    const QColor light = bvLightTextColor();
    for (Label* label : {o_.serverSettings.data(), o_.WOLText.data(), o_.useWOLText.data(), o_.manualWOLText.data(), o_.MACText.data(),
                         o_.portText.data(), o_.scannerLabel.data(), o_.scannerModeDesc.data(), o_.scannerElapsed.data(),
                         o_.scannerDescription.data()})
        label->setTextColor(text);
    o_.url->setTextColor(light);
    o_.detectedMAC->setTextColor(light);
    o_.serverName->setTextColor(text);
    setTitle(dictString("SERVER_SETTINGS", "Server Settings"));

    // The server may be gone by now. Every read below then falls back: empty name and address, no
    // wake bits, the default port, and a name field that cannot be edited.
    ZVServer* s = server_.data();
    o_.serverName->setText(s ? s->name() : QString());
    // The name can be typed only for a server that has none of its own.
    o_.serverName->setEnabled(s && !s->hasName());
    const QString mac = s ? s->MAC() : QString();
    o_.detectedMAC->setText(QStringLiteral("%1: %2").arg(dictString("MAC_ABBR", "MAC"), mac.isEmpty() ? dictString("UNKNOWN", "unknown") : mac));
    o_.url->setText(QStringLiteral("%1: %2").arg(dictString("URL", "URL"), s ? s->urlIdentity() : QString()));
    o_.WOLText->setText(tr("Wake-On-LAN"));
    o_.WOLHelp->setAccessibilityLabel(tr("Wake-On-LAN Help"));
    const int bits = s ? s->useWOL() : 0;
    o_.useWOL->setOn((bits & ZVServer::kWakeOnLan) != 0);
    o_.useWOLText->setText(tr("Use Wake-On-LAN"));
    o_.useWOL->setAccessibilityLabel(tr("Use Wake-On-LAN"));
    o_.manualWOL->setOn((bits & ZVServer::kWakeOnRequestOnly) != 0);
    o_.manualWOLText->setText(tr("Manual Wake-On-LAN"));
    o_.manualWOL->setAccessibilityLabel(tr("Manual Wake-On-LAN"));
    _setMACText();
    const bool waking = (bits & ZVServer::kWakeOnLan) != 0;
    // Address and port can be edited only while Wake-on-LAN is on; doSwitch keeps the same rule
    // when the switch changes.
    o_.MAC->setEnabled(waking);
    o_.port->setEnabled(waking);
    o_.MACText->setText(dictString("MAC_ABBR", "MAC"));
    o_.MAC->setAccessibilityLabel(dictString("MAC_ABBR", "MAC"));
    o_.port->setText(QString::number(s ? s->WOLPort() : ZVServer::kDefaultWOLPort));
    o_.portText->setText(dictString("PORT_ABBR", "Port"));
    o_.port->setAccessibilityLabel(dictString("PORT_ABBR", "Port"));
    o_.scannerLabel->setText(dictString("SETUP_RESCAN", "Rescan Music Library"));
    // The first segment was selected in loadView before the action was attached, so the matching
    // description has to be filled in by hand.
    changeScannerMode();
    o_.scannerButton->setTitle(dictString("SETUP_RESCAN_BUTTON", "Rescan"), Control::Normal);
    o_.scannerHelp->setAccessibilityLabel(dictString("HELP", "Help"));
    // These three stay hidden until _popScannerInfo hears of a running scan.
    for (View* v : {static_cast<View*>(o_.scannerProgress.data()), static_cast<View*>(o_.scannerElapsed.data()),
                    static_cast<View*>(o_.scannerDescription.data())})
        v->setHidden(true);
    scanRunning_ = false;
    fullRescan_ = false;
    scannerRequest_.reset();
}

void ZVServerConfig::viewWillAppear(bool animated)
{
    // This method calls ViewController directly and passes over ZVScrollingDialogView, so the
    // keyboard observation which that class would start has to be started here. The same holds for
    // the steps in viewWillDisappear.
    observeKeyboard();
    // Asks at once, so a scan already running on the server shows without waiting for the first
    // poll interval.
    _getScannerStatus();
    ViewController::viewWillAppear(animated);
}

void ZVServerConfig::viewWillDisappear(bool animated)
{
    stopObservingKeyboard();
    // The field being edited is committed before a wake-up goes out with its value.
    hitBackground();
    if (wolChanged_ && server_)
        server_->doWOL(false);
    // The polling would otherwise go on re-arming itself while the screen is away; viewWillAppear
    // starts it afresh.
    _stopScannerStatus();
    ViewController::viewWillDisappear(animated);
}

void ZVServerConfig::_setMACText()
{
    QString mac = server_ ? server_->WOLMAC() : QString();
    // Six pairs and five colons make 17 characters. At 16 one digit is taken to be missing at the
    // front: "0:1a:2b:3c:4d:5e" is shown as "00:1A:2B:3C:4D:5E".
    if (mac.size() == 16)
        mac = QStringLiteral("0") + mac;
    o_.MAC->setText(mac.toUpper());
}

// --- Wake-on-LAN -----------------------------------------------------------------------------------

void ZVServerConfig::setWOLBit(int bit, bool on)
{
    // The two wake options share one integer, so the other bit is read and kept. The caller must
    // have checked server_.
    const int bits = server_->useWOL();
    server_->setUseWOL(on ? (bits | bit) : (bits & ~bit));
}

void ZVServerConfig::doSwitch(Switch* sender)
{
    // Past this check the sender is one of the two switches, which is why the else branch below
    // can take it for manualWOL.
    if (!server_ || !sender || (sender != o_.useWOL && sender != o_.manualWOL))
        return;
    // A changed switch may wake the server at once: the address or port being typed counts first.
    hitBackground();
    if (sender == o_.useWOL) {
        setWOLBit(ZVServer::kWakeOnLan, sender->isOn());
        // The hitBackground call above has already ended any edit, so a field is not disabled
        // while it is being typed in.
        o_.port->setEnabled(sender->isOn());
        o_.MAC->setEnabled(sender->isOn());
    } else {
        setWOLBit(ZVServer::kWakeOnRequestOnly, sender->isOn());
    }
    server_->storeConfigData();
    wolChanged_ = true;
}

// Returns the address as six two-digit lower-case pairs, or an empty string if the text is
// refused. "0:1A:2b:3:4:FF" becomes "00:1a:2b:03:04:ff"; five or seven parts, an empty part or
// "1FF" are refused.
QString ZVServerConfig::typedMAC(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 6)
        return QString();
    QStringList canonical;
    for (const QString& part : parts) {
        // Checking each character first refuses parts with a sign or a space, such as "+1",
        // whatever the number conversion would make of them.
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }))
            return QString();
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || value > 0xFF)
            return QString();
        canonical << QStringLiteral("%1").arg(value, 2, 16, QChar(u'0'));
    }
    return canonical.join(u':');
}

// Reads an optional sign and the digits after it and ignores the rest: "9000x" gives 9000, "-12"
// gives -12 and "abc" gives 0. The caller has to check the range.
qint64 ZVServerConfig::typedPort(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 value = 0;
    for (; i < t.size() && t[i].isDigit(); ++i)
        value = std::min<qint64>(value * 10 + t[i].digitValue(), 1'000'000);  // far beyond any port
    return negative ? -value : value;
}

void ZVServerConfig::illegalInput(const QString& message)
{
    auto* alert = new AlertView(tr("Illegal Input"), message, nullptr, dictString("CANCEL", "CANCEL"));
    alert->show();
}

// Commits one field to the server. It runs on return and again whenever the base class reports the
// end of an edit, so a branch that resigns the field can lead back here with whatever text it has
// just put into the field.
bool ZVServerConfig::textFieldShouldReturn(TextField* field)
{
    if (!server_)
        return false;
    if (field == o_.MAC) {
        const QString typed = field->text();
        if (typed.isEmpty()) {
            server_->setWOLMAC(QString());  // the detected address again
            _setMACText();
            server_->storeConfigData();
            wolChanged_ = true;
            field->resignFirstResponder();
            return false;
        }
        const QString mac = typedMAC(typed);
        // The stored address replaces the refused text at once. Unlike the port branch, this one
        // does not resign the field.
        if (mac.isEmpty()) {
            illegalInput(tr("A MAC address has to contain 6 hexadecimal digits separated by \":\"s"));
            _setMACText();
            return false;
        }
        // The new address is not compared with the old one, so committing the same address again
        // also sets wolChanged_. The port branch does compare.
        server_->setWOLMAC(mac);
        _setMACText();
        server_->storeConfigData();
        field->resignFirstResponder();
        wolChanged_ = true;
        return true;
    }
    if (field == o_.port) {
        // An empty or blank field stands for the default port and so never reaches typedPort,
        // which would read it as 0.
        const bool empty = field->text().trimmed().isEmpty();
        const qint64 port = empty ? ZVServer::kDefaultWOLPort : typedPort(field->text());
        if (port < kLowestPort || port > kHighestPort) {
            // The stored port stays; the field shows it again.
            illegalInput(fillTemplate(tr("A Port number has to be between %@ and %@; an empty field means %@"),
                                      {QString::number(kLowestPort), QString::number(kHighestPort),
                                       QString::number(ZVServer::kDefaultWOLPort)}));
            // The stored port has to be back in the field before it resigns, because ending the
            // edit commits the field's text once more and the refused number would raise the alert
            // again.
            field->setText(QString::number(server_->WOLPort()));
            field->resignFirstResponder();
            return false;
        }
        if (empty)
            field->setText(QString());
        // setWOLPort is called only for a different port, and its result decides whether anything
        // is stored, so tabbing through the field leaves the configuration and wolChanged_ alone.
        if (port != server_->WOLPort() && server_->setWOLPort(int(port))) {
            server_->storeConfigData();
            wolChanged_ = true;
        }
        field->resignFirstResponder();
        return true;
    }
    if (field == o_.serverName) {
        // A changed name is stored but has no bearing on waking the server, so wolChanged_ stays
        // as it is.
        if (field->text() != server_->configuredName()) {
            server_->setConfiguredName(field->text());
            server_->storeConfigData();
        }
        field->resignFirstResponder();
        return true;
    }
    if (field)
        field->resignFirstResponder();
    return false;
}

// --- Scans -----------------------------------------------------------------------------------------

void ZVServerConfig::changeScannerMode()
{
    const ScanKind& kind = scanKind(o_.scannerMode->selectedSegmentIndex());
    o_.scannerModeDesc->setText(dictString(kind.token, kind.description));
}

void ZVServerConfig::scannerStartStop()
{
    if (!server_)
        return;
    const int segment = o_.scannerMode->selectedSegmentIndex();
    // The button does not flip scanRunning_ itself. The flag and the title follow the server's
    // next answer, so they show what the server reports and not what was asked for.
    if (scanRunning_) {
        server_->requestCMD(List{QStringLiteral("abortscan")}, nullptr, nullptr, ResultAction(), ErrorAction());
    } else {
        server_->requestCMD(scanCommand(segment), nullptr, nullptr, ResultAction(), ErrorAction());
        // Only a note for now: _popScannerInfo acts on it when the server first reports a running
        // scan.
        if (scanKind(segment).full)
            fullRescan_ = true;
    }
    // Restarting the cycle sends a query right away instead of after the rest of the current
    // interval.
    _stopScannerStatus();
    _getScannerStatus();
}

void ZVServerConfig::armPoll()
{
    // _getScannerStatus is called by the timer, by the button and on appearing. Cancelling first
    // keeps a single poll pending whichever of them came last.
    Scheduler::instance().cancel(this, kPoll);
    Scheduler::instance().after(this, kPoll, kPollInterval, [this] { _getScannerStatus(); });
}

void ZVServerConfig::_getScannerStatus()
{
    // The first call creates the request and later calls reuse it. If creation fails, nothing is
    // sent, but the poll is still armed and the next round tries again.
    if (!scannerRequest_ && server_) {
        scannerRequest_ = ZVCometdRequest::create(server_, nullptr);
        if (scannerRequest_)
            scannerRequest_->setTarget(this, MessageAction{QStringLiteral("_popScannerInfo"), [this](const Dict& m) { _popScannerInfo(m); }},
                                       FeedbackAction(), ErrorAction());
    } else if (scannerRequest_ && requestID_ >= 0) {
        // The previous query is taken out before a new one is added, so queries do not pile up in
        // the reused request. An id of -1 means that none was added yet.
        scannerRequest_->removeCommandWithID(requestID_);
    }
    if (scannerRequest_) {
        requestID_ = scannerRequest_->addRequestWithJSONFragment(List{QStringLiteral("rescanprogress")});
        scannerRequest_->call();
    }
    // Armed without waiting for the answer, so a lost or malformed answer does not end the
    // polling.
    armPoll();
}

void ZVServerConfig::_stopScannerStatus()
{
    if (scannerRequest_)
        scannerRequest_->cancel();
    scannerRequest_.reset();
    // An id belongs to the request that issued it. Kept past the reset, it would be used against
    // the next request.
    requestID_ = -1;
    Scheduler::instance().cancelAll(this);
}

void ZVServerConfig::_popScannerInfo(const Dict& message)
{
    // An answer without a data dictionary changes nothing on the screen or in scanRunning_; it is
    // only logged, cut to 200 characters, and the next poll asks again.
    const Value data = message.isNull() ? Value() : message.value(QStringLiteral("data"));
    if (!data.isDict()) {
        Log::line(QStringLiteral("Scan progress without data: %1").arg(Value(message).debugText().left(200)));
        return;
    }
    const Dict d = data.toDict();
    if (d.value(QStringLiteral("rescan")).toBool()) {
        // Clearing the flag makes this happen once per full scan, although every later answer also
        // reports the scan as running.
        if (fullRescan_ && server_) {
            server_->triggerFullRescan();
            fullRescan_ = false;
        }
        o_.scannerElapsed->setText(stringForKey(d, QStringLiteral("totaltime")));
        o_.scannerElapsed->setHidden(false);
        // The last name in the comma-separated list is taken as the current step, and the same
        // name is the key of its percentage. With steps "one,two" and two = 45, the bar stands at
        // 0.45 and the text is looked up under TWO_PROGRESS. A negative percentage shows as 0.
        const QStringList steps = stringForKey(d, QStringLiteral("steps")).split(u',', Qt::SkipEmptyParts);
        // A running scan that names no step yet shows its time only.
        const QString step = steps.isEmpty() ? QString() : steps.last().trimmed();
        const double percent = step.isEmpty() ? 0 : numericalForKey(d, step).toDouble();
        o_.scannerProgress->setProgress(float(std::max(0.0, percent / 100.0)));
        o_.scannerProgress->setHidden(false);
        o_.scannerDescription->setText(
            step.isEmpty() ? QString() : dictString(QStringLiteral("%1_PROGRESS").arg(step.toUpper()), QString()));
        o_.scannerDescription->setHidden(false);
        o_.scannerButton->setTitle(dictString("ABORT_SCAN", "Abort scan"), Control::Normal);
        scanRunning_ = true;
        return;
    }
    // No scan is running, so the idle look returns. fullRescan_ is left alone, since this answer
    // may come before a scan just requested has begun.
    o_.scannerElapsed->setHidden(true);
    o_.scannerProgress->setHidden(true);
    o_.scannerDescription->setHidden(true);
    o_.scannerButton->setTitle(dictString("SETUP_RESCAN_BUTTON", "Rescan"), Control::Normal);
    scanRunning_ = false;
}

// --- Help ------------------------------------------------------------------------------------------

void ZVServerConfig::showHelp(const QString& title, const QString& text)
{
    NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // The help screen is given this dialog's own colours, so it stays dark inside the
    // player-management page and light elsewhere.
    auto* help = new TextScreen(title, text, bvBackgroundColor());
    TextView* textView = help->textView();
    textView->setTextColor(bvTextColor());
    // Only the player-management navigation has insets of its own to add; under any other
    // controller the text view keeps its default ones.
    if (auto* page = dynamic_cast<PlayerManagementNavigation*>(navigation))
        textView->setContentInset(page->adaptInsets(textView->contentInset()));
    textView->setScrollEnabled(true);
    navigation->pushViewController(help, true);
}

void ZVServerConfig::showWOLHelp()
{
    showHelp(tr("Wake-On-LAN Help"),
             tr("Wake-On-LAN is a feature that can wake up your server from standby.\n"
                "If enabled, Kalvex VYX will try to send a WOL-command to the server whenever you start or wake up Kalvex VYX.\n"
                "If you enable the 'Manual WOL' option the command will only be sent when you press the 'Power' button on the Server.\n"
                "To send the WOL command, Kalvex VYX will need the server's MAC address, by default it will try to use one it detects itself.\n"
                "You can also specify a port on the server to have the packet sent to, this can be used to wake up a remote server through a router."));
}

void ZVServerConfig::showScannerHelp()
{
    showHelp(dictString("SETUP_RESCAN", "Rescan Music Library"),
             dictString("SETUP_RESCAN_DESC", "Click Rescan to have Squeezebox Server scan through your music library and add new music or update "
                                             "songs that have changed."));
}
