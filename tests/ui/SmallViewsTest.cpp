// The Now Playing shortcut button and the rounded panel.
#include "UiTestSupport.h"

#include "AppDelegate.h"
#include "RoundedRectView.h"
#include "TableViewCell.h"
#include "ZVPlumexButton.h"

#include <QImage>
#include <QPainter>

using namespace ui_test;

namespace {
// The image starts transparent and the flags omit DrawWindowBackground, so an alpha of 0 means the
// view drew nothing at that pixel.
QImage render(View* view)
{
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }
}

TEST(SmallViews, AFortyPointPanelIsDrawnWithSemicircularEnds)
{
    RoundedRectView panel(Rect(0, 0, 200, 40));
    // The property stays 30, but 40 points of height leave room for a radius of only 20. Pixel (4,
    // 4) is about 22 from the corner's centre at (20, 20), so it lies outside.
    EXPECT_EQ(panel.cornerRadius(), 30);
    const QImage image = render(&panel);
    EXPECT_EQ(alphaAt(image, 4, 4), 0) << "outside a corner of radius 20";
    EXPECT_EQ(alphaAt(image, 195, 35), 0);
    EXPECT_GT(alphaAt(image, 3, 20), 0) << "the rounded end reaches the left edge";
    EXPECT_GT(alphaAt(image, 100, 20), 0);
    EXPECT_GT(alphaAt(image, 20, 2), 0);

    RoundedRectView tall(Rect(0, 0, 200, 100));
    const QImage tallImage = render(&tall);
    EXPECT_EQ(alphaAt(tallImage, 5, 5), 0);
    // With radius 30, (12, 12) is about 25 from the centre (30, 30), so it is filled. With half
    // the height, 50, it would be about 53 from (50, 50) and stay empty.
    EXPECT_GT(alphaAt(tallImage, 12, 12), 0) << "radius 30, not half the height";
}

TEST(SmallViews, ThePanelKeepsItsBackgroundAndOpacityInAHighlightedRow)
{
    TableViewCell cell(TableViewCell::Style::Default, QStringLiteral("Row"));
    auto* panel = new RoundedRectView(Rect(10, 5, 100, 30));
    cell.contentView()->addSubview(panel);
    // Read before the setters run: the panel is expected to ignore both the red background and the
    // opaque flag, as well as the row's highlighting.
    const QColor before = panel->backgroundColor();
    panel->setBackgroundColor(QColor(255, 0, 0));
    panel->setOpaque(true);
    cell.setHighlighted(true);
    cell.setHighlighted(false);
    EXPECT_EQ(panel->backgroundColor(), before);
    EXPECT_FALSE(panel->isOpaque());
    // fromRgbF takes components from 0 to 1, hence the division by 255.
    EXPECT_EQ(panel->strokeColor(), QColor::fromRgbF(23 / 255.f, 59 / 255.f, 102 / 255.f, 0.6f));
}

TEST(SmallViews, TheShortcutIsASmallImageButtonThatSpeaksTheStringTablesNowPlaying)
{
    std::unique_ptr<ZVPlumexButton> button = ZVPlumexButton::createButton();
    EXPECT_EQ(button->frame(), Rect(0, 0, 59, 32));
    EXPECT_EQ(button->imageForState(Control::Normal), Image::named(QStringLiteral("kalvex_dots_on.png")));
    EXPECT_EQ(button->imageForState(Control::Highlighted), Image::named(QStringLiteral("kalvex_dots_off.png")));
    EXPECT_TRUE(button->isAccessibilityElement());
    EXPECT_EQ(button->accessibilityLabel(), QStringLiteral("Now Playing"));

    // The same button changes its answer, so the label is looked up when read, not fixed at
    // creation.
    AppDelegate::shared().addGlobalDict(Dict{{QStringLiteral("NOW_PLAYING"), QStringLiteral("Aktuelle Wiedergabe")}});
    EXPECT_EQ(button->accessibilityLabel(), QStringLiteral("Aktuelle Wiedergabe"));
    // The delegate is shared, so the entry would otherwise remain for later tests. Removing it
    // also shows the fallback to the English text.
    AppDelegate::shared().removeGlobalDictString(QStringLiteral("NOW_PLAYING"));
    EXPECT_EQ(button->accessibilityLabel(), QStringLiteral("Now Playing"));
}
