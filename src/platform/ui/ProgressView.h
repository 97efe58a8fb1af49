// ProgressView: a thin bar that shows how much of a task is done, from 0 to 1.
#pragma once

#include "View.h"

class ProgressView : public View {
    Q_OBJECT
public:
    enum class Style { Default, Bar };
    static constexpr qreal kHeight = 9;

    explicit ProgressView(Style style = Style::Default);

    float progress() const { return progress_; }
    // Clamped to 0 to 1.
    void setProgress(float progress);
    Style style() const { return style_; }

    QString accessibilityValue() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Style style_;
    float progress_ = 0;
};
