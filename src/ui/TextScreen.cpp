/*
 * A screen that keeps its text and background from construction and puts them into a text view
 * when the view is loaded.
 */
#include "TextScreen.h"

#include "Font.h"
#include "TextView.h"

TextScreen::TextScreen(const QString& title, const QString& text, const QColor& background, QObject* parent)
    : ViewController(parent), text_(text), background_(background)
{
    setTitle(title);
}

void TextScreen::loadView()
{
    auto* view = new TextView(Rect(0, 0, 320, 416));
    view->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    view->setBackgroundColor(background_);
    view->setFont(Font::systemFontOfSize(15));
    view->setText(text_);
    view->setUserInteractionEnabled(true);
    textView_ = view;
    setView(view);
}

TextView* TextScreen::textView()
{
    // The view is asked for first, because textView_ is set only in loadView.
    view();
    return textView_.data();
}
