// The application's pickers and the time input: the options picker by list
// and by map, Done through the delegate, sliding out and releasing itself,
// the time field with and without its picker, the image control's size.
#include "UiTestSupport.h"

#include "DatePicker.h"
#include "ImageView.h"
#include "ZVImageControl.h"
#include "ZVOptionsPicker.h"
#include "ZVTimeFormatter.h"
#include "ZVTimeInput.h"
#include "ZVTimePicker.h"

#include <QPointer>

using namespace ui_test;

namespace {
class PickerListener : public QObject, public ZVPickerDelegate {
public:
    int returns = 0, shown = 0, hidden = 0;
    // The comma operator counts the call and then answers true, so Done is accepted.
    bool ZVPickerShouldReturn(ZVPicker*) override { return ++returns, true; }
    void ZVPickerDidShow(ZVPicker*) override { ++shown; }
    void ZVPickerWillHide(ZVPicker*) override { ++hidden; }
};

class RefusingDelegate : public TextFieldDelegate {
public:
    bool refuse = true;
    bool textFieldShouldReturn(TextField*) override { return !refuse; }
};

class PickersTest : public UiTest {};
}

TEST_F(PickersTest, OptionsFromAMapShowTitlesAndAnswerTheValue)
{
    // Keys are the values, the texts are the titles. Rows keep the written order: row 1 is Radios,
    // whereas sorting by key or by title would put something else in one of the rows checked.
    auto* picker = new ZVOptionsPicker(Dict{{"myMusicAlbums", "Albums"}, {"iradios", "Radios"}, {"extras", "Extras"}});
    // Becomes null when the picker is destroyed. The test never deletes the picker, so this is how
    // it sees the picker release itself.
    QPointer<ZVOptionsPicker> guard(picker);
    window_->addSubview(picker->view());
    settle();
    PickerView* wheel = picker->picker();
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 3);
    EXPECT_EQ(wheel->titleForRow(1, 0), QStringLiteral("Radios"));
    EXPECT_EQ(picker->value(), Value("myMusicAlbums"));
    // Selects by title but answers the key: "Extras" finds row 2, whose value is "extras". A title
    // that matches no row leaves the selection alone.
    picker->setValue(Value("Extras"));
    EXPECT_EQ(picker->row(), 2);
    EXPECT_EQ(picker->value(), Value("extras"));
    picker->setValue(Value("Nothing like it"));
    EXPECT_EQ(picker->row(), 2);
    savePng(window_.get(), QStringLiteral("options-picker"));

    PickerListener listener;
    picker->setDelegate(&listener);
    advance(0.5);
    EXPECT_EQ(listener.shown, 1);
    picker->doDone();
    EXPECT_EQ(listener.returns, 1);
    // The delegate hears of the hiding at once, while the release is expected only after the slide
    // has had time to finish and pending work has settled.
    picker->dismissMe();
    EXPECT_EQ(listener.hidden, 1);
    advance(0.5);
    settle();
    EXPECT_TRUE(guard.isNull());  // released itself
}

TEST_F(PickersTest, OptionsWithoutEntriesHaveNoValue)
{
    // This picker is never shown or dismissed, so it doesn't release itself and the test has to
    // own it. With no entries the row is -1 and the value null.
    auto picker = std::make_unique<ZVOptionsPicker>(List());
    EXPECT_EQ(picker->row(), -1);
    EXPECT_TRUE(picker->value().isNull());
    // A plain list has no separate keys, so the title is itself the value.
    auto list = std::make_unique<ZVOptionsPicker>(List{"One", "Two"});
    EXPECT_EQ(list->value(), Value("One"));
}

TEST_F(PickersTest, TimeInputShowsThePickerAndTakesItsTime)
{
    auto* field = new ZVTimeInput(Rect(10, 100, 290, 27));
    window_->addSubview(field);
    field->setIsTimePicker(true);
    // Set before the field takes focus, because the picker is expected to open at the field's
    // time: 3600 seconds gives 1:00.
    field->setText(ZVTimeFormatter::stringFromSeconds(3600));
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_NE(field->picker(), nullptr);
    EXPECT_EQ(field->inputView(), field->picker()->view());
    EXPECT_EQ(window_->inputView(), field->picker()->view());
    EXPECT_EQ(field->picker()->picker()->minuteInterval(), 5);
    EXPECT_EQ(field->picker()->date().time(), QTime(1, 0));

    field->picker()->setDate(QDateTime(QDate::currentDate(), QTime(7, 30)));
    field->picker()->doDone();
    // Reading the text back as seconds, 27000 for 7:30, keeps the test independent of how the time
    // is written.
    EXPECT_EQ(ZVTimeFormatter::secondsFromTimeString(field->text()), 7 * 3600 + 30 * 60);
    field->resignFirstResponder();
}

TEST_F(PickersTest, RefusedReturnKeepsThePreviousText)
{
    auto* field = new ZVTimeInput(Rect(10, 100, 290, 27));
    window_->addSubview(field);
    RefusingDelegate refusing;
    field->setDelegate(&refusing);
    field->setIsTimePicker(true);
    const QString before = ZVTimeFormatter::stringFromSeconds(600);
    field->setText(before);
    // 9:00 differs from the ten minutes in the field, so a text taken over despite the refusal
    // would be noticed.
    field->picker()->setDate(QDateTime(QDate::currentDate(), QTime(9, 0)));
    // Called directly instead of through doDone() so that the refusal can be read from the return
    // value.
    EXPECT_FALSE(field->ZVPickerShouldReturn(field->picker()));
    EXPECT_EQ(field->text(), before);
    // The delegate is on the stack and the field stays in the window, so the link is cut before
    // the delegate goes.
    field->setDelegate(nullptr);
}

TEST_F(PickersTest, PlainFieldAfterBeingATimeInputUsesTheKeyboard)
{
    auto* field = new ZVTimeInput(Rect(10, 100, 290, 27));
    window_->addSubview(field);
    field->setIsTimePicker(true);
    // Focus is taken once with the picker, so its view has really been installed; the second time
    // both the field and the window must have let go of it.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->resignFirstResponder();
    field->setIsTimePicker(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->inputView(), nullptr);
    EXPECT_EQ(window_->inputView(), nullptr);
    field->resignFirstResponder();
}

TEST_F(PickersTest, ImageControlFitsItsImageToANewSize)
{
    ZVImageControl control(Rect(0, 0, 40, 40));
    control.setFrame(Rect(5, 5, 75, 60));
    control.setImage(Image::named(QStringLiteral("info.png")));
    // The image view is placed in the control's own coordinates: it takes the size 75 by 60 but
    // not the origin (5, 5).
    EXPECT_EQ(control.imageView()->frame(), Rect(0, 0, 75, 60));
    control.setContentMode(View::ContentMode::ScaleAspectFit);
    EXPECT_EQ(control.imageView()->contentMode(), View::ContentMode::ScaleAspectFit);
}
