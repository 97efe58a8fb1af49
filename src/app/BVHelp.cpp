/*
 * Builds one help page and shows it inside two different screens. The page, a view controller of
 * its own, stacks labels and buttons downwards and takes its height from them; a host screen puts
 * it into a scroll view and makes itself the page's parent. The page is on no navigation stack, so
 * it presents tutorials and pushes the licence texts through that parent, whereas links open
 * without it. The parent must therefore be set before those buttons can have an effect.
 */
#include "BVHelp.h"

#include "AppDelegate.h"
#include "BVFundament.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "Color.h"
#include "Font.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "ScreenClasses.h"
#include "ScrollView.h"
#include "TableViewControllerZorvo.h"
#include "TextScreen.h"
#include "UrlOpener.h"
#include "ZVPlumexButton.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

namespace {

// Layout width in points. The page is built at this fixed width, and the welcome screen starts
// with it too.
constexpr qreal kPageWidth = 320;
constexpr qreal kButtonHeight = 37;
constexpr qreal kGap = 8;

QColor pageColour() { return Color::rgb255(243, 247, 252); }

QString bundleVersion()
{
    // The version set on the application object wins; the one compiled in serves when none was
    // set.
    return QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(KALVEX_VERSION) : QCoreApplication::applicationVersion();
}

// The page inside a scroll view: the page's size is what scrolls.
void putPageInto(ScrollView* scroll, HelpTextView* help, ViewController* host)
{
    // The view comes first because its frame, computed in loadView, gives the scrollable size. A
    // page that grew later would need its content size set again.
    View* page = help->view();
    scroll->setContentSize(page->frame().size());
    scroll->addSubview(page);
    help->setParent(host);
}

// The maker's pages and addresses, by the page operation that opens them.
const QHash<QString, QString>& links()
{
    // The keys are repeated as plain strings in the goTo and mail methods. The compiler does not
    // compare them, so a renamed operation has to be changed in both places.
    static const QHash<QString, QString> table = {
        {QStringLiteral("goToTallowmere"), QStringLiteral("https://help.kalvex.example/")},
        {QStringLiteral("goToKalvex"), QStringLiteral("https://www.kalvex.example/")},
        {QStringLiteral("goToFAQ"), QStringLiteral("https://help.kalvex.example/known-issues")},
        {QStringLiteral("goToUI"), QStringLiteral("https://help.kalvex.example/usability")},
        {QStringLiteral("goToNowPlaying"), QStringLiteral("https://help.kalvex.example/now-playing")},
        {QStringLiteral("goToSetup"), QStringLiteral("https://help.kalvex.example/setup")},
        {QStringLiteral("mailPlumex"), QStringLiteral("mailto:developer@kalvex.example")},
        {QStringLiteral("mailKalvex"), QStringLiteral("mailto:support@kalvex.example")},
    };
    return table;
}

void openLink(const char* operation) { UrlOpener::open(HelpTextView::linkFor(QString::fromLatin1(operation)), UrlOpener::Origin::Application); }
}

// --- The page ----------------------------------------------------------------------------------------

HelpTextView::HelpTextView(QObject* parent) : ViewController(parent) {}

// An operation that is not in the table gives an empty URL, not an error.
QUrl HelpTextView::linkFor(const QString& operation) { return QUrl(links().value(operation)); }

// Places a button at y and moves y on to the next free position, 37 + 8 = 45 points further down.
// The caller's order of calls is thus both the order on the page and the order in buttons_.
void HelpTextView::addButton(View* page, qreal& y, const QString& title, void (HelpTextView::*action)())
{
    auto* button = Button::buttonWithType(Button::Type::RoundedRect);
    button->setFrame(Rect(20, y, kPageWidth - 40, kButtonHeight));
    button->setTitle(title, Control::Normal);
    button->addTarget(Action(this, action), Control::TouchUpInside);
    button->setAutoresizingMask(View::FlexibleWidth);
    page->addSubview(button);
    buttons_.append(button);
    y += kButtonHeight + kGap;
}

void HelpTextView::loadView()
{
    // The page keeps its width: the scroll view around it starts with no size.
    auto* page = new View(Rect(0, 0, kPageWidth, 0));
    // Running top edge of the next item. Everything below is placed from it, so an item inserted
    // in between shifts the rest without further changes.
    qreal y = 16;
    auto* welcome = new Label(Rect(20, y, kPageWidth - 40, 62));
    welcome->setFont(Font::boldSystemFontOfSize(16));
    welcome->setNumberOfLines(0);
    welcome->setLineBreakMode(Label::LineBreakMode::WordWrap);
    welcome->setTextColor(Color::rgb255(23, 59, 102));
    welcome->setText(tr("Welcome to Kalvex VYX, the remote control for your music servers and their players."));
    page->addSubview(welcome);
    welcome_ = welcome;
    // The label's 62 points and a gap of 4.
    y += 66;
    auto* version = new Label(Rect(20, y, kPageWidth - 40, 20));
    version->setFont(Font::systemFontOfSize(14));
    page->addSubview(version);
    version_ = version;
    y += 30;
    addButton(page, y, tr("Kalvex VYX Help"), &HelpTextView::goToTallowmere);
    addButton(page, y, tr("Known Issues"), &HelpTextView::goToFAQ);
    addButton(page, y, tr("Using Kalvex VYX"), &HelpTextView::goToUI);
    addButton(page, y, tr("The Now Playing Screen"), &HelpTextView::goToNowPlaying);
    addButton(page, y, tr("Set-up and Configuration"), &HelpTextView::goToSetup);
    // An extra gap sets the tutorials apart from the links above; the same is done again before
    // the mail buttons.
    y += kGap;
    addButton(page, y, tr("Tutorial: Now Playing"), &HelpTextView::tutorialNowPlaying);
    addButton(page, y, tr("Tutorial: Context Menus"), &HelpTextView::tutorialContext);
    addButton(page, y, tr("Tutorial: Play Modes"), &HelpTextView::tutorialMode);
    addButton(page, y, tr("Tutorial: Players"), &HelpTextView::tutorialPlayers);
    y += kGap;
    addButton(page, y, tr("Mail the Developer"), &HelpTextView::mailPlumex);
    addButton(page, y, tr("Mail Support"), &HelpTextView::mailKalvex);
    addButton(page, y, tr("Kalvex"), &HelpTextView::goToKalvex);
    addButton(page, y, tr("Licences"), &HelpTextView::copyrightScreen);
    // Only now is the height known. From 16, the two labels lead to 112, five buttons to 337, the
    // gap and four tutorials to 525, the gap and four more buttons to 713, so the page is 723
    // points high.
    page->setFrame(Rect(0, 0, kPageWidth, y + 10));
    setView(page);
}

void HelpTextView::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The help screen copies this colour to its scroll view, so that the area around the page
    // looks the same.
    view()->setBackgroundColor(pageColour());
    view()->setOpaque(true);
    if (version_)
        version_->setText(fillTemplate(tr("Version %@"), {bundleVersion()}));
}

QList<Button*> HelpTextView::buttons() const
{
    QList<Button*> out;
    // The buttons belong to the page's view, and the guarded pointers turn null when they are
    // destroyed. Such entries are left out, so callers get no null pointers.
    for (const QPointer<Button>& b : buttons_) {
        if (b)
            out.append(b.data());
    }
    return out;
}

void HelpTextView::goToTallowmere() { openLink("goToTallowmere"); }
void HelpTextView::goToKalvex() { openLink("goToKalvex"); }
void HelpTextView::goToFAQ() { openLink("goToFAQ"); }
void HelpTextView::goToUI() { openLink("goToUI"); }
void HelpTextView::goToNowPlaying() { openLink("goToNowPlaying"); }
void HelpTextView::goToSetup() { openLink("goToSetup"); }
void HelpTextView::mailPlumex() { openLink("mailPlumex"); }
void HelpTextView::mailKalvex() { openLink("mailKalvex"); }

// Makes the tutorial by class name and hands it to the host to present. A name without a
// registered plain initialiser does nothing.
void HelpTextView::presentTutorial(const QString& className)
{
    ViewController* tutorial = ScreenClasses::make(className, ScreenClasses::kPlainInit);
    if (!tutorial)
        return;
    // Without a host nobody would take over the new controller, so it is deleted here.
    if (ViewController* host = parent_.data())
        host->presentModalViewController(tutorial, true);
    else
        delete tutorial;
}

void HelpTextView::tutorialNowPlaying() { presentTutorial(QStringLiteral("ZVHNowPlaying")); }
void HelpTextView::tutorialContext() { presentTutorial(QStringLiteral("ZVHContext")); }
void HelpTextView::tutorialMode() { presentTutorial(QStringLiteral("ZVHMode")); }
void HelpTextView::tutorialPlayers() { presentTutorial(QStringLiteral("ZVHMultiPlayer")); }

void HelpTextView::copyrightScreen()
{
    // A missing resource is logged, and the screen is still pushed, with its title and no text.
    QFile file(kLicenceResource);
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else
        Log::line(QStringLiteral("The licence texts are missing"));
    // The page itself is not on a stack, so the host's navigation controller is used. Without a
    // host, or with one outside a stack, the button has no effect.
    NavigationController* navigation = parent_ ? parent_->navigationController() : nullptr;
    if (navigation)
        navigation->pushViewController(new TextScreen(tr("Copyright"), text, pageColour()), true);
}

// --- The help screen ------------------------------------------------------------------------------------

BVHelp::BVHelp(const QString& rootTitle, const Value&, QObject* parent) : ViewController(parent), help_(new HelpTextView(this))
{
    // The unique pointer owns the button until release() hands it to the bar button item; target
    // and frame are set before that.
    std::unique_ptr<ZVPlumexButton> button = ZVPlumexButton::createButton();
    button->addTarget(Action(this, &BVHelp::showNowPlaying), Control::TouchUpInside);
    Rect frame = button->frame();
    // Lines up the right edge: the left edge is the fixed right position minus the button's own
    // width, so a wider image grows to the left.
    frame.moveLeft(BVFundament::kNowPlayingButtonRight - frame.width());
    button->setFrame(frame);
    navigationItem()->setRightBarButtonItem(new BarButtonItem(button.release()), false);
    // A title handed in by whoever opens the screen goes before the one from the string table.
    setTitle(!rootTitle.isEmpty() ? rootTitle : AppDelegate::shared().globalDictString(QStringLiteral("HELP"), QStringLiteral("Help")));
}

void BVHelp::registerScreen()
{
    // Registered under two initialisers, so that the screen can be made with a title and command
    // from a menu entry or with no arguments at all.
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand,
                                  [](const ScreenArguments& a) { return new BVHelp(a.title, a.command); });
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new BVHelp(); });
}

void BVHelp::loadView()
{
    auto* scroll = new ScrollView(Rect());
    scroll->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    scroll->setScrollDelegate(this);
    scroll->setShowsVerticalScrollIndicator(true);
    scroll->setScrollsToTop(true);
    putPageInto(scroll, help_, this);
    // Read after putPageInto, when the page's view exists and its viewDidLoad has set the colour.
    scroll->setBackgroundColor(help_->view()->backgroundColor());
    setView(scroll);
}

void BVHelp::showNowPlaying() { TableViewControllerZorvo::showNowPlaying(this); }

// --- The welcome screen ------------------------------------------------------------------------------------

ZVSplashHelp::ZVSplashHelp(QObject* parent) : ViewController(parent), help_(new HelpTextView(this)) {}

void ZVSplashHelp::registerScreen()
{
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kPlainInit, [](const ScreenArguments&) { return new ZVSplashHelp(); });
}

void ZVSplashHelp::loadView()
{
    constexpr qreal kBottom = 110;
    auto* root = new View(Rect(0, 0, kPageWidth, 480));
    root->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    auto* scroll = new ScrollView(Rect(0, 0, kPageWidth, 480 - kBottom));
    scroll->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    scroll->setScrollDelegate(this);
    scroll->setShowsVerticalScrollIndicator(true);
    root->addSubview(scroll);
    scroll_ = scroll;
    auto* copyright = new Label(Rect(10, 480 - kBottom + 4, kPageWidth - 20, 20));
    copyright->setFont(Font::systemFontOfSize(12));
    // The flexible top margin keeps the strip at the bottom edge when the root view grows, while
    // the scroll view takes up the added height. The hint and the button do the same.
    copyright->setAutoresizingMask(View::FlexibleTopMargin | View::FlexibleWidth);
    root->addSubview(copyright);
    copyright_ = copyright;
    auto* helpLink = new Label(Rect(10, 480 - kBottom + 26, kPageWidth - 20, 34));
    helpLink->setFont(Font::systemFontOfSize(12));
    helpLink->setNumberOfLines(2);
    helpLink->setLineBreakMode(Label::LineBreakMode::WordWrap);
    helpLink->setAutoresizingMask(View::FlexibleTopMargin | View::FlexibleWidth);
    root->addSubview(helpLink);
    helpLink_ = helpLink;
    auto* dismiss = Button::buttonWithType(Button::Type::RoundedRect);
    dismiss->setFrame(Rect(60, 480 - kBottom + 64, kPageWidth - 120, kButtonHeight));
    dismiss->setAutoresizingMask(View::FlexibleTopMargin | View::FlexibleLeftMargin | View::FlexibleRightMargin);
    dismiss->addTarget(Action(this, &ZVSplashHelp::dismissMe), Control::TouchUpInside);
    root->addSubview(dismiss);
    dismiss_ = dismiss;
    setView(root);
}

void ZVSplashHelp::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Needs scroll_, which loadView has set. The page goes in here, whereas BVHelp does it within
    // loadView.
    putPageInto(scroll_, help_, this);
    const QColor text = Color::rgb255(23, 59, 102);
    copyright_->setText(fillTemplate(tr("Kalvex VYX %@, made for Kalvex"), {bundleVersion()}));
    copyright_->setTextColor(text);
    helpLink_->setTextColor(text);
    view()->setBackgroundColor(Color::rgb255(199, 217, 240));
    dismiss_->setTitle(tr("Thank You!"), Control::Normal);
    helpLink_->setText(tr("You can get back to this help screen through \"Back->More->Help\""));
}

bool ZVSplashHelp::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    return orientation == Orientation::Portrait;
}

void ZVSplashHelp::dismissMe()
{
    // A modal screen is taken away by the one that presented it. When the screen was not
    // presented, the button does nothing.
    if (ViewController* presenting = presentingViewController())
        presenting->dismissModalViewControllerAnimated(true);
}
