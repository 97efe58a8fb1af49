// KeptView: a view handed to an item or a field (a bar item's custom view, a
// title view, an input view). One that came without an owner is the holder's:
// it is deleted when replaced or when the holder goes.
#pragma once

#include <QPointer>

class View;

class KeptView {
public:
    KeptView() = default;
    ~KeptView();
    KeptView(const KeptView&) = delete;
    KeptView& operator=(const KeptView&) = delete;

    View* get() const { return view_.data(); }
    View* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Holds the view instead of the current one; false when it is the current one already.
    bool reset(View* view);

private:
    void release();

    QPointer<View> view_;
    bool owned_ = false;
};
