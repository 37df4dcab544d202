/*
 * Tests the spinner, the number field beside it and the parser and range message used with number
 * input. User actions on a SpinControl move a position held between Low and High and send a
 * notification. A NumberEdit is tied to a spinner by Setup: edits that parse and lie within the
 * field's bounds move the spinner, while ShowSpinner brings the position back as text without
 * moving it again. Check is the last gate on confirmation and reports bad input through a message
 * box service.
 */
#include "spin_control.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "test_doubles.h"
#include "test_support.h"

namespace klw {
namespace {

// One user action with its expected end position and notification. Bounds and start are plain ints
// here and are narrowed to 16 bits when loaded, so rows must stay within -32768 to 32767.
struct SpinCase {
    const char* what;
    int low, high, start;
    std::function<void(SpinControl&)> user;
    int expected;
    Notify sent;
};

void Click(QToolButton* arrow) {
    QTest::mouseClick(arrow, Qt::LeftButton);
}

TEST(SpinControl, UserActionsMoveThePositionAndClampAtTheEnds) {
    // Positions are clamped, never wrapped: 4 plus a page of 10 gives 14 and stops at High 10, and
    // 4 minus 10 gives -6 and stops at Low 1. In the last row -32760 minus 10 is -32770, which
    // does not fit 16 bits, so the sum needs a wider type before clamping.
    const SpinCase cases[] = {
        {"upper arrow counts up", 0, 23, 7, [](SpinControl& s) { Click(s.UpArrow()); }, 8,
         Notify::LineUp},
        {"lower arrow counts down", 0, 23, 7, [](SpinControl& s) { Click(s.DownArrow()); }, 6,
         Notify::LineDown},
        {"upper arrow at High stays", 0, 23, 23, [](SpinControl& s) { Click(s.UpArrow()); }, 23,
         Notify::LineUp},
        {"lower arrow at Low stays", 0, 23, 0, [](SpinControl& s) { Click(s.DownArrow()); }, 0,
         Notify::LineDown},
        {"page up adds ten", -17, 17, -5,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_PageUp); }, 5, Notify::PageUp},
        {"page down takes ten", -17, 17, -5,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_PageDown); }, -15, Notify::PageDown},
        {"page up clamps at High", 1, 10, 4,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_PageUp); }, 10, Notify::PageUp},
        {"page down clamps at Low", 1, 999, 4,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_PageDown); }, 1, Notify::PageDown},
        {"key up as the upper arrow", 1991, 1999, 1996,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_Up); }, 1997, Notify::LineUp},
        {"home goes to Low", 1991, 1999, 1996,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_Home); }, 1991, Notify::Top},
        {"end goes to High", 1991, 1999, 1996,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_End); }, 1999, Notify::Bottom},
        {"thumb to a position", 0, 59, 3, [](SpinControl& s) { s.Act(Notify::ThumbPosition, 42); },
         42, Notify::ThumbPosition},
        {"thumb beyond High", 0, 59, 3, [](SpinControl& s) { s.Act(Notify::ThumbTrack, 75); }, 59,
         Notify::ThumbTrack},
        {"page down near the 16-bit end", -32768, 32767, -32760,
         [](SpinControl& s) { QTest::keyClick(&s, Qt::Key_PageDown); }, -32768, Notify::PageDown},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.what);
        SpinControl spin;
        // The clicks go to the arrow buttons, which need a real size on a shown widget.
        spin.resize(16, 20);
        spin.show();
        spin.Load({static_cast<std::int16_t>(c.low), static_cast<std::int16_t>(c.high),
                   static_cast<std::int16_t>(c.start)});
        // Attached after Load, so only what the user action sends is counted.
        QSignalSpy sent(&spin, &SpinControl::SpinChanged);
        c.user(spin);
        EXPECT_EQ(spin.Position(), c.expected);
        // One notification per action, also when the position stayed.
        ASSERT_EQ(sent.count(), 1);
        // The first front is the first signal sent, the second its first argument, held as a
        // QVariant.
        EXPECT_EQ(sent.front().front().value<Notify>(), c.sent);
    }
}

TEST(SpinControl, LoadClampsThePositionAndStoreGivesTheRange) {
    SpinControl spin;
    // 2005 lies above High and loads as 1999; below, -40 lies under Low and loads as -17.
    spin.Load({1991, 1999, 2005});
    EXPECT_EQ(spin.Store(), (SpinRange{1991, 1999, 1999}));
    spin.Load({-17, 17, -40});
    EXPECT_EQ(spin.Store(), (SpinRange{-17, 17, -17}));
    // Narrowing the range moves a position beyond its end to the end.
    spin.Load({1, 31, 31});
    spin.SetRange(1, 28);
    EXPECT_EQ(spin.Position(), 28);
    spin.SetRange(5, 2);  // upside down: only Low
    EXPECT_EQ(spin.Store(), (SpinRange{5, 5, 5}));
}

// Fixes the sign rule: an upward action subtracts the step and a downward one adds it. With steps
// of 1 and 10, LineUp takes 50 to 49 and PageDown takes 49 to 59, the reverse of the default
// direction.
TEST(SpinControl, StepsCanBeSetOtherwise) {
    SpinControl spin;
    spin.Load({0, 100, 50});
    spin.SetLineStep(1);
    spin.SetPageStep(10);
    spin.Act(Notify::LineUp);
    EXPECT_EQ(spin.Position(), 49);
    spin.Act(Notify::PageDown);
    EXPECT_EQ(spin.Position(), 59);
}

TEST(ReadNumber, ReadsWhatTheNumberFieldsAccept) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading spaces are accepted, trailing ones are not. After $ come hex digits read as a 32-bit
    // pattern, so $FFFFFFFF is -1 and $100000000 is too long; a sign before $ is refused. Decimal
    // values must fit 32 bits signed. Failure is nullopt, never 0, so a typed 0 stays distinct
    // from bad input.
    const Case cases[] = {
        {"7", 7},
        {" 7", 7},
        {"   -12", -12},
        {"+5", 5},
        {"007", 7},
        {"$A", 10},
        {"$a", 10},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"7 ", std::nullopt},
        {"1a", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"$G", std::nullopt},
        {"-$A", std::nullopt},
        {"$100000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        // The quotes around the text make leading and trailing spaces visible when a case fails.
        EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumberRangeMessage, FillsInTheBounds) {
    EXPECT_EQ(NumberRangeMessage(0, 23), "Es sind nur Zahlen zwischen 0 und 23 erlaubt.");
    EXPECT_EQ(NumberRangeMessage(-17, 17), "Es sind nur Zahlen zwischen -17 und 17 erlaubt.");
}

// A number field with its spinner as the editor pairs them.
struct NumberPair {
    // Declared before the field, so it is destroyed after it: the field was given this spinner in
    // Setup and must not outlive it.
    SpinControl spin;
    NumberEdit field;
    NumberPair(int capacity, int min, int max, SpinRange range) {
        spin.Load(range);
        field.Setup(capacity, min, max, spin);
    }
    // Key by key: every intermediate text is carried over as well.
    void Type(const char* text) {
        // Selecting first lets the first key replace the old text instead of adding to it.
        field.selectAll();
        QTest::keyClicks(&field, QString::fromLatin1(text));
    }
    // At once, as a paste from the clipboard.
    void Paste(const char* text) {
        field.selectAll();
        // insert counts as an edit and reaches the spinner; setText would not, as
        // TextSetByTheProgramIsNotFedBack shows.
        field.insert(QString::fromLatin1(text));
    }
};

TEST(NumberEdit, TypedNumbersWithinTheBoundsMoveTheSpinner) {
    struct Case {
        const char* typed;
        int min, max;
        SpinRange range;
        int expected;
    };
    // Two limits apply in turn. The field's min and max decide whether a number is carried over,
    // then the spinner clamps it to its own range: 2000 passes the field's 1991 to 2000 but ends
    // at the spinner's 1999.
    const Case cases[] = {
        {"7", 0, 23, {0, 23, 12}, 7},
        {" 7", 0, 23, {0, 23, 12}, 7},
        {"$A", 0, 23, {0, 23, 12}, 10},
        {"99", 0, 23, {0, 23, 12}, 12},  // outside Min..Max: the spinner stays
        {"7 ", 0, 23, {0, 23, 12}, 12},  // not a number
        {"-5", 0, 23, {0, 23, 12}, 12},
        {"2000", 1991, 2000, {1991, 1999, 1995}, 1999},  // the spinner's own end
        {"31", 1, 31, {1, 30, 4}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A capacity of 4 is needed for "2000" to fit.
        NumberPair pair(4, c.min, c.max, c.range);
        pair.field.setText("12");
        pair.Paste(c.typed);
        EXPECT_EQ(pair.spin.Position(), c.expected);
        EXPECT_EQ(pair.field.text(), QString::fromLatin1(c.typed));  // left as typed
    }
}

// Intermediate texts count too: "9" moves the spinner at once, "99" leaves it at 9, and an emptied
// field also leaves the last good position in place. The space typed before 7 is not a number yet
// and changes nothing.
TEST(NumberEdit, EveryTypedKeyIsCarriedOver) {
    NumberPair pair(2, 0, 23, {0, 23, 12});
    pair.Type("9");
    EXPECT_EQ(pair.spin.Position(), 9);
    QTest::keyClick(&pair.field, Qt::Key_9);  // "99" is outside the bounds: 9 stays
    EXPECT_EQ(pair.spin.Position(), 9);
    QTest::keyClick(&pair.field, Qt::Key_Backspace);
    QTest::keyClick(&pair.field, Qt::Key_Backspace);  // empty: nothing carried
    EXPECT_EQ(pair.spin.Position(), 9);
    QTest::keyClicks(&pair.field, " 7");
    EXPECT_EQ(pair.spin.Position(), 7);
}

TEST(NumberEdit, TextSetByTheProgramIsNotFedBack) {
    NumberPair pair(2, 0, 59, {0, 59, 30});
    pair.Type("45");
    EXPECT_TRUE(pair.field.IsModified());
    EXPECT_EQ(pair.spin.Position(), 45);
    // The arrow moves the spinner from 45 to 46, but the field follows only when ShowSpinner is
    // called, which also clears the modified mark.
    pair.spin.Act(Notify::LineUp);
    pair.field.ShowSpinner(2);
    EXPECT_EQ(pair.field.text(), "46");
    EXPECT_FALSE(pair.field.IsModified());
    // Text set by the program would otherwise drive the spinner, and a handler that shows the
    // spinner in the field could set off a loop between the two.
    pair.field.setText("3");
    EXPECT_EQ(pair.spin.Position(), 46);
}

TEST(NumberEdit, CapacityLimitsTyping) {
    NumberPair pair(3, 1, 999, {1, 999, 1});
    // The field takes three characters; 4 and 5 are dropped as they are typed, so the spinner ends
    // at 123.
    pair.Type("12345");
    EXPECT_EQ(pair.field.text(), "123");
    EXPECT_EQ(pair.spin.Position(), 123);
}

// The argument is a minimum width that counts the sign: 7 becomes "07", -5 already has two
// characters, and -12 is longer and is not cut.
TEST(NumberEdit, ShowSpinnerPadsWithZeros) {
    NumberPair pair(4, -17, 17, {-17, 17, 7});
    pair.field.ShowSpinner(2);
    EXPECT_EQ(pair.field.text(), "07");
    pair.spin.SetPosition(-5);
    pair.field.ShowSpinner(2);
    EXPECT_EQ(pair.field.text(), "-5");
    pair.spin.SetPosition(-12);
    pair.field.ShowSpinner(2);
    EXPECT_EQ(pair.field.text(), "-12");
}

// Check accepts what ReadNumber accepts within the bounds, so " 0" passes while "7 " and an empty
// field fail. A failure shows one message box and selects the whole text, ready to be typed over.
TEST(NumberEdit, ConfirmationCheckShowsTheRangeMessageAndSelectsTheText) {
    struct Case {
        const char* text;
        bool passes;
    };
    const Case cases[] = {{"23", true},  {" 0", true},  {"99", false}, {"", false},
                          {"-1", false}, {"7 ", false}, {"x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QWidget window;
        SpinControl spin(&window);
        NumberEdit field(&window);
        spin.Load({0, 23, 12});
        field.Setup(2, 0, 23, spin);
        field.setEnabled(false);  // the check runs also for a disabled field
        field.setText(QString::fromLatin1(c.text));
        testing::RecordingBoxes boxes;
        EXPECT_EQ(field.Check(boxes), c.passes);
        if (c.passes) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        // Stops here if no box was recorded, since the lines below index the first one.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Es sind nur Zahlen zwischen 0 und 23 erlaubt.");
        EXPECT_EQ(boxes.shown[0].caption, "Eingabefehler");
        EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconExclamation);
        EXPECT_EQ(field.selectedText(), field.text());
    }
}

}  // namespace
}  // namespace klw
