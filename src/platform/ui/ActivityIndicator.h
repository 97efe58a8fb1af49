// ActivityIndicator: the spinning wheel that shows work in progress; hidden while stopped unless told otherwise.
#pragma once

#include "View.h"

class ActivityIndicator : public View {
    Q_OBJECT
public:
    enum class Style { WhiteLarge, White, Gray };

    explicit ActivityIndicator(Style style = Style::White);

    Style style() const { return style_; }
    void setStyle(Style style);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    int phase() const { return phase_; }

    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Style style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
};
