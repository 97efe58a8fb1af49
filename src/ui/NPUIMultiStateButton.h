// NPUIMultiStateButton: a button that shows one of several states (play or
// pause, power, repeat, shuffle, play mode), switched by mode as the model
// changes; only the shown state's action is attached to a tap.
#pragma once

#include "Button.h"
#include "NPUIButtonState.h"

#include <memory>
#include <vector>

class NPUIMultiStateButton : public Button {
    Q_OBJECT
public:
    explicit NPUIMultiStateButton(const Rect& frame = Rect());

    // Adds a state for the mode, or updates the one it has (action and image).
    // Adding never activates a state; re-adding the shown one applies it again.
    void addStateWithMode(const Value& mode, const Action& action, const Image& image);
    // Shows the state of the mode; nothing for the current mode or a mode without a state.
    void setMode(const Value& mode);
    // The shown state's mode; none before the first setMode.
    Value mode() const;
    using Button::setAccessibilityLabel;
    // The spoken label of the mode's state (nothing when it has none).
    void setAccessibilityLabel(const QString& label, const Value& mode);
    // Speaks another mode's label without changing the shown state.
    void setAccessibilityMode(const Value& mode);

    NPUIButtonState* findState(const Value& mode) const;
    NPUIButtonState* activeState() const { return activeState_; }
    // Detaches the shown state's target from the button.
    void clearActiveState();
    // Shows the active state: image, label, and its action on touch-up-inside.
    void processActiveState();

    int stateCount() const { return int(states_.size()); }

private:
    std::vector<std::unique_ptr<NPUIButtonState>> states_;
    NPUIButtonState* activeState_ = nullptr;
};
