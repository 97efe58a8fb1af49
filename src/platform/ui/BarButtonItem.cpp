#include "BarButtonItem.h"

#include "View.h"

BarButtonItem::BarButtonItem(SystemItem item, const Action& action, QObject* parent)
    : QObject(parent), system_(true), systemItem_(item), action_(action)
{
    title_ = systemTitle(item);
    style_ = (item == SystemItem::Done || item == SystemItem::Save) ? Style::Done : Style::Bordered;
    accessibilityLabel_ = title_;
    if (item == SystemItem::Trash)
        accessibilityLabel_ = QStringLiteral("Delete");
}

BarButtonItem::BarButtonItem(const QString& title, Style style, const Action& action, QObject* parent)
    : QObject(parent), title_(title), style_(style), action_(action), accessibilityLabel_(title)
{
}

BarButtonItem::BarButtonItem(const Image& image, Style style, const Action& action, QObject* parent)
    : QObject(parent), image_(image), style_(style), action_(action)
{
}

BarButtonItem::BarButtonItem(View* customView, QObject* parent) : QObject(parent) { setCustomView(customView); }

BarButtonItem::~BarButtonItem()
{
    if (ownsCustomView_ && customView_)
        delete customView_.data();
}

void BarButtonItem::setTitle(const QString& title)
{
    title_ = title;
    Q_EMIT changed();
}

void BarButtonItem::setImage(const Image& image)
{
    image_ = image;
    Q_EMIT changed();
}

void BarButtonItem::setStyle(Style style)
{
    style_ = style;
    Q_EMIT changed();
}

void BarButtonItem::setWidth(qreal width)
{
    width_ = std::max<qreal>(0, width);
    Q_EMIT changed();
}

void BarButtonItem::setCustomView(View* view)
{
    if (customView_ == view)
        return;
    if (ownsCustomView_ && customView_)
        delete customView_.data();
    customView_ = view;
    ownsCustomView_ = view && !view->parentWidget();
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    Q_EMIT changed();
}

void BarButtonItem::setAccessibilityLabel(const QString& label)
{
    accessibilityLabel_ = label;
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    if (enabled_)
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
    default:
        return QString();
    }
}
