// TableIndexView: the section index strip at the right edge of a table: the
// titles spread over the height; touching or dragging over one jumps to its section.
#pragma once

#include "View.h"

#include <QStringList>

#include <functional>

class TableIndexView : public View {
    Q_OBJECT
public:
    TableIndexView();

    QStringList titles() const { return titles_; }
    void setTitles(const QStringList& titles);
    // Which title lies at a height in the strip (clamped to the first and last).
    int indexAtY(qreal y) const;
    Rect titleRect(int index) const;
    void setJumpHandler(std::function<void(int index)> handler) { jump_ = std::move(handler); }

    static constexpr qreal kWidth = 30;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void jumpTo(const Touch* touch);

    QStringList titles_;
    std::function<void(int)> jump_;
    bool touched_ = false;
    int last_ = -1;
};
