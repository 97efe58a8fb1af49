// ReorderControl: the grip at the right of a movable row in editing mode;
// dragging it moves the row through its table.
#pragma once

#include "Control.h"

class TableViewCell;

class ReorderControl : public Control {
    Q_OBJECT
public:
    ReorderControl();
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    TableViewCell* cell() const;
};
