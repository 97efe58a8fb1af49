// BarItem: what an item of a navigation bar, toolbar or tab bar carries: a
// title, an image, a tag and whether it is enabled; it tells the bar showing
// it when what it shows changes.
#pragma once

#include "Image.h"

#include <QObject>
#include <QString>

class BarItem : public QObject {
    Q_OBJECT
public:
    QString title() const { return title_; }
    void setTitle(const QString& title);
    Image image() const { return image_; }
    void setImage(const Image& image);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void changed();

protected:
    BarItem(const QString& title, const Image& image, int tag, QObject* parent);

private:
    QString title_;
    Image image_;
    int tag_ = 0;
    bool enabled_ = true;
};
