// BVTableView: the table of every list screen. On top of the platform's table
// it recognises a hold on a row (direct play), a swipe to the right (back)
// and one to the left (Now Playing), reports the start of every touch to its
// delegate, and keeps the shared loading indicator above every row it adds.
// Touches that a control inside a row takes never reach it.
#pragma once

#include "BVBaseDelegate.h"
#include "TableView.h"

#include <QPointer>
#include <QSet>

class BVTableView : public TableView {
    Q_OBJECT
public:
    // The application's shared loading indicator carries this tag.
    static constexpr int kSpinnerTag = -4710;
    // Swipe direction codes, as the delegate's willSwipe receives them.
    static constexpr int kSwipeLeft = 4;   // show Now Playing
    static constexpr int kSwipeRight = 8;  // go back
    static constexpr double kHoldDelay = 0.75;
    static constexpr qreal kHoldSlop = 3;
    static constexpr qreal kSwipeMinimumX = 10;
    static constexpr qreal kSwipeMaximumY = 5;
    static constexpr double kUnhighlightDelay = 0.3;

    explicit BVTableView(const Rect& frame = Rect(), Style style = Style::Plain);
    ~BVTableView() override;

    // Kept for the owner; nothing here reads it.
    IndexPath selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(const IndexPath& indexPath) { selectedIndex_ = indexPath; }

    // The loading indicator while it is in the table, else none.
    View* spinner() const { return spinner_.data(); }

    void addSubview(View* view) override;
    void willRemoveSubview(View* view) override;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

    // The hold timer's action: the row under the finger goes to the delegate.
    void directPlay(const TouchSet& touches);
    void doUnhighlight(const IndexPath& indexPath);
    // Reports a swipe to the delegate unless it vetoes it.
    void swipe(int direction, const Event& event);

private:
    static QString holdName(const TouchSet& touches);
    void cancelHold(const TouchSet& touches);
    // Forgets the ended touches; true when one of them had fired a hold.
    bool forgetTouches(const TouchSet& touches);
    template <typename T>
    T* delegateAs() const
    {
        return dynamic_cast<T*>(delegate());
    }

    // Touches that fired a hold and have not ended yet.
    TouchSet touchStore_;
    // Touches that already reported their swipe: one drag is one swipe.
    QSet<quint64> swiped_;
    QPointer<View> spinner_;
    IndexPath selectedIndex_;
    Point startTouchPosition_;
};
