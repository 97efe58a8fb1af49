// NavigationItem: what a screen shows in the navigation bar while it is on
// top: title or title view, the back item its successors show, and the left
// and right items. Items and views without an owner are kept by it.
#pragma once

#include "BarButtonItem.h"
#include "KeptView.h"

#include <QObject>
#include <QPointer>
#include <QString>

class View;

class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(const QString& title = QString(), QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    View* titleView() const { return titleView_.get(); }
    void setTitleView(View* view);
    QString prompt() const { return prompt_; }
    void setPrompt(const QString& prompt);

    // Shown by the next screen's back button (its title names the back button).
    BarButtonItem* backBarButtonItem() const;
    void setBackBarButtonItem(BarButtonItem* item);
    BarButtonItem* leftBarButtonItem() const;
    void setLeftBarButtonItem(BarButtonItem* item, bool animated = false);
    BarButtonItem* rightBarButtonItem() const;
    void setRightBarButtonItem(BarButtonItem* item, bool animated = false);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

Q_SIGNALS:
    void changed();

private:
    void keep(BarButtonItem* item);

    QString title_;
    QString prompt_;
    KeptView titleView_;
    QPointer<BarButtonItem> back_;
    QPointer<BarButtonItem> left_;
    QPointer<BarButtonItem> right_;
    bool hidesBack_ = false;
};
