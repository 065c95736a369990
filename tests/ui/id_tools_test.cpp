// The Number Converter and the Size Code Helper windows: boxes, messages, focus, colours.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "ui/tools/number_converter_form.h"
#include "ui/tools/size_coder_form.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {
// The order of the members matters: settings takes its path from dir, so dir must be built before
// it, and is destroyed after it.
struct IdTools : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
};
} // namespace

TEST_F(IdTools, ConverterFillsTheOtherBoxesOrComplains) {
    ui::TNumberConverterForm f(settings, prompter);
    f.show();
    EXPECT_EQ(f.DecimalEdit->maxLength(), 9);
    EXPECT_EQ(f.HexEdit->maxLength(), 7);
    f.DecimalEdit->setText("1234");
    // 1234 is 4D2 in hexadecimal, padded to 04D2. For the AFS, 1234 = 9 * 128 + 82 and 82 = 10 * 8
    // + 2, which gives 09-102.
    f.BitBtn4->click();
    EXPECT_EQ(f.HexEdit->text(), "04D2");
    EXPECT_EQ(f.AFSEdit->text(), "09-102");

    // Lower-case digits are accepted. 7ff is 2047 = 15 * 128 + 127, and 127 = 15 * 8 + 7, hence
    // 15-157.
    f.HexEdit->setText("7ff");
    f.BitBtn5->click();
    EXPECT_EQ(f.DecimalEdit->text(), "2047");
    EXPECT_EQ(f.AFSEdit->text(), "15-157");

    f.AFSEdit->setText("02-140");
    // The way back: 2 * 128 + 14 * 8 + 0 = 368, which is 170 in hexadecimal.
    f.BitBtn2->click();
    EXPECT_EQ(f.DecimalEdit->text(), "368");
    EXPECT_EQ(f.HexEdit->text(), "0170");
    // Input that does not convert leaves no results of an earlier number beside it.
    f.AFSEdit->setText("9-102");
    // The same number with its leading zero, 09-102, is a valid AFS; without the zero it is
    // refused.
    f.BitBtn2->click();
    EXPECT_EQ(f.DecimalEdit->text(), "") << "a bad AFS is not said, but its old results go";
    EXPECT_EQ(f.HexEdit->text(), "");
    EXPECT_TRUE(prompter.log.isEmpty());

    // Enter converts the box it is typed in and keeps the window and the input.
    QApplication::setActiveWindow(&f);
    // A key press goes to a focused box, and a box gets the focus only in an active window, hence
    // the call above.
    f.DecimalEdit->setFocus();
    f.DecimalEdit->setText("1234");
    QTest::keyClick(f.DecimalEdit, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DecimalEdit->text(), "1234");
    EXPECT_EQ(f.HexEdit->text(), "04D2");

    f.DecimalEdit->setText("12a");
    // Key_Enter is the key on the numeric pad and Key_Return the main one; both must convert.
    QTest::keyClick(f.DecimalEdit, Qt::Key_Enter);
    EXPECT_EQ(prompter.log, QStringList{"message: This is not a decimal number."});
    // After a refusal the focus and the typed text stay, so the user can correct the entry, while
    // the other two boxes are emptied.
    EXPECT_EQ(f.focusWidget(), f.DecimalEdit);
    EXPECT_EQ(f.DecimalEdit->text(), "12a");
    EXPECT_EQ(f.HexEdit->text(), "");
    EXPECT_EQ(f.AFSEdit->text(), "");
    f.HexEdit->setText("12g");
    f.BitBtn5->click();
    EXPECT_EQ(prompter.log.last(), "message: This is not a hexadecimal number.");
    EXPECT_EQ(f.focusWidget(), f.HexEdit);
}

TEST_F(IdTools, ConverterPlacementIsKept) {
    {
        // The inner block destroys the first window, so its placement is stored before the second
        // one reads it.
        ui::TNumberConverterForm f(settings, prompter);
        f.show();
        f.move(120, 130);
    }
    // -1 is the default passed to the read, so getting it back would mean that nothing was stored.
    EXPECT_NE(settings.ReadInteger("ConverterView", "Window Left", -1), -1) << "written on close";
    ui::TNumberConverterForm again(settings, prompter);
    again.show();
    EXPECT_EQ(again.pos(), QPoint(120, 130));
}

TEST_F(IdTools, SizeCoderCaptionsAndColours) {
    ui::TSizeCoderForm f(settings);
    f.show();
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.Label[0]->text(), "0");
    EXPECT_TRUE(f.Button1->isDefault());
    auto colour = [](QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); };

    // The width is taken while the readings are still short, to show that filling them does not
    // resize the window.
    const int width = f.width();
    f.Type2IDEdit->setText("100");
    f.Button1->click();
    QApplication::processEvents();
    EXPECT_EQ(f.width(), width) << "room for the readings from the start";
    EXPECT_EQ(f.Label[0]->text(), "001-02");
    EXPECT_EQ(colour(f.Label[0], QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(f.Label[3]->text(), "000-00");
    // In the same run one reading is black and another red, so the colour is set for each label
    // and not for the window.
    EXPECT_EQ(colour(f.Label[3], QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(colour(f.Type2IDEdit, QPalette::Base), QColor(Qt::red));

    f.Type2IDEdit->setText("48");
    f.Button1->click();
    EXPECT_EQ(colour(f.Type2IDEdit, QPalette::Base), QColor(Qt::green));

    f.Type2IDEdit->clear();
    // An empty box and a bad one are treated differently: empty keeps the readings of 48, while
    // "12a" blanks every label.
    f.Button1->click();
    EXPECT_EQ(f.Label[0]->text(), "000-03") << "an empty ID does nothing: 48 stays";
    f.Type2IDEdit->setText("12a");
    f.Button1->click();
    for (QLabel* l : f.Label)
        EXPECT_TRUE(l->text().isEmpty());
}
