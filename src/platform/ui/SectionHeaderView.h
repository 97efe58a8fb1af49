// SectionHeaderView: the view a table makes for a section's header or footer title.
#pragma once

#include "View.h"

class Label;

class SectionHeaderView : public View {
    Q_OBJECT
public:
    enum class Kind { PlainHeader, GroupedHeader, PlainFooter, GroupedFooter };
    explicit SectionHeaderView(Kind kind);

    Kind kind() const { return kind_; }
    QString title() const;
    void setTitle(const QString& title);
    Label* label() const { return label_; }
    // The height a grouped footer's text needs at a width.
    static qreal footerHeightForTitle(const QString& title, qreal width);
    // How much taller than one line a grouped header's text is at a width (it wraps).
    static qreal headerExtraHeightForTitle(const QString& title, qreal width);

    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Kind kind_;
    Label* label_;
};
