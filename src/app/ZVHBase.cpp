/*
 * Runs a tutorial page as a chain of named steps that change named parts. Subclasses register
 * steps with addStep() and parts with addPicture() or addText(); run() looks a step up by name,
 * and the step names its successor through nextMain(), which sets a timer. nextAction_ holds the
 * successor and its name is also the timer's key, so the buttons can cancel it. Once a button is
 * used, manualSkip_ stops the main chain from advancing by itself.
 */
#include "ZVHBase.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "Log.h"
#include "Scheduler.h"

#include <QPainter>
#include <QPainterPath>

// --- Pictures ---------------------------------------------------------------------------------------

TutorialPicture::TutorialPicture(Kind kind, const Size& size, const QString& caption, const QColor& fill)
    : View(Rect(Point(0, 0), size)), kind_(kind), caption_(caption), fill_(fill)
{
    setBackgroundColor(Color::clear());
    // The picture is decoration and takes no touches.
    setUserInteractionEnabled(false);
}

void TutorialPicture::drawRect(QPainter& p, const Rect&)
{
    // One point of margin leaves room for the pen, which is drawn half outside the outline.
    const Rect b = bounds().adjusted(1, 1, -1, -1);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (kind_) {
    case Kind::Phone: {
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(30, 30, 30));
        p.drawRoundedRect(b, 18, 18);
        p.setBrush(fill_.isValid() ? fill_ : QColor(240, 244, 250));
        p.drawRect(b.adjusted(10, 36, -10, -36));
        break;
    }
    case Kind::Hand: {
        // A finger pointing up: the tip at the top middle.
        QPainterPath finger;
        // In a box of 50 by 100 the finger is 16 wide, from x 17 to 33, and reaches down to y 70;
        // the fist starts at y 45.
        const qreal w = b.width() * 0.32;
        finger.addRoundedRect(Rect(b.center().x() - w / 2, b.top(), w, b.height() * 0.7), w / 2, w / 2);
        finger.addRoundedRect(Rect(b.left() + b.width() * 0.1, b.top() + b.height() * 0.45, b.width() * 0.8, b.height() * 0.55), 8, 8);
        p.setPen(QPen(QColor(120, 80, 50), 1.5));
        p.setBrush(QColor(250, 214, 170));
        // The two shapes overlap; simplified() joins them so that no inner outlines are drawn.
        p.drawPath(finger.simplified());
        break;
    }
    case Kind::Ring:
        p.setPen(QPen(Color::rgb255(255, 200, 40), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(b.adjusted(2, 2, -2, -2));
        break;
    case Kind::Mark:
        p.setPen(QPen(Color::rgb255(30, 130, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Three points make a tick: left middle, low centre, upper right.
        p.drawPolyline(QPolygonF{Point(b.left() + b.width() * 0.2, b.center().y()), Point(b.center().x() - 1, b.bottom() - b.height() * 0.2),
                                 Point(b.right() - b.width() * 0.15, b.top() + b.height() * 0.2)});
        break;
    case Kind::Panel:
        p.setPen(QPen(QColor(90, 100, 115), 1));
        p.setBrush(fill_.isValid() ? fill_ : QColor(255, 255, 255));
        p.drawRoundedRect(b, 6, 6);
        if (!caption_.isEmpty()) {
            const QColor fill = fill_.isValid() ? fill_ : QColor(255, 255, 255);
            // A dark fill gets white text and a light one dark text, so the caption stays readable
            // on any fill.
            p.setPen(fill.lightnessF() < 0.5 ? QColor(255, 255, 255) : QColor(30, 30, 30));
            p.setFont(Font::boldSystemFontOfSize(12).qfont());
            p.drawText(b.adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, caption_);
        }
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

// --- The step machine -------------------------------------------------------------------------------

ZVHBase::ZVHBase(QObject* parent) : ViewController(parent)
{
    // The lambda puts off the call until the step runs, when the subclass is fully constructed and
    // its own version is used.
    addStep(kIntroStep, [this] { showIntroPage(); });
}

QString ZVHBase::helpKey() { return AppStateKey::allHelp; }

QColor ZVHBase::pageColor() { return Color::rgb255(199, 217, 240); }

void ZVHBase::loadView()
{
    auto* page = new View(Rect(0, 0, 320, 480));
    page->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    setView(page);
    accView_ = new View(Rect(0, 0, 320, 440));
    accView_->setIsAccessibilityElement(true);
    accView_->setUserInteractionEnabled(false);
    page->addSubview(accView_);
    // The subclass adds its parts before the buttons, so the buttons come later among the subviews
    // and lie on top.
    buildParts();
    const struct {
        QString name;
        qreal x;
        QString title;
        // The exit button has no title here; viewDidLoad() sets it and lastStep() changes it.
        void (ZVHBase::*action)();
    } buttons[] = {{kBack, 10, tr("Back"), &ZVHBase::goBack},
                   {kExit, 115, QString(), &ZVHBase::dismissMe},
                   {kNext, 220, tr("Next"), &ZVHBase::showNextPage}};
    for (const auto& b : buttons) {
        auto* button = new Button(Rect(b.x, 444, 90, 30), Button::Type::RoundedRect);
        button->setTitle(b.title, Control::Normal);
        button->setAutoresizingMask(View::FlexibleTopMargin);
        button->addTarget(Action(this, b.action), Control::TouchUpInside);
        page->addSubview(button);
        // The buttons are parts like the pictures, so steps can change them by name, and their
        // names must not be used for other parts.
        parts_.insert(b.name, button);
    }
}

void ZVHBase::viewDidLoad()
{
    ViewController::viewDidLoad();
    Scheduler::instance().after(this, kIntroStep, kFirstStepDelay, [this] { run(kIntroStep); });
    // Set although the timer already runs: pressing Next before the delay is over then cancels
    // that timer and starts the intro at once.
    nextAction_ = kIntroStep;
    manualSkip_ = false;
    exitButton()->setTitle(tr("Skip Help"), Control::Normal);
    // Stored on loading, not at the last step, so a tutorial left early is recorded as well.
    AppDelegate::shared().addAppState(QStringLiteral("1.0"), key());
}

void ZVHBase::addPicture(const QString& name, TutorialPicture::Kind kind, const Point& center, const Size& size,
                         const QString& caption, const QColor& fill)
{
    auto* picture = new TutorialPicture(kind, size, caption, fill);
    picture->setCenter(center);
    view()->addSubview(picture);
    parts_.insert(name, picture);
}

void ZVHBase::addText(const QString& name, const QString& text, const Rect& frame)
{
    auto* label = new Label(frame);
    label->setNumberOfLines(0);
    label->setLineBreakMode(Label::LineBreakMode::WordWrap);
    label->setFont(Font::boldSystemFontOfSize(15));
    label->setTextColor(Color::rgb255(23, 59, 102));
    label->setBackgroundColor(Color::clear());
    label->setText(text);
    view()->addSubview(label);
    parts_.insert(name, label);
}

void ZVHBase::setAccessibleTexts(const QStringList& names)
{
    QStringList texts;
    for (const QString& name : names) {
        // Names that are unknown or belong to a picture are left out without a message. Two texts
        // A and B are joined as "A - ", a line break and " - B".
        if (auto* label = qobject_cast<Label*>(part(name)))
            texts << label->text();
    }
    accView_->setAccessibilityLabel(texts.join(QStringLiteral(" - \n - ")));
}

void ZVHBase::addStep(const QString& name, std::function<void()> step) { steps_.insert(name, std::move(step)); }

// Null for an unknown name; apply() and setAccessibleTexts() rely on that.
View* ZVHBase::part(const QString& name) const { return parts_.value(name).data(); }
Button* ZVHBase::exitButton() const { return qobject_cast<Button*>(part(kExit)); }
Button* ZVHBase::backButton() const { return qobject_cast<Button*>(part(kBack)); }
Button* ZVHBase::nextButton() const { return qobject_cast<Button*>(part(kNext)); }

void ZVHBase::run(const QString& step)
{
    const auto it = steps_.constFind(step);
    // An unknown step ends the chain here: it is logged, and no further timer is set.
    if (it == steps_.constEnd()) {
        Log::once(QStringLiteral("Tutorial step %1: not there").arg(step));
        return;
    }
    stepsRun_ << step;
    // The function is copied first, because a step that calls addStep() would change the map and
    // could invalidate the iterator.
    const std::function<void()> fn = *it;
    fn();
}

void ZVHBase::showNextPage()
{
    // Without this the waiting timer would run the same step a second time.
    Scheduler::instance().cancel(this, nextAction_);
    // Must be set before the step runs, since the step itself calls armNext(), which then sets no
    // timer.
    manualSkip_ = true;
    run(nextAction_);
}

void ZVHBase::goBack()
{
    // Stops only the timer of the next main step; those set by sub() are stopped through
    // cancelSteps().
    Scheduler::instance().cancel(this, nextAction_);
    manualSkip_ = true;
    // The intro runs again in manual mode, so going on from there takes the Next button.
    run(kIntroStep);
}

void ZVHBase::dismissMe()
{
    // Does nothing when no controller presented this one.
    if (ViewController* presenter = presentingViewController())
        presenter->dismissModalViewControllerAnimated(true);
}

void ZVHBase::armNext(double seconds)
{
    if (manualSkip_)
        return;
    // The timer works on a copy of the name, as nextAction_ may have changed by the time it fires.
    const QString step = nextAction_;
    Scheduler::instance().after(this, step, seconds, [this, step] { run(step); });
}

void ZVHBase::nextMain(const QString& step, double seconds)
{
    // The successor is set first: armNext() reads it, and in manual mode, where no timer follows,
    // the Next button needs it.
    setNext(step);
    armNext(seconds);
}

void ZVHBase::sub(const QString& step, double seconds)
{
    // Leaves nextAction_ alone and ignores manualSkip_, so the smaller moves within a page still
    // play after the user has pressed Next.
    Scheduler::instance().after(this, step, seconds, [this, step] { run(step); });
}

void ZVHBase::cancelSteps(std::initializer_list<QString> steps)
{
    for (const QString& step : steps)
        Scheduler::instance().cancel(this, step);
}

void ZVHBase::lastStep()
{
    atOnce({hide(kNext)});
    // Needs the page loaded, since the button is used without a check for null.
    exitButton()->setTitle(tr("Exit"), Control::Normal);
}

void ZVHBase::apply(const Change& change)
{
    View* v = part(change.part);
    if (!v) {
        Log::once(QStringLiteral("Tutorial part %1: not there").arg(change.part));
        return;
    }
    // Alpha and centre are optional; one that is not given keeps its present value, so a change
    // can fade a part without moving it.
    if (change.alpha)
        v->setAlpha(*change.alpha);
    if (change.center)
        v->setCenter(*change.center);
}

void ZVHBase::atOnce(std::initializer_list<Change> changes)
{
    for (const Change& c : changes)
        apply(c);
}

void ZVHBase::animate(double duration, double delay, std::initializer_list<Change> changes)
{
    Animation::Options options;
    options.duration = duration;
    options.delay = delay;
    // The list is local and the block refers to it, so the block must be run before animate()
    // returns; it must not be kept for later.
    const std::vector<Change> list(changes);
    Animation::animate(options, [this, &list] {
        for (const Change& c : list)
            apply(c);
    });
}
