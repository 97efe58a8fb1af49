// EditingControl: the round control at the left of a row in editing mode:
// red with a bar to delete (turned while the confirmation shows), green with a plus to insert.
#pragma once

#include "Control.h"

class EditingControl : public Control {
    Q_OBJECT
public:
    explicit EditingControl(bool insert);
    bool isInsert() const { return insert_; }
    void setInsert(bool insert);
    void setTurned(bool turned);
    bool isTurned() const { return turned_; }
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    bool insert_;
    bool turned_ = false;
};
