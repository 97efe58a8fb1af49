/*
 * Drives a window with simulated mouse events, finds label texts that do not fit, and saves
 * widgets as pictures. For each event the finger turns a point of a view into a window pixel and
 * remembers it, so that a later release can reuse it. The fixture switches the process-wide
 * scheduler, animations and idiom before it builds the window. On the way down it destroys the
 * finger and window first, lets late deletions run, and only then gives back the system clock.
 */
#include "UiTestSupport.h"

#include "Label.h"
#include "Screen.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

namespace ui_test {

QString savePng(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(KALVEX_TEST_OUTPUT "/ui");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // A view may have layout pending, which the picture would miss; other widgets are grabbed as
    // they are.
    if (auto* v = qobject_cast<View*>(widget))
        v->layoutIfNeeded();
    widget->grab().save(path);
    return path;
}

namespace {
// Children come before the view itself, so findings are listed from the deepest labels up. The
// root is passed along unchanged for the right edge check.
void findTextsOutside(const View* root, const View* view, QStringList& out)
{
    for (const View* sub : view->subviews())
        findTextsOutside(root, sub, out);
    const auto* label = qobject_cast<const Label*>(view);
    if (!label || label->text().isEmpty())
        return;
    const QString name = label->text().simplified().left(40);
    const QStringList lines = label->displayedLines();
    // Measured at the size the label shrinks to, not at its nominal one.
    const Font drawn = label->font().fontWithSize(label->fittedFontSize());
    const qreal width = label->bounds().width();
    for (const QString& line : lines) {
        // Half a point of slack absorbs rounding: at a width of 100, a line of 100.4 passes and
        // one of 100.6 is reported.
        if (drawn.widthOfText(line) > width + 0.5)
            out << name + QStringLiteral(": a line is wider than its frame: ") + line;
    }
    // Lines may break after a hyphen: the shown text is compared without any blanks.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Lines "well-" and "known" join to "well-known" and match. The text is copied first because
    // remove works in place.
    if (lines.join(QString()).remove(blanks) != QString(label->text()).remove(blanks))
        out << name + QStringLiteral(": not all shown: ") + lines.join(QStringLiteral(" / "));
    const Rect inRoot = label->convertRectToView(label->bounds(), root);
    if (inRoot.right() > root->bounds().right() + 0.5)
        out << name + QStringLiteral(": past the right edge");
}
}

QStringList textsOutsideTheirFrames(const View* root)
{
    QStringList out;
    if (root)
        findTextsOutside(root, root, out);
    return out;
}

QPoint Finger::windowPixel(const View* view, const Point& point) const
{
    // Going through global pixels accounts for wherever the view stands in the window right now.
    const QPointF global = view->globalPixelsFromPoint(point);
    return window_->mapFromGlobal(global).toPoint();
}

void Finger::press(const View* view, const Point& point)
{
    last_ = windowPixel(view, point);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, last_);
}

void Finger::moveTo(const View* view, const Point& point)
{
    last_ = windowPixel(view, point);
    QTest::mouseMove(window_->windowHandle(), last_);
}

void Finger::release(const View* view, const Point& point)
{
    last_ = windowPixel(view, point);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, last_);
}

void Finger::release() { QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, last_); }

void Finger::tap(const View* view, const Point& point)
{
    press(view, point);
    release(view, point);
}

void Finger::tap(const View* view) { tap(view, view->bounds().center()); }

void Finger::drag(const View* view, const Point& from, const Point& to, int steps)
{
    press(view, from);
    // Starts at 1 because the press already stands at the first point; the last step lands exactly
    // on the end. With 0 steps there are no moves.
    for (int i = 1; i <= steps; ++i)
        moveTo(view, from + (to - from) * (qreal(i) / steps));
    release(view, to);
}

void UiTest::SetUp()
{
    // Comes before the window is made, so that whatever it schedules runs on manual time.
    clock_ = &Scheduler::useManualClock();
    Animation::setInstant(true);
    Screen::setIdiom(Screen::Idiom::Phone);
    window_ = std::make_unique<Window>();
    window_->makeKeyAndVisible();
    finger_ = std::make_unique<Finger>(window_.get());
    settle();
}

void UiTest::TearDown()
{
    // The finger holds a bare pointer to the window, so it goes first.
    finger_.reset();
    window_.reset();
    // What frees itself a moment after leaving (banners, pickers) does so
    // before the test's clock goes.
    advance(kAfterlife);
    settle();
    Animation::setInstant(false);
    Scheduler::useSystemClock();
}

void UiTest::settle()
{
    QCoreApplication::sendPostedEvents();
    // Outside a running event loop the plain call above leaves deferred deletions waiting, so they
    // are requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The window is already gone when TearDown settles.
    if (window_)
        window_->layoutIfNeeded();
}

}
