// NPUISlider: the volume slider. Its look follows the tri-state mute value
// of a player or sync group (normal, muted, mixed; dark or light), a level
// overlay with the value fades in while the finger is on it, and a second
// tap within 0.2 s goes to a separate double-tap receiver.
#pragma once

#include "Action.h"
#include "Label.h"
#include "Slider.h"

#include <QPointer>

#include <optional>


class NPUISlider : public Slider {
    Q_OBJECT
public:
    // Tri-state mute values.
    static constexpr int kMuteOff = 0;
    static constexpr int kMuteMixed = 1;
    static constexpr int kMuteOn = 2147483647;
    static constexpr double kOverlayFade = 0.15;
    static constexpr double kDoubleTapWindow = 0.2;

    explicit NPUISlider(const Rect& frame = Rect());

    // The slider's own handlers: overlay on touch down, off at the end, text on change.
    void addActions();
    // With the touch-down mask the action becomes the double-tap receiver; other masks are ignored.
    void zvAddTarget(const Action& action, quint32 events);

    // Applies the look unless it is the one applied last.
    virtual void visualize(int value, bool dark = false);
    int visualizedValue() const { return inverted_; }
    bool visualizedDark() const { return dark_; }

    // Shown while sliding; given by the owner, may be none.
    View* levelDisplay() const { return levelDisplay_.data(); }
    void setLevelDisplay(View* view) { levelDisplay_ = view; }
    Label* levelText() const { return levelText_.data(); }
    void setLevelText(Label* label) { levelText_ = label; }

    void startSlide();
    void stopSlide();
    virtual void updateValueText();

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

protected:
    // The look last applied: the variants apply their own skin and remember it here.
    bool isApplied(int value, bool dark) const { return value == inverted_ && dark == dark_; }
    void setApplied(int value, bool dark)
    {
        inverted_ = value;
        dark_ = dark;
    }

private:

    QPointer<View> levelDisplay_;
    QPointer<Label> levelText_;
    // When the last touch ended inside the slider (Scheduler clock).
    std::optional<double> lastTouch_;
    Action doubleclick_;
    int inverted_ = kMuteOn;
    bool dark_ = false;
};
