// BVBase: the play-mode button of the screens that play in a mode (track
// lists and track menus), and their play-mode tutorial.
#include "BVBase.h"

#include "AppDelegate.h"
#include "BarButtonItem.h"
#include "NavigationItem.h"
#include "PartyModeQueries.h"
#include "ScreenClasses.h"
#include "Log.h"
#include "StringZorvo.h"
#include "ZVPlumexButton.h"

namespace {
bool modeTutorialShown = false;
constexpr qreal kBoxWidth = 95;
constexpr qreal kBoxHeight = 32;
}

void BVBase::createPlayModeBarButton()
{
    auto* box = new View(Rect(0, 0, kBoxWidth, kBoxHeight));
    std::unique_ptr<ZVPlumexButton> nowPlaying = ZVPlumexButton::createButton();
    const Size size = nowPlaying->frame().size();
    nowPlaying->setFrame(Rect(kBoxWidth - size.width(), 0, size.width(), size.height()));
    nowPlaying->addTarget(Action(this, QStringLiteral("showNowPlaying"), [this](QObject* sender, const Event*) { showNowPlaying(sender); }),
                          Control::TouchUpInside);
    box->addSubview(nowPlaying.release());
    auto* modes = new NPUIMultiStateButton(Rect(0, 0, kBoxHeight, kBoxHeight));
    box->addSubview(modes);
    setPlayModeButton(modes);
    addPlayModes();
    navigationItem()->setRightBarButtonItem(new BarButtonItem(box), false);
}

void BVBase::addStandardPlayModes()
{
    NPUIMultiStateButton* button = playModeButton();
    if (!button)
        return;
    const AppDelegate& app = AppDelegate::shared();
    const bool blocked = PartyModeQueries::blockPlay();
    const Action toggle(this, QStringLiteral("togglePlayMode"), [this](QObject* sender, const Event*) { togglePlayMode(sender); });
    struct Mode {
        const QString& mode;
        const char* image;
        const char* token;
        const char* text;
    };
    const Mode modes[] = {{kLoad, "barplay.png", "PLAY", "Play"}, {kAdd, "barplus.png", "ADD_TO_END", "Add to End"}, {kInsert, "barplaynext.png", "PLAY_NEXT", "Play next"}};
    for (const Mode& m : modes) {
        if (m.mode == kLoad && blocked)
            continue;
        button->addStateWithMode(m.mode, toggle, Image::named(QString::fromLatin1(m.image)));
        const QString spoken = app.globalDictString(QString::fromLatin1(m.token), QString::fromLatin1(m.text));
        button->setAccessibilityLabel(fillTemplate(QStringLiteral("%@. Mode"), {spoken}), m.mode);
    }
    button->setMode(blocked ? kAdd : kLoad);
}

bool BVBase::didShowModeHelp(bool set)
{
    static const QString key = QStringLiteral("ModeHelp");
    if (set) {
        modeTutorialShown = true;
        return true;
    }
    if (!modeTutorialShown && AppDelegate::shared().getAppStateForKey(key).toString() == QLatin1String("1.0"))
        modeTutorialShown = true;
    return modeTutorialShown;
}

void BVBase::resetModeTutorialForTests() { modeTutorialShown = false; }

void BVBase::showModeHelp()
{
    if (ViewController* help = ScreenClasses::make(QStringLiteral("ZVHMode"), ScreenClasses::kPlainInit))
        presentModalViewController(help, true);
    didShowModeHelp(true);
}
