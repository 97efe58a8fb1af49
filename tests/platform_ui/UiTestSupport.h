// Test support for the widget layer: a window on the manual clock with
// instant animations, a finger that presses, drags and lifts through the
// window's own event path, and a grab of a screen saved as a PNG.
#pragma once

#include "Animation.h"
#include "Scheduler.h"
#include "View.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <ostream>

class QWidget;

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Shared by the test headers that a test may include together.
#ifndef KALVEX_TEST_PRINTS_QSTRINGLIST
#define KALVEX_TEST_PRINTS_QSTRINGLIST
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
#endif

namespace ui_test {

// Saves widget->grab() as <build>/test-output/ui/<name>.png; returns the path.
QString savePng(QWidget* widget, const QString& name);

// Every text under the view, shown or not, that does not lie inside its frame
// as drawn: a label (button titles too) whose lines are wider than it or that
// leaves words out, or whose frame runs past the view's right edge. Each
// finding names the text. Empty: every text fits.
QStringList textsOutsideTheirFrames(const View* root);

// One finger, driven as a user would: every event goes to the window and
// from there to the view under the pointer. Points are in the given view's
// bounds at the moment of each event (use the window for a drag that scrolls).
class Finger {
public:
    explicit Finger(Window* window) : window_(window) {}
    void press(const View* view, const Point& point);
    void moveTo(const View* view, const Point& point);
    void release(const View* view, const Point& point);
    void release();
    // Press and release at once (no time passes).
    void tap(const View* view, const Point& point);
    void tap(const View* view);
    // Press, move in steps to the end point, release.
    void drag(const View* view, const Point& from, const Point& to, int steps = 6);

private:
    QPoint windowPixel(const View* view, const Point& point) const;
    Window* window_;
    QPoint last_;
};

// A window of the phone idiom on the manual clock; animations complete at once unless a test says otherwise.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Lets layout passes and deferred deletions run (no time passes on the clock).
    void settle();
    void advance(double seconds) { clock_->advance(seconds); }

    static constexpr double kAfterlife = 1.0;

    ManualClock* clock_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Finger> finger_;
};

}
