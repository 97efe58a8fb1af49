// TextScreen: a plain screen whose view is a scrolling text (the "Text"
// interface file): the help of a setting, the licence texts.
#pragma once

#include "ViewController.h"

#include <QColor>
#include <QPointer>

class TextView;

class TextScreen : public ViewController {
    Q_OBJECT
public:
    TextScreen(const QString& title, const QString& text, const QColor& background, QObject* parent = nullptr);

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    TextView* textView();
    QString text() const { return text_; }

private:
    QString text_;
    QColor background_;
    QPointer<TextView> textView_;
};
