// The windows' fonts, text colours and backgrounds, set as fonts and palettes: every
// control has the look its window gives it, the controls inside a coloured one keep
// their own, controls added later take the look too, and no window uses a style sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include "app/QtHost.h"
#include "app/Windows.h"

namespace srdo {
namespace {

constexpr const char* kLatin = "DejaVu Sans";
constexpr const char* kChinese = "Noto Sans CJK SC";
// No real colour in the table can equal this marker: they are all written with alpha 0xff, so even
// black would be 0xff000000 and not 0.
constexpr QRgb kPlain = 0;  // the application's colour for a control of its class

// The two colours may be left out, which means the plain one is expected. A row that sets only the
// background must still write kPlain for the text, as GroupBox2 does.
struct LookCase {
    Win win;
    const char* name;
    int pixels;
    const char* family;  // the first face asked for
    QRgb text = kPlain;
    QRgb background = kPlain;
};

// Colours are 0xAARRGGBB, so 0xff000080 is navy and 0xff0000ff is blue. Control names repeat
// between windows (Label1 stands in three of them here), so a row needs its window as well as its
// name.
const LookCase kCases[] = {
    {Win::Form1, "Form1", 11, kLatin},
    {Win::Form1, "Button1", 13, kChinese},
    {Win::Form1, "Check_RecHex", 13, kChinese},
    {Win::Form1, "Label9", 13, kChinese},
    {Win::Form1, "LabelPeriodNote", 13, kChinese},
    {Win::Form1, "Speed_R", 11, kLatin},
    {Win::Form1, "GroupBox2", 12, kLatin, kPlain, 0xffc0dcc0},
    {Win::Form1, "Panel8", 11, kLatin},
    {Win::Form1, "Memo_Rec", 13, kLatin},
    {Win::Form1, "GroupBox1", 11, kLatin, 0xff000080},
    {Win::Form1, "ParaChnn", 11, kLatin, 0xff000080},
    {Win::Form1, "ComboChnn", 11, kLatin, 0xff0000ff},
    {Win::Form1, "GroupBox3", 11, kLatin, 0xff000080},
    {Win::Form1, "EditID", 11, kLatin, 0xff0000ff},
    {Win::Form1, "Panel2", 11, kLatin, kPlain, 0xffb9d1ea},
    {Win::Form1, "Edit1", 11, kLatin},
    {Win::Form1, "PanelTrttTest", 11, kLatin},
    {Win::Form1, "CheckTrtt", 13, kChinese, kPlain, 0xffc0c0c0},
    {Win::Form1, "Panel6", 11, kLatin, 0xffff0000},
    {Win::Form2, "Radio_Chinese", 19, kChinese},
    {Win::Form2, "Radio_English", 16, kLatin},
    {Win::Form2, "BitBtn1", 11, kLatin},
    {Win::Serial_Form, "Comb_ComNo", 11, kLatin, 0xff0000ff},
    {Win::Serial_Form, "Label1", 11, kLatin},
    {Win::Form_Progress, "Label1", 11, kLatin},
    {Win::AboutBox, "Panel1", 11, kLatin, kPlain, 0xffb4b4b4},
    {Win::AboutBox, "Label1", 21, kLatin, 0xff0000ff},
    {Win::AboutBox, "Version", 15, kLatin, 0xff0000ff},
    {Win::AboutBox, "WebAddressLabel", 11, kLatin, 0xff0000ff},
    {Win::AboutBox, "ProgramIcon", 11, kLatin},
    {Win::AboutBox, "OKButton", 11, kLatin, 0xffffff00},
    {Win::FormTest, "Button1", 11, kChinese},
    {Win::FormTest, "Button3", 11, kLatin},
    {Win::FormTest, "EditDis", 11, kLatin},
};

// w's text in colour text in every state, or in the plain colour.
void expectText(const QWidget* w, QRgb text) {
    // The application's palette for this widget's class, not the general one, because a style may
    // give classes different colours. Three groups times three roles make nine checks for each
    // control; Disabled is among them, so a coloured control must not turn grey when it is
    // switched off.
    const QPalette plain = QApplication::palette(w);
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor want = text == kPlain ? plain.color(g, r) : QColor::fromRgb(text);
            EXPECT_EQ(w->palette().color(g, r), want)
                << w->objectName().toStdString() << " group " << g << " role " << r;
        }
}

void expectBackground(const QWidget* w, QRgb background) {
    const QColor want = background == kPlain ? QApplication::palette(w).color(QPalette::Window)
                                             : QColor::fromRgb(background);
    EXPECT_EQ(w->palette().color(QPalette::Window), want) << w->objectName().toStdString();
    // A child widget does not paint its Window colour unless autoFillBackground is on, so the
    // right palette alone would leave the colour unseen. Nothing is asked of plain controls here.
    if (background != kPlain) {
        EXPECT_TRUE(w->autoFillBackground());
    }
}

// The window is compared first because findChild looks at descendants only and would miss a row
// such as Form1 itself. The result is null when no control has the name.
QWidget* control(Windows& w, Win win, const char* name) {
    QWidget* top = w.window(win);
    if (top->objectName() == QLatin1String(name)) return top;
    return top->findChild<QWidget*>(QLatin1String(name));
}

TEST(WindowLook, EachControlHasItsWindowsLook) {
    Windows w;
    for (const LookCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QWidget* ctl = control(w, c.win, c.name);
        ASSERT_NE(ctl, nullptr);
        EXPECT_EQ(ctl->font().pixelSize(), c.pixels);
        // Stops the test before first() is called on an empty list.
        ASSERT_FALSE(ctl->font().families().isEmpty());
        EXPECT_EQ(ctl->font().families().first(), QLatin1String(c.family));
        expectText(ctl, c.text);
        expectBackground(ctl, c.background);
    }
}

TEST(WindowLook, AListsEditFieldShowsTheListsColour) {
    Windows w;
    for (auto [win, name] :
         {std::pair{Win::Form1, "ComboChnn"}, {Win::Serial_Form, "ComboBaudRate"}}) {
        auto* list = qobject_cast<QComboBox*>(control(w, win, name));
        ASSERT_NE(list, nullptr);
        // The line edit exists only once the list is editable, so it is created after the window
        // got its look. It must still come out in the list's blue; ensurePolished applies the look
        // without showing the window.
        list->setEditable(true);
        list->lineEdit()->ensurePolished();
        expectText(list->lineEdit(), 0xff0000ff);
    }
}

TEST(WindowLook, TheLatinFaceFallsBackToTheSimplifiedFace) {
    Windows w;
    // The whole list is compared, so the order counts too: Qt asks the Latin face first and goes
    // to the Chinese one for characters it lacks.
    for (QWidget* win : w.creationOrder())
        EXPECT_EQ(win->font().families(), (QStringList{kLatin, kChinese}))
            << win->objectName().toStdString();
}

TEST(WindowLook, ControlsAddedLaterTakeTheLook) {
    Windows w;
    QWidget* panel = control(w, Win::Form1, "Panel2");
    // The parent panel has the 11 pixel Latin font and a coloured background. The button must come
    // out with the 13 pixel Chinese font and the plain background, which shows that it gets the
    // look of a button and does not inherit from the panel.
    auto* button = new QPushButton(QStringLiteral("CHART"), panel);
    button->ensurePolished();
    EXPECT_EQ(button->font().pixelSize(), 13);
    EXPECT_EQ(button->font().families(), QStringList{kChinese});
    expectBackground(button, kPlain);

    QMessageBox box(w.window(Win::Form1));
    box.setText(QStringLiteral("text"));
    // The standard buttons are made here, before the box is polished, so that findChildren below
    // has a button to check.
    box.setStandardButtons(QMessageBox::Ok);
    box.ensurePolished();
    EXPECT_EQ(box.font().pixelSize(), 11);
    EXPECT_EQ(box.font().families().first(), QLatin1String(kLatin));
    for (QPushButton* b : box.findChildren<QPushButton*>())
        EXPECT_EQ(b->font().families(), QStringList{kChinese});
}

TEST(WindowLook, ReplyFieldTakesItsColoursAndGivesThemBack) {
    Windows w;
    QtHost host(w, true);
    const Control dis = ctl::form_test::EditDis;
    QWidget* field = control(w, Win::FormTest, "EditDis");
    // Red comes twice to show that a colour fully replaces the one before it. The last step must
    // bring back the palette's own text colour, which depends on the style and so is given as
    // kPlain.
    const struct {
        Colour colour;
        QRgb text;
    } steps[] = {{Colour::Red, 0xffff0000},
                 {Colour::HotLight, 0xff0066cc},
                 {Colour::Red, 0xffff0000},
                 {Colour::WindowText, kPlain}};
    for (const auto& s : steps) {
        host.setColour(dis, s.colour);
        expectText(field, s.text);
    }
}

TEST(WindowLook, NoWindowUsesAStyleSheet) {
    Windows w;
    QtHost host(w, true);
    host.setColour(ctl::form_test::EditDis, Colour::Red);
    for (QWidget* win : w.creationOrder()) {
        // Showing the window and running its events polishes the controls, so styles are looked at
        // in the state a user would get.
        win->show();
        QApplication::processEvents();
        // findChildren leaves out the window itself, so it is put in first.
        std::vector<QWidget*> all{win};
        for (QWidget* c : win->findChildren<QWidget*>()) all.push_back(c);
        for (QWidget* c : all) {
            EXPECT_TRUE(c->styleSheet().isEmpty()) << c->objectName().toStdString();
            // A sheet set on a parent or on the application leaves a child's own styleSheet()
            // empty but wraps its style in QStyleSheetStyle. Both checks are needed to rule sheets
            // out.
            EXPECT_FALSE(c->style()->inherits("QStyleSheetStyle")) << c->objectName().toStdString();
        }
        win->hide();
    }
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_FALSE(QApplication::style()->inherits("QStyleSheetStyle"));
}

}  // namespace
}  // namespace srdo
