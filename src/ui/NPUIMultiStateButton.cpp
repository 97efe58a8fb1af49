/*
 * Keeps a list of states by mode and shows at most one of them on the button. setMode finds the
 * state, detaches the former one's action and then applies the new image, label and action. States
 * must be added before setMode can show them, since an unknown mode leaves the button as it is.
 */
#include "NPUIMultiStateButton.h"

NPUIMultiStateButton::NPUIMultiStateButton(const Rect& frame) : Button(frame, Type::Custom)
{
    setShowsTouchWhenHighlighted(true);
}

NPUIButtonState* NPUIMultiStateButton::findState(const Value& mode) const
{
    for (const auto& state : states_) {
        if (state->mode() == mode)
            return state.get();
    }
    return nullptr;
}

Value NPUIMultiStateButton::mode() const { return activeState_ ? activeState_->mode() : Value(); }

void NPUIMultiStateButton::addStateWithMode(const Value& mode, const Action& action, const Image& image)
{
    NPUIButtonState* state = findState(mode);
    const bool shown = state && state == activeState_;
    // The shown state's old action goes before the new one is attached, so a tap runs one.
    if (shown)
        removeTarget(state->action(), TouchUpInside);
    if (!state) {
        if (states_.empty())
            states_.reserve(2);
        // States live on the heap, so activeState_ and pointers from findState stay valid when the
        // vector grows past the two reserved places.
        states_.push_back(std::make_unique<NPUIButtonState>(mode));
        state = states_.back().get();
    }
    state->setAction(action);
    state->setImage(image);
    if (shown)
        processActiveState();
}

void NPUIMultiStateButton::setMode(const Value& mode)
{
    if (activeState_ && activeState_->mode() == mode)
        return;
    NPUIButtonState* state = findState(mode);
    if (!state)
        return;
    // Must come before activeState_ changes, because it reads the old state to know which action
    // to detach.
    clearActiveState();
    activeState_ = state;
    processActiveState();
}

void NPUIMultiStateButton::clearActiveState()
{
    if (!activeState_)
        return;
    // A target that is gone takes only its own registration with it, never everyone's.
    if (QObject* target = activeState_->target())
        removeTarget(target, AllEvents);
    else
        removeTarget(activeState_->action(), AllEvents);
    activeState_ = nullptr;
}

void NPUIMultiStateButton::processActiveState()
{
    if (!activeState_)
        return;
    setImage(activeState_->image(), Normal);
    // A state without a label leaves the button's previous label in place.
    if (!activeState_->accessibilityLabel().isEmpty())
        setAccessibilityLabel(activeState_->accessibilityLabel());
    addTarget(activeState_->action(), TouchUpInside);
}

void NPUIMultiStateButton::setAccessibilityLabel(const QString& label, const Value& mode)
{
    if (NPUIButtonState* state = findState(mode))
        state->setAccessibilityLabel(label);
}

void NPUIMultiStateButton::setAccessibilityMode(const Value& mode)
{
    // Does nothing for the shown mode, even if another mode's label was spoken in between.
    if (activeState_ && activeState_->mode() == mode)
        return;
    if (NPUIButtonState* state = findState(mode))
        setAccessibilityLabel(state->accessibilityLabel());
}
