/*
 * Builds items for a navigation bar or toolbar and holds the action a tap sends. A setter in this
 * file stores its value and then emits changed(), which makes a button showing the item read it
 * again. The custom view setter emits when KeptView::reset() returns true.
 */
#include "BarButtonItem.h"

#include "View.h"

BarButtonItem::BarButtonItem(SystemItem item, const Action& action, QObject* parent)
    : BarItem(systemTitle(item), Image(), 0, parent), system_(true), systemItem_(item), action_(action)
{
    // Done and Save take the Done style, which BarButtonView fills in blue instead of the bar's
    // tint.
    style_ = (item == SystemItem::Done || item == SystemItem::Save) ? Style::Done : Style::Bordered;
    accessibilityLabel_ = title();
    // Trash has an empty system title, so without this its label would be empty too.
    if (item == SystemItem::Trash)
        accessibilityLabel_ = QStringLiteral("Delete");
}

BarButtonItem::BarButtonItem(const QString& title, Style style, const Action& action, QObject* parent)
    : BarItem(title, Image(), 0, parent), style_(style), action_(action), accessibilityLabel_(title)
{
}

BarButtonItem::BarButtonItem(const Image& image, Style style, const Action& action, QObject* parent)
    : BarItem(QString(), image, 0, parent), style_(style), action_(action)
{
}

BarButtonItem::BarButtonItem(View* customView, QObject* parent) : BarItem(QString(), Image(), 0, parent)
{
    setCustomView(customView);
}

void BarButtonItem::setStyle(Style style)
{
    style_ = style;
    Q_EMIT changed();
}

void BarButtonItem::setWidth(qreal width)
{
    // Negative widths become 0, which BarButtonView::preferredWidth() treats as no fixed width: -5
    // is stored as 0 and the content decides.
    width_ = std::max<qreal>(0, width);
    Q_EMIT changed();
}

void BarButtonItem::setCustomView(View* view)
{
    if (customView_.reset(view))
        Q_EMIT changed();
}

void BarButtonItem::setAccessibilityLabel(const QString& label)
{
    accessibilityLabel_ = label;
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    if (isEnabled())
        action_(this, nullptr);
}

QString BarButtonItem::systemTitle(SystemItem item)
{
    switch (item) {
    case SystemItem::Done:
        return QStringLiteral("Done");
    case SystemItem::Cancel:
        return QStringLiteral("Cancel");
    case SystemItem::Edit:
        return QStringLiteral("Edit");
    case SystemItem::Save:
        return QStringLiteral("Save");
    // Icons and spaces end here; BarButtonView takes the empty string as the sign to draw a glyph.
    default:
        return QString();
    }
}
