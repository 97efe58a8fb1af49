// NPUIButtonState: one state of a multi-state button: a mode value with its
// image, spoken label and the action a tap sends while it is shown.
#pragma once

#include "Action.h"
#include "Image.h"
#include "Value.h"

#include <QString>

class NPUIButtonState {
public:
    explicit NPUIButtonState(const Value& mode = Value()) : mode_(mode) {}

    // Compared by equality.
    Value mode() const { return mode_; }
    void setMode(const Value& mode) { mode_ = mode; }
    Image image() const { return image_; }
    void setImage(const Image& image) { image_ = image; }
    // The target is not kept alive by the state.
    QObject* target() const { return action_.target(); }
    Action action() const { return action_; }
    void setAction(const Action& action) { action_ = action; }
    QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& label) { accessibilityLabel_ = label; }

private:
    Value mode_;
    Image image_;
    Action action_;
    QString accessibilityLabel_;
};
