// Controls: control events and actions, buttons, sliders, switches, text
// fields, labels, image views and their accessibility.
#include "UiTestSupport.h"

#include "Button.h"
#include "ImageView.h"
#include "Keyboard.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ScrollView.h"
#include "Slider.h"
#include "Switch.h"
#include "TextField.h"
#include "TextView.h"
#include "ActivityIndicator.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QTest>

using namespace ui_test;

namespace {
// Exercises the controls as a user would, with simulated touches and key presses in a window, and
// checks their state, events, text layout, drawing and accessibility. Control events are gathered
// by record(), which hooks a logging action to each event of interest, while the watcher classes
// log delegate questions and answer them from flags that a test flips between steps. Tests mostly
// compare a whole log, so a missing, extra or misplaced call fails. Purely visual matters, such as
// truncation and image stretching, are checked on objects outside any window.
class ControlsTest : public UiTest {};

// Offers one method without arguments and one that takes the sender, so both forms of Action can
// be registered on the same target and told apart through lastSender.
class Counter : public QObject {
public:
    int taps = 0;
    QObject* lastSender = nullptr;
    void tapped() { ++taps; }
    void tappedBy(Button* b)
    {
        ++taps;
        lastSender = b;
    }
};

// Turns a mask of event bits into words, in the order of the table and not of arrival. Several
// bits give several words, and bits outside the table are dropped.
QStringList eventNames(quint32 events)
{
    QStringList out;
    const std::pair<quint32, const char*> names[] = {
        {Control::TouchDown, "down"},        {Control::TouchDragInside, "drag inside"}, {Control::TouchDragOutside, "drag outside"},
        {Control::TouchDragExit, "exit"},    {Control::TouchUpInside, "up inside"},     {Control::TouchUpOutside, "up outside"},
        {Control::TouchCancel, "cancel"},    {Control::ValueChanged, "value"},
    };
    for (const auto& [bit, name] : names) {
        if (events & bit)
            out << QString::fromLatin1(name);
    }
    return out;
}

// Records each control event of interest as it arrives.
void record(Control* c, QObject* context, QStringList* log)
{
    // Each bit gets its own action, because the callback ignores its arguments and knows the event
    // only from the bit it captured. The number in the name keeps the actions distinct, as the
    // same target and action added twice count as one. The log is held by pointer and must outlive
    // the events.
    for (quint32 bit : {quint32(Control::TouchDown), quint32(Control::TouchUpInside), quint32(Control::TouchUpOutside),
                        quint32(Control::TouchCancel), quint32(Control::ValueChanged)}) {
        c->addTarget(Action(context, QStringLiteral("record%1").arg(bit), [log, bit](QObject*, const Event*) { *log << eventNames(bit); }), bit);
    }
}
}

TEST_F(ControlsTest, AButtonSendsTouchDownUpInsideUpOutsideAndCancel)
{
    auto* button = new Button(Rect(50, 100, 100, 44));
    window_->addSubview(button);
    QStringList log;
    record(button, window_.get(), &log);
    finger_->tap(button);
    EXPECT_EQ(log, (QStringList{"down", "up inside"}));
    log.clear();
    // Points are in the button's own coordinates: (50, 22) is its centre, and (50, 200) lies far
    // below its height of 44. Leaving drops the highlight but does not end the touch, so the
    // release still arrives, as "up outside".
    finger_->press(button, Point(50, 22));
    EXPECT_TRUE(button->isHighlighted());
    finger_->moveTo(button, Point(50, 200));
    EXPECT_FALSE(button->isHighlighted());
    finger_->release(button, Point(50, 200));
    EXPECT_EQ(log, (QStringList{"down", "up outside"}));

    // A scroll view that may take touches from controls cancels the button's.
    class Grabby : public ScrollView {
    public:
        using ScrollView::ScrollView;
        bool touchesShouldCancelInContentView(View*) override { return true; }
    };
    // The content is 1000 high in a view of 200, so there is room to scroll when the finger moves
    // up.
    auto* scroll = new Grabby(Rect(0, 200, 320, 200));
    scroll->setContentSize(Size(320, 1000));
    window_->addSubview(scroll);
    auto* inner = new Button(Rect(0, 0, 320, 100));
    scroll->addSubview(inner);
    log.clear();
    record(inner, window_.get(), &log);
    // The drag starts in window coordinates at y 260, which is 60 down inside the inner button, so
    // the button gets the touch first and loses it once scrolling begins.
    finger_->drag(window_.get(), Point(100, 260), Point(100, 200), 4);
    // The cancel takes the place of an up event; the button must not act on a touch that became a
    // scroll.
    EXPECT_EQ(log, (QStringList{"down", "cancel"}));
}

TEST_F(ControlsTest, TheSameTargetAndActionAddedTwiceRunOnceAndRemovingTheTargetStopsIt)
{
    auto* button = new Button(Rect(0, 100, 100, 44));
    window_->addSubview(button);
    Counter counter;
    button->addTarget(Action(&counter, &Counter::tapped), Control::TouchUpInside);
    button->addTarget(Action(&counter, &Counter::tapped), Control::TouchUpInside);
    button->addTarget(Action(&counter, &Counter::tappedBy), Control::TouchUpInside);
    // The repeated pair is stored once and tappedBy is a second action on the same target, so one
    // tap adds 2 to the count.
    EXPECT_EQ(button->actionCount(Control::TouchUpInside), 2);
    finger_->tap(button);
    EXPECT_EQ(counter.taps, 2);
    EXPECT_EQ(counter.lastSender, button);
    // Removes just the matching target and method. tappedBy stays, so the next tap takes the count
    // from 2 to 3.
    button->removeTarget(Action(&counter, &Counter::tapped), Control::AllEvents);
    finger_->tap(button);
    EXPECT_EQ(counter.taps, 3);
    // Without a method, everything registered for this target goes, and the count stays at 3.
    button->removeTarget(&counter);
    finger_->tap(button);
    EXPECT_EQ(counter.taps, 3);
    // A target that is gone is skipped.
    {
        // The inner scope destroys the target while its action is still registered on the button,
        // and the tap after it must not call into it.
        Counter gone;
        button->addTarget(Action(&gone, &Counter::tapped), Control::TouchUpInside);
    }
    finger_->tap(button);
    EXPECT_EQ(button->actionCount(Control::TouchUpInside), 0);
}

TEST_F(ControlsTest, AButtonShowsTheTitleAndImageOfItsStateOrElseTheNormalOnes)
{
    Button button(Rect(0, 0, 120, 40));
    button.setTitle(QStringLiteral("Play"), Control::Normal);
    button.setImage(Image::named(QStringLiteral("HandleGr.png")), Control::Normal);
    button.setImage(Image::named(QStringLiteral("HandleMuteGr.png")), Control::Selected);
    EXPECT_EQ(button.titleForState(Control::Highlighted), QStringLiteral("Play"));
    button.setSelected(true);
    // Selected has its own image but no title, so the image changes while the title falls back to
    // the normal one.
    EXPECT_EQ(button.currentImage().name(), QStringLiteral("HandleMuteGr.png"));
    EXPECT_EQ(button.currentTitle(), QStringLiteral("Play"));
    EXPECT_EQ(button.accessibilityLabel(), QStringLiteral("Play"));
    // Until now the label came from the title; a label set explicitly replaces it.
    button.setAccessibilityLabel(QStringLiteral("Play music"));
    button.setAccessibilityHint(QStringLiteral("Starts the player"));
    // Reads the button through Qt's accessibility interface, as assistive tools do, to see that
    // the label, hint and role reach them.
    QAccessibleInterface* ax = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(ax->text(QAccessible::Name), QStringLiteral("Play music"));
    EXPECT_EQ(ax->text(QAccessible::Description), QStringLiteral("Starts the player"));
    EXPECT_EQ(ax->role(), QAccessible::Button);
}

TEST_F(ControlsTest, AStateWithoutItsOwnValueTakesHighlightedThenSelectedThenDisabledThenNormal)
{
    Button button(Rect(0, 0, 120, 40));
    // Titles are added from the weakest state to the strongest, so each new one has to win over
    // those already set for the same combined state.
    button.setTitle(QStringLiteral("Normal"), Control::Normal);
    button.setTitle(QStringLiteral("Disabled"), Control::Disabled);
    EXPECT_EQ(button.titleForState(Control::Selected | Control::Disabled), QStringLiteral("Disabled"));
    button.setTitle(QStringLiteral("Selected"), Control::Selected);
    EXPECT_EQ(button.titleForState(Control::Selected | Control::Disabled), QStringLiteral("Selected"));
    button.setTitle(QStringLiteral("Highlighted"), Control::Highlighted);
    EXPECT_EQ(button.titleForState(Control::Highlighted | Control::Selected), QStringLiteral("Highlighted"));
    // A title set for the exact combination beats the titles of its single states.
    button.setTitle(QStringLiteral("Both"), Control::Highlighted | Control::Selected);
    EXPECT_EQ(button.titleForState(Control::Highlighted | Control::Selected), QStringLiteral("Both"));
    EXPECT_EQ(button.titleForState(Control::Normal), QStringLiteral("Normal"));

    // A slider's images fall back the same way.
    Slider slider;
    slider.setThumbImage(Image::named(QStringLiteral("HandleGr.png")), Control::Normal);
    slider.setThumbImage(Image::named(QStringLiteral("HandleMuteGr.png")), Control::Highlighted);
    // Neither combination has an image of its own: the first finds the highlighted image, while
    // plain Disabled finds nothing nearer than the normal one.
    EXPECT_EQ(slider.thumbImageForState(Control::Highlighted | Control::Disabled).name(), QStringLiteral("HandleMuteGr.png"));
    EXPECT_EQ(slider.thumbImageForState(Control::Disabled).name(), QStringLiteral("HandleGr.png"));
    // With no value for the normal state either, the result is a null image.
    EXPECT_TRUE(slider.minimumTrackImageForState(Control::Normal).isNull());
}

TEST_F(ControlsTest, ASliderFollowsItsThumbAndSendsValueChangesContinuouslyOrAtTheEnd)
{
    auto* slider = new Slider(Rect(10, 100, 223, 23));
    slider->setMaximumValue(100);
    window_->addSubview(slider);
    QStringList log;
    record(slider, window_.get(), &log);
    // The slider's own geometry gives the place of the thumb at value 0, so the finger is sure to
    // land on it.
    const Rect thumb = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 0);
    finger_->drag(slider, thumb.center(), thumb.center() + Point(100, 0), 4);
    // With a thumb 23 wide, a slider 223 wide leaves 200 points of travel, so 100 points is half
    // of the 0 to 100 range.
    EXPECT_NEAR(slider->value(), 50, 1);
    // The drag is made in 4 steps, and each one reports a value while the slider is continuous.
    EXPECT_EQ(log.count(QStringLiteral("value")), 4);
    EXPECT_EQ(slider->accessibilityValue(), QStringLiteral("%1%").arg(qRound(slider->value())));

    log.clear();
    slider->setContinuous(false);
    // The thumb has moved, so the point to grab is worked out again from the present value.
    const Rect at = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), slider->value());
    finger_->drag(slider, at.center(), at.center() + Point(50, 0), 5);
    // Five steps now bring a single value event, and it comes before the final "up inside".
    EXPECT_EQ(log.count(QStringLiteral("value")), 1);
    EXPECT_EQ(log.last(), QStringLiteral("up inside"));

    // The track alone does not move the thumb; values stay within the bounds.
    const float before = slider->value();
    // The value is near 75 by now, so a point 5 from the left end is on the bare track, well away
    // from the thumb.
    finger_->tap(slider, Point(5, 11));
    EXPECT_EQ(slider->value(), before);
    // Beyond the maximum of 100, so it is held at 100.
    slider->setValue(500);
    EXPECT_EQ(slider->value(), 100);
    slider->setThumbImage(Image::named(QStringLiteral("HandleGr.png")), Control::Normal);
    EXPECT_EQ(slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 0).size(), Size(23, 23));
}

TEST_F(ControlsTest, ASwitchFlipsOnATapAndSaysSo)
{
    auto* sw = new Switch(Rect(100, 100, 10, 10));
    // The size asked for, 10 by 10, is not kept: the switch has a fixed size of its own.
    EXPECT_EQ(sw->frame().size(), Size(94, 27));
    window_->addSubview(sw);
    QStringList log;
    record(sw, window_.get(), &log);
    finger_->tap(sw);
    EXPECT_TRUE(sw->isOn());
    // The value event falls between the touch events, so a handler for it runs before the one for
    // "up inside".
    EXPECT_EQ(log, (QStringList{"down", "value", "up inside"}));
    log.clear();
    // A change made from code alters the state but sends no event, so a handler that sets the
    // switch does not set itself off.
    sw->setOn(false, true);
    EXPECT_FALSE(sw->isOn());
    EXPECT_TRUE(log.isEmpty());
}

namespace {
// Logs the questions and notices a text field sends its delegate. The flags let a test refuse the
// beginning, the end or any non-digit, and change its mind between steps.
class FieldWatcher : public QObject, public TextFieldDelegate {
public:
    QStringList log;
    bool allowBegin = true;
    bool allowEnd = true;
    bool digitsOnly = false;
    bool textFieldShouldBeginEditing(TextField*) override
    {
        log << QStringLiteral("should begin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField*) override { log << QStringLiteral("did begin"); }
    bool textFieldShouldEndEditing(TextField*) override
    {
        log << QStringLiteral("should end");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField*) override { log << QStringLiteral("did end"); }
    bool textField(TextField*, const TextRange& range, const QString& replacement) override
    {
        log << QStringLiteral("change %1,%2 '%3'").arg(range.location).arg(range.length).arg(replacement);
        if (!digitsOnly)
            return true;
        // One non-digit refuses the whole replacement. An empty replacement has nothing to refuse
        // and passes.
        for (QChar c : replacement) {
            if (!c.isDigit())
                return false;
        }
        return true;
    }
    bool textFieldShouldReturn(TextField*) override
    {
        log << QStringLiteral("should return");
        return false;
    }
    bool textFieldShouldClear(TextField*) override
    {
        log << QStringLiteral("should clear");
        return true;
    }
};
}

TEST_F(ControlsTest, ATextFieldAsksItsDelegateAtEveryStepOfAnEdit)
{
    auto* field = new TextField(Rect(20, 100, 200, 31));
    field->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field->setPlaceholder(QStringLiteral("Port"));
    field->setClearButtonMode(TextField::ViewMode::WhileEditing);
    window_->addSubview(field);
    FieldWatcher watcher;
    field->setDelegate(&watcher);
    QStringList notes;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, Keyboard::kWillShow, nullptr, [&](const Notification& n) {
        // A notification with a sender would get a suffix, so the later comparison with the bare
        // name also shows that the object is null.
        notes << n.name + (n.object ? QStringLiteral(" from a field") : QString());
    });
    NotificationCenter::defaultCenter().addObserver(&observer, Keyboard::kWillHide, nullptr, [&](const Notification& n) { notes << n.name; });

    watcher.allowBegin = false;
    finger_->tap(field);
    EXPECT_FALSE(field->isEditing());
    watcher.allowBegin = true;
    finger_->tap(field);
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(field->isFirstResponder());
    // The refused tap leaves only its question; "did begin" follows the question that was allowed.
    EXPECT_EQ(watcher.log, (QStringList{"should begin", "should begin", "did begin"}));
    // Two taps but one notice: a refused edit must not announce the keyboard.
    EXPECT_EQ(notes, (QStringList{Keyboard::kWillShow}));

    watcher.log.clear();
    watcher.digitsOnly = true;
    // The field asks about each key: 9 and 0 are accepted and a is refused, which leaves "90".
    QTest::keyClicks(field->editor(), QStringLiteral("9a0"));
    EXPECT_EQ(field->text(), QStringLiteral("90"));
    // Location 1 and length 0 mean an insertion after the 9 that replaces nothing.
    EXPECT_TRUE(watcher.log.contains(QStringLiteral("change 1,0 'a'")));
    EXPECT_TRUE(field->isClearButtonShown());
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_TRUE(watcher.log.contains(QStringLiteral("should return")));

    watcher.log.clear();
    watcher.allowEnd = false;
    // A refusal from the delegate keeps the field editing and makes the call return false, so
    // callers have to look at the result.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    watcher.allowEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    // Both attempts ask, but only the allowed one is followed by "did end".
    EXPECT_EQ(watcher.log, (QStringList{"should end", "should end", "did end"}));
    // The button is shown while editing, so it goes when editing ends, although the field still
    // holds text.
    EXPECT_FALSE(field->isClearButtonShown());
    EXPECT_EQ(notes.last(), Keyboard::kWillHide);
    // The callbacks hold references to local variables, so they are taken off before those go out
    // of scope.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

namespace {
// The text view's counterpart of the field watcher. It has flags for beginning and ending, while a
// change is merely logged with the text as it stands afterwards.
struct TextViewWatcher : TextViewDelegate {
    QStringList log;
    bool allowBegin = true;
    bool allowEnd = true;
    bool textViewShouldBeginEditing(TextView*) override
    {
        log << QStringLiteral("should begin");
        return allowBegin;
    }
    bool textViewShouldEndEditing(TextView*) override
    {
        log << QStringLiteral("should end");
        return allowEnd;
    }
    void textViewDidEndEditing(TextView*) override { log << QStringLiteral("did end"); }
    void textViewDidChange(TextView* view) override { log << QStringLiteral("changed to '%1'").arg(view->text()); }
};
}

TEST_F(ControlsTest, AnEditableTextViewAsksItsDelegateToBeginAndEndAndTellsOfChanges)
{
    auto* text = new TextView(Rect(20, 100, 280, 80));
    text->setText(QStringLiteral("a"));
    window_->addSubview(text);
    TextViewWatcher watcher;
    text->setDelegate(&watcher);
    finger_->tap(text);
    EXPECT_FALSE(text->isEditing());  // read-only
    // A read-only view does not even ask its delegate, so the log below starts with the taps made
    // after it becomes editable.
    EXPECT_TRUE(watcher.log.isEmpty());

    text->setEditable(true);
    // Switching between read-only and editable must carry the text over; the same is checked in
    // the other direction at the end, with the typed letter included.
    EXPECT_EQ(text->text(), QStringLiteral("a"));
    QStringList notes;
    QObject observer;
    for (const QString& name : {Keyboard::kWillShow, Keyboard::kWillHide})
        NotificationCenter::defaultCenter().addObserver(&observer, name, nullptr, [&](const Notification& n) { notes << n.name; });
    watcher.allowBegin = false;
    finger_->tap(text);
    EXPECT_FALSE(text->isEditing());
    watcher.allowBegin = true;
    finger_->tap(text);
    ASSERT_TRUE(text->isEditing());
    EXPECT_TRUE(text->isFirstResponder());
    EXPECT_EQ(notes, (QStringList{Keyboard::kWillShow}));

    // The tap may have put the cursor anywhere, so it is moved to the end to make the result "ab"
    // and not "ba".
    text->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(text->editor(), QStringLiteral("b"));
    watcher.allowEnd = false;
    EXPECT_FALSE(text->resignFirstResponder());
    watcher.allowEnd = true;
    EXPECT_TRUE(text->resignFirstResponder());
    // One typed letter gives one change, and the refused end shows up as a question without a "did
    // end".
    EXPECT_EQ(watcher.log, (QStringList{"should begin", "should begin", "changed to 'ab'", "should end", "should end", "did end"}));
    EXPECT_EQ(notes.last(), Keyboard::kWillHide);
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    text->setEditable(false);
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(ControlsTest, SecureEntryHidesTheTextAndAFieldWithAnInputViewSlidesItIn)
{
    auto* field = new TextField(Rect(20, 100, 200, 31));
    field->setSecureTextEntry(true);
    field->setText(QStringLiteral("secret"));
    window_->addSubview(field);
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
    // One bullet for each of the six letters: the length can be read out but the text cannot.
    EXPECT_EQ(field->accessibilityValue(), QString(6, QChar(0x2022)));

    auto* picker = new View(Rect(0, 0, 320, 216));
    // The field now brings up this view when it becomes first responder, in place of the usual
    // keyboard.
    field->setInputView(picker);
    Rect keyboard;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, Keyboard::kWillShow, nullptr, [&](const Notification& n) {
        keyboard = Keyboard::rectFromValue(n.userInfo.value(Keyboard::kBoundsKey));
    });
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(window_->inputView(), picker);
    // The window is 480 high, so a view of 216 has its top at 264 and ends at the lower edge.
    EXPECT_EQ(picker->frame(), Rect(0, 480 - 216, 320, 216));
    // The notification carries bounds, not a frame: the size matches the picker, but the origin is
    // zero.
    EXPECT_EQ(keyboard, Rect(0, 0, 320, 216));
    field->resignFirstResponder();
    EXPECT_EQ(window_->inputView(), nullptr);
    // Ending the edit also takes the picker out of the view tree, not merely out of the window's
    // inputView().
    EXPECT_EQ(picker->superview(), nullptr);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

// One truncation mode with the ends of the text that must survive it: cutting the head keeps the
// end, cutting the tail keeps the beginning, and cutting the middle keeps both.
struct TruncationCase {
    const char* name;
    Label::LineBreakMode mode;
    bool startsWithOriginal;
    bool endsWithOriginal;
};

// GoogleTest finds this by its name and uses it to print the case as a word instead of as raw
// bytes.
void PrintTo(const TruncationCase& c, std::ostream* os) { *os << c.name; }

class LabelTruncation : public ControlsTest, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(LabelTruncation, ALongLineIsCutWhereTheModeSays)
{
    const QString text = QStringLiteral("Beginning of a rather long title that cannot fit at all, the end");
    Label label(Rect(0, 0, 150, 21));
    label.setText(text);
    label.setLineBreakMode(GetParam().mode);
    const QStringList lines = label.displayedLines();
    // The text is far wider than the label but must stay on one line; the checks below index
    // lines[0] and need it to exist.
    ASSERT_EQ(lines.size(), 1);
    // The measured width includes the ellipsis, so the cut has to leave room for it.
    EXPECT_LE(label.font().widthOfText(lines[0]), 150);
    EXPECT_EQ(lines[0].startsWith(QStringLiteral("Begin")), GetParam().startsWithOriginal);
    EXPECT_EQ(lines[0].endsWith(QStringLiteral("end")), GetParam().endsWithOriginal);
    EXPECT_TRUE(lines[0].contains(QChar(0x2026)));
}

INSTANTIATE_TEST_SUITE_P(Modes, LabelTruncation,
                         ::testing::Values(TruncationCase{"Head", Label::LineBreakMode::HeadTruncation, false, true},
                                           TruncationCase{"Middle", Label::LineBreakMode::MiddleTruncation, true, true},
                                           TruncationCase{"Tail", Label::LineBreakMode::TailTruncation, true, false}),
                         [](const ::testing::TestParamInfo<TruncationCase>& info) { return std::string(info.param.name); });

TEST_F(ControlsTest, ALabelShrinksToFitButNotBelowItsMinimumAndWrapsToItsLineCount)
{
    Label label(Rect(0, 0, 120, 21));
    label.setFont(Font::boldSystemFontOfSize(19));
    label.setText(QStringLiteral("Shuffle Albums"));
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumFontSize(8);
    // The minimum of 8 is low enough not to matter, so the size is set by the width alone: below
    // 19, and small enough for the text to fit in 120.
    const qreal fitted = label.fittedFontSize();
    EXPECT_LT(fitted, 19);
    EXPECT_LE(label.font().fontWithSize(fitted).widthOfText(label.text()), 120);
    // A minimum of 17 is now larger than the size that would fit, so shrinking stops there even if
    // the text is still too wide.
    label.setMinimumFontSize(17);
    EXPECT_EQ(label.fittedFontSize(), 17);

    Label lines(Rect(0, 0, 100, 200));
    lines.setNumberOfLines(2);
    lines.setLineBreakMode(Label::LineBreakMode::TailTruncation);
    lines.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    const QStringList shown = lines.displayedLines();
    ASSERT_EQ(shown.size(), 2);
    // Twelve words do not fit on two lines of 100, so the second line ends in an ellipsis for what
    // is left out.
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
}

TEST_F(ControlsTest, AWrappedTextTakesOneLineForAnEmptyOneAndEndsInsideItsWidth)
{
    Label label(Rect(0, 0, 100, 0));
    // Zero sets no limit on the number of lines, which leaves the height of the frame to decide
    // how many are shown.
    label.setNumberOfLines(0);
    label.setLineBreakMode(Label::LineBreakMode::WordWrap);
    label.setText(QStringLiteral("\nfirst\n\nsecond"));
    // Room for exactly four lines: the leading newline makes an empty first line and the double
    // one an empty third, and neither may be dropped. The height comes from the label's font, so
    // it can only be set once the label exists.
    label.setFrame(Rect(0, 0, 100, 4 * label.font().lineHeight()));
    EXPECT_EQ(label.displayedLines(), (QStringList{QString(), QStringLiteral("first"), QString(), QStringLiteral("second")}));

    // More words than lines: the last line is cut at the edge, not drawn past it.
    label.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
    // The height now holds two lines. The mode is still word wrap, yet the last line has to be
    // shortened with an ellipsis.
    label.setFrame(Rect(0, 0, 100, 2 * label.font().lineHeight()));
    const QStringList shown = label.displayedLines();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_LE(label.font().widthOfText(shown[1]), 100);
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
}

TEST_F(ControlsTest, AStretchableImageKeepsItsCapsAndStretchesTheMiddle)
{
    // Ten red columns, one green at x 10 and ten blue make 21, so the colour of an output pixel
    // tells which part of the image it came from.
    QImage source(21, 5, QImage::Format_ARGB32);
    source.fill(QColor(0, 0, 255));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 10; ++x)
            source.setPixelColor(x, y, QColor(255, 0, 0));
        source.setPixelColor(10, y, QColor(0, 255, 0));
    }
    // A left cap of 10 leaves column 10 as the part that stretches, and the remaining 21 - 10 - 1
    // = 10 columns form the right cap.
    const Image stretchable = Image::fromImage(source).stretchableImage(10, 0);
    QImage out(100, 5, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared before drawing.
    out.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read back.
        QPainter p(&out);
        stretchable.drawInRect(p, Rect(0, 0, 100, 5));
    }
    // At a width of 100 the caps keep 10 columns each: red covers 0 to 9, green 10 to 89 and blue
    // 90 to 99. One pixel is sampled in each part.
    EXPECT_EQ(out.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(out.pixelColor(50, 2), QColor(0, 255, 0));
    EXPECT_EQ(out.pixelColor(97, 2), QColor(0, 0, 255));

    ImageView view(Rect(0, 0, 100, 50));
    // Only the size of this image matters; its pixels are never looked at.
    view.setImage(Image::fromImage(QImage(20, 20, QImage::Format_ARGB32)));
    view.setContentMode(View::ContentMode::ScaleAspectFit);
    // Fit takes the smaller of 100/20 = 5 and 50/20 = 2.5, giving 50 by 50 centred at x (100 - 50)
    // / 2 = 25.
    EXPECT_EQ(view.imageRect(), Rect(25, 0, 50, 50));
    view.setContentMode(View::ContentMode::ScaleAspectFill);
    // Fill takes the larger factor, 5, giving 100 by 100; centring puts y at (50 - 100) / 2 = -25,
    // so the image runs over the view above and below.
    EXPECT_EQ(view.imageRect(), Rect(0, -25, 100, 100));
}

TEST_F(ControlsTest, AReadOnlyTextViewScrollsItsTextAndTheIndicatorSpinsOnTheClock)
{
    auto* text = new TextView(Rect(0, 20, 320, 100));
    QStringList paragraphs;
    for (int i = 0; i < 30; ++i)
        paragraphs << QStringLiteral("Line %1 of the help text, long enough to wrap once or twice on a phone.").arg(i);
    text->setText(paragraphs.join(QLatin1Char('\n')));
    window_->addSubview(text);
    // The text has to be laid out before its content size is compared.
    text->layoutIfNeeded();
    EXPECT_FALSE(text->isEditable());
    EXPECT_GT(text->contentSize().height(), 600);
    finger_->drag(window_.get(), Point(160, 110), Point(160, 40), 5);
    // The finger moves up 70 points; the check asks for clearly more than none and does not fix
    // the exact distance.
    EXPECT_GT(text->contentOffset().y(), 30);

    auto* spinner = new ActivityIndicator(ActivityIndicator::Style::WhiteLarge);
    window_->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    // The starting phase is remembered and the next checks are relative to it, so the test does
    // not depend on where the spinner begins.
    const int phase = spinner->phase();
    // 0.26 seconds at twelve steps a second is 3.12, so three whole steps; the remainder by 12
    // covers a wrap past the last spoke.
    advance(0.26);  // a twelfth of a second per spoke
    EXPECT_EQ(spinner->phase(), (phase + 3) % 12);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    // The clock runs on for a second after the stop, and the phase must stay where it was.
    advance(1);
    EXPECT_EQ(spinner->phase(), (phase + 3) % 12);
}
