/*
 * Builds a panel of stacked buttons that slides up from the bottom edge of a window and reports to
 * an optional delegate. The constructor settles the button order and the special indexes,
 * makeButton() colours by them, and layoutHeight() places title and buttons and yields the height
 * that showInView() animates to. Clicks and dismissal arrive through the overridden hooks, which
 * pass them on to the delegate.
 */
#include "ActionSheet.h"

#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "Log.h"
#include "TabBar.h"
#include "Toolbar.h"
#include "Window.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr qreal kPad = 20;
constexpr qreal kButtonHeight = 44;
constexpr qreal kGap = 8;
}

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : ButtonPanel(Rect(0, 0, 320, 100), title, Font::systemFontOfSize(13)), delegate_(delegate)
{
    // The order is destructive, others, cancel, with empty titles left out. With one destructive,
    // two other and one cancel title, the destructive index is 0 and the cancel index 3; without
    // the destructive title, cancel is 2.
    QStringList titles;
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = int(titles.size());
        titles.append(destructiveButtonTitle);
    }
    titles.append(otherButtonTitles);
    int cancelIndex = -1;
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex = int(titles.size());
        titles.append(cancelButtonTitle);
    }
    setButtonTitles(titles, cancelIndex);
}

void ActionSheet::setActionSheetStyle(Style style)
{
    style_ = style;
    // A repaint is enough, since only drawRect() reads the style; the buttons do not depend on it.
    update();
}

void ActionSheet::setDestructiveButtonIndex(int index)
{
    // An index outside the present buttons becomes -1, meaning none. The buttons are rebuilt
    // because makeButton() picks their colours from this index.
    destructiveIndex_ = (index >= 0 && index < numberOfButtons()) ? index : -1;
    rebuildButtons();
}

bool ActionSheet::isOtherButton(int index) const { return ButtonPanel::isOtherButton(index) && index != destructiveIndex_; }

Button* ActionSheet::makeButton(int index) const
{
    auto* b = new Button(Rect(0, 0, 280, kButtonHeight));
    b->titleLabel()->setFont(Font::boldSystemFontOfSize(19));
    QColor fill = QColor(240, 240, 240);
    QColor ink = QColor(30, 30, 30);
    // Destructive is tested first, so a button that is both destructive and cancel turns out red.
    if (index == destructiveIndex_) {
        fill = QColor(205, 30, 30);
        ink = QColor(255, 255, 255);
    } else if (index == cancelButtonIndex()) {
        fill = QColor(60, 60, 60);
        ink = QColor(255, 255, 255);
    }
    b->setBackgroundColor(fill);
    b->setTitleColor(ink, Control::Normal);
    b->setCornerRadius(10);
    b->setBorderWidth(1);
    b->setBorderColor(QColor(0, 0, 0, 140));
    b->setShowsTouchWhenHighlighted(true);
    return b;
}

// Places the title and buttons for the current frame width and returns the height they need,
// without changing the sheet's own frame. At a width of 320 the content is 280 wide; a title 16
// high starts at 12, and the buttons follow at 12 + 16 + 8 = 36.
qreal ActionSheet::layoutHeight()
{
    const qreal width = frame().width();
    const qreal w = width - 2 * kPad;
    qreal y = kGap + 4;
    Label* title = titleLabel();
    if (!title->text().isEmpty()) {
        const qreal h = title->sizeThatFits(Size(w, 0)).height();
        title->setFrame(Rect(kPad, y, w, h));
        y += h + kGap;
    } else {
        title->setFrame(Rect());
    }
    y = stackButtons(kPad, y, w, kButtonHeight, kGap, kGap);
    return y + kGap;
}

void ActionSheet::showInView(View* view)
{
    if (isShowing())
        return;
    // A missing view, or one that is in no window, falls back to the key window.
    Window* w = (view && view->window()) ? view->window() : Window::keyWindow();
    if (!w) {
        Log::line(QStringLiteral("an action sheet cannot show without a window"));
        return;
    }
    const Size ws = w->logicalSize();
    // Starts just below the window's bottom edge; the height of 100 is provisional until the
    // layout has been measured.
    setFrame(Rect(0, ws.height(), ws.width(), 100));
    presentOver(w, QColor(0, 0, 0, 90));
    if (delegate_)
        delegate_->willPresentActionSheet(this);
    // Measured after the delegate's call, so changes it makes to the title or buttons count
    // towards the height.
    const qreal h = layoutHeight();
    setFrame(Rect(0, ws.height(), ws.width(), h));
    // Laid out once more, now that the sheet has its final height.
    layoutHeight();
    // The completion runs when the sheet may already be gone or dismissed, so it checks both
    // before telling the delegate.
    QPointer<ActionSheet> self = this;
    Animation::Options o;
    o.duration = kSlideDuration;
    Animation::animate(o, [&] { setFrame(Rect(0, ws.height() - h, ws.width(), h)); }, [self](bool) {
        if (self && self->isShowing() && self->delegate_)
            self->delegate_->didPresentActionSheet(self);
    });
    View::postAccessibilityLayoutChanged();
}

void ActionSheet::showFromTabBar(TabBar* tabBar) { showInView(tabBar); }

void ActionSheet::showFromToolbar(Toolbar* toolbar) { showInView(toolbar); }

void ActionSheet::clickedButtonAtIndex(int index)
{
    if (delegate_)
        delegate_->actionSheetClickedButtonAtIndex(this, index);
}

void ActionSheet::willDismissWithButtonIndex(int index)
{
    if (delegate_)
        delegate_->actionSheetWillDismissWithButtonIndex(this, index);
}

void ActionSheet::didDismissWithButtonIndex(int index)
{
    if (delegate_)
        delegate_->actionSheetDidDismissWithButtonIndex(this, index);
}

// The sheet slides back down out of the window.
void ActionSheet::animateDismissal(View*)
{
    const Rect f = frame();
    // Moving down by its own height puts the top at the window's bottom edge: a sheet 200 high at
    // 280 in a window 480 high ends at 480.
    setFrame(f.translated(0, f.height()));
}

void ActionSheet::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    const bool black = style_ == Style::BlackTranslucent || style_ == Style::BlackOpaque;
    // Only BlackOpaque is drawn solid; the other styles let a tenth of what lies behind show
    // through.
    const qreal alpha = style_ == Style::BlackOpaque ? 1.0 : 0.9;
    g.setColorAt(0, black ? Color::white(0.25, alpha) : Color::rgb255(110, 125, 150, alpha));
    g.setColorAt(1, black ? Color::white(0.05, alpha) : Color::rgb255(60, 75, 100, alpha));
    p.fillRect(b, g);
    // A dark line, one unit high, sets the sheet's top edge off from the content behind it.
    p.fillRect(Rect(b.left(), b.top(), b.width(), 1), QColor(0, 0, 0, 160));
}
