#include "NowPlayingSeams.h"

#include "Log.h"
#include "View.h"
#include "ViewController.h"
#include "ZVNowPlayingPage.h"

#include <QSet>

namespace {

struct Factories {
    NowPlayingSeams::ContextMenuFactory contextMenu;
    NowPlayingSeams::ScreenFactory tutorial;
    NowPlayingSeams::ScreenFactory playersPage;
};

Factories& factories()
{
    static Factories f;
    return f;
}

void notThere(const QString& name)
{
    static QSet<QString> said;
    if (said.contains(name))
        return;
    said.insert(name);
    Log::line(QStringLiteral("%1 is not there").arg(name));
}

// Player management, until its page exists: a dark, empty page.
class EmptyPlayersPage final : public ViewController, public ZVNowPlayingPage {
public:
    QString pageName() const override { return QStringLiteral("Multi Player"); }
    QString pageTitle() const override { return QStringLiteral("Players"); }
    void loadView() override
    {
        auto* v = new View(Rect(0, 0, 320, 416));
        v->setBackgroundColor(QColor(23, 59, 102));
        setView(v);
    }
};

}

namespace NowPlayingSeams {

void setContextMenuFactory(ContextMenuFactory factory) { factories().contextMenu = std::move(factory); }
void setTutorialFactory(ScreenFactory factory) { factories().tutorial = std::move(factory); }
void setPlayersPageFactory(ScreenFactory factory) { factories().playersPage = std::move(factory); }

ViewController* makeTrackContextMenu(const QString& title, const Dict& command, const Dict& context, const Dict& item)
{
    if (factories().contextMenu)
        return factories().contextMenu(title, command, context, item);
    notThere(QStringLiteral("BVPlaylistItemContextMenu"));
    return nullptr;
}

ViewController* makeTutorial()
{
    if (factories().tutorial)
        return factories().tutorial();
    notThere(QStringLiteral("ZVHNowPlaying"));
    return nullptr;
}

ViewController* makePlayersPage()
{
    if (factories().playersPage)
        return factories().playersPage();
    return new EmptyPlayersPage();
}

}
