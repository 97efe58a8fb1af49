/*
 * Shows a short text with two buttons, one opening a store page chosen by the system locale and
 * one closing the announcement. The page is built in loadView, and the buttons call goToAppStore
 * and dismissMe directly.
 */
#include "Zorvo4iPadAnnounceSplash.h"

#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "UrlOpener.h"

#include <QLocale>

Zorvo4iPadAnnounceSplash::Zorvo4iPadAnnounceSplash(QObject* parent) : ViewController(parent) {}

// "en_US" and "fr_CA" end in a listed region and give the first page; "de_DE" gives the other. The
// comparison is case-sensitive, and a one-letter name such as "C" is compared whole and gives the
// other page too.
QUrl Zorvo4iPadAnnounceSplash::storePage(const QString& localeIdentifier)
{
    const QString region = localeIdentifier.size() < 2 ? localeIdentifier : localeIdentifier.right(2);
    const bool first = region == QLatin1String("US") || region == QLatin1String("CA") || region == QLatin1String("JP");
    return QUrl(first ? QStringLiteral("https://www.kalvex.example/tablet/us") : QStringLiteral("https://www.kalvex.example/tablet/intl"));
}

void Zorvo4iPadAnnounceSplash::loadView()
{
    auto* page = new View(Rect(0, 0, 320, 460));
    page->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    auto* text = new Label(Rect(20, 40, 280, 200));
    // Zero means no limit, so a longer translation can wrap onto as many lines as it needs.
    text->setNumberOfLines(0);
    text->setLineBreakMode(Label::LineBreakMode::WordWrap);
    text->setFont(Font::boldSystemFontOfSize(17));
    text->setTextColor(Color::rgb255(23, 59, 102));
    text->setBackgroundColor(Color::clear());
    text->setTextAlignment(Label::TextAlignment::Center);
    text->setText(tr("Kalvex VYX is also made for the tablet: the whole library and every player on the big screen."));
    page->addSubview(text);
    // Each row holds a title, a top edge and the method to call. Buttons are 37 high, so the first
    // ends at 317 and leaves 13 points before the second at 330.
    const struct {
        QString title;
        qreal y;
        void (Zorvo4iPadAnnounceSplash::*action)();
    } buttons[] = {{tr("Show me"), 280, &Zorvo4iPadAnnounceSplash::goToAppStore},
                   {tr("Not now"), 330, &Zorvo4iPadAnnounceSplash::dismissMe}};
    for (const auto& b : buttons) {
        auto* button = new Button(Rect(40, b.y, 240, 37), Button::Type::RoundedRect);
        button->setTitle(b.title, Control::Normal);
        button->addTarget(Action(this, b.action), Control::TouchUpInside);
        page->addSubview(button);
    }
    setView(page);
}

void Zorvo4iPadAnnounceSplash::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::rgb255(243, 247, 252));
}

void Zorvo4iPadAnnounceSplash::goToAppStore() { UrlOpener::open(storePage(QLocale::system().name()), UrlOpener::Origin::Application); }

void Zorvo4iPadAnnounceSplash::dismissMe()
{
    // The presenter does the closing; when nothing presented this screen the call does nothing.
    if (ViewController* presenter = presentingViewController())
        presenter->dismissModalViewControllerAnimated(true);
}
