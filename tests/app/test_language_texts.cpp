/*
 * Checks which texts FormActivate writes into the windows in English and in Chinese, and what a
 * repeated activation must leave as it was. The tests set a state through the station or the host,
 * activate, and read texts, rows and selections back from the host. host.english picks the
 * language, so it has to be set before the activation. One test reads the text tables directly
 * instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "StationFixture.h"
#include "app/presenters/LanguageTexts.h"

namespace srdo {
namespace {

namespace f1 = ctl::form1;
namespace sf = ctl::serial_form;
namespace ab = ctl::about;

class LanguageTexts : public StationFixture {};

TEST_F(LanguageTexts, EnglishActivationWritesTheEnglishTextsOverTheLayout) {
    station().FormActivate();
    struct Case {
        Control c;
        const char* text;
    };
    const Case cases[] = {
        {f1::Window, "QL-7705M TRANSCEIVER TEST SOFTWARE"},
        {f1::FIle_M, "File(&F)"},
        {f1::Help_U_M, ""},
        {f1::GroupBox2, "Comunication"},
        {f1::Panel9, "Transmitt"},
        {f1::Label10, "MSEL"},
        {f1::Button1, "Stop Display"},
        {sf::Window, "Port Property"},
        {sf::Button2, "Cancel"},
        {ab::Window, "About Orvane"},
        {ab::Label1, "Orvane"},
        {Hint(f1::Speed_R), "Read Para"},
        {Hint(f1::Speed_E), "Exit"},
        {f1::StatusPanel(3), "Disconnect..."},
    };
    for (const Case& c : cases) EXPECT_EQ(host.text(c.c), c.text) << c.c.name;
    EXPECT_EQ(host.items(f1::ComboRadioParity), (std::vector<std::string>{"N", "O", "E"}));
    EXPECT_EQ(host.items(sf::ComboParity), (std::vector<std::string>{"N", "O", "E"}));
    EXPECT_FALSE(host.text(ab::WebAddressLabel).empty());
}

TEST_F(LanguageTexts, ChineseActivationWritesFourTextsAndKeepsTheLayout) {
    host.english = false;
    // Chosen before the first activation, so that row 1 shows whether the Chinese activation
    // leaves the box and its selection alone.
    host.setIndex(f1::ComboRadioParity, 1);
    station().FormActivate();
    EXPECT_EQ(host.text(f1::Window), "数传电台演示软件");
    EXPECT_EQ(host.text(ab::Window), "About");
    // One space, not an empty text: the two compare as different.
    EXPECT_EQ(host.text(ab::Label1), " ");
    EXPECT_EQ(host.text(ab::WebAddressLabel), " ");
    // Everything else keeps what the layout says.
    EXPECT_EQ(host.text(f1::Button1), "停止显示");
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "断开的");
    EXPECT_EQ(host.items(f1::ComboRadioParity),
              (std::vector<std::string>{"无检验", "奇检验", "偶检验"}));
    EXPECT_EQ(host.index(f1::ComboRadioParity), 1);
    EXPECT_EQ(host.items(sf::ComboParity), (std::vector<std::string>{"无", "奇", "偶"}));
    EXPECT_EQ(host.text(Hint(f1::Speed_R)), "");
}

TEST_F(LanguageTexts, TablesNameEachControlOnceAndChineseHasEveryMessage) {
    std::set<Control> seen;
    // insert gives false in second for a control seen before, so a control listed twice fails
    // under its own name.
    for (const WindowText& t : englishWindowTexts())
        EXPECT_TRUE(seen.insert(t.control).second) << t.control.name;
    EXPECT_EQ(chineseWindowTexts().size(), 4u);
    // This list is kept by hand, so a new Txt is checked only once it is added here. The Msg loop
    // below runs up to Count_ and takes in a new message by itself.
    const Txt all[] = {Txt::Disconnect,    Txt::Connecting, Txt::ConnectCaption, Txt::ConnectLabel,
                       Txt::ReadCaption,   Txt::ReadLabel,  Txt::WriteCaption,   Txt::WriteLabel,
                       Txt::StopDisplsy,   Txt::Continue,   Txt::StopDisplay,    Txt::PeriodInvalid,
                       Txt::DisconnectDots};
    for (Txt id : all) {
        EXPECT_FALSE(text(id, true).empty());
        EXPECT_FALSE(text(id, false).empty());
        EXPECT_NE(text(id, true), text(id, false));
    }
    for (int i = 0; i < static_cast<int>(Msg::Count_); ++i) {
        EXPECT_FALSE(messageForm(static_cast<Msg>(i), false).text.empty()) << "message " << i;
    }
}

// Activation after activation: what the user chose stays chosen.
struct Selection {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int radioParity;   // row of ComboRadioParity, -1 none
    int dialogParity;  // row of the dialog's ComboParity
};

class ParitySelections : public StationFixture, public ::testing::WithParamInterface<Selection> {};

TEST_P(ParitySelections, SurviveEveryActivation) {
    const Selection s = GetParam();
    // The first activation puts the English rows in place before a row is chosen; the three after
    // it must leave the choice standing, even -1, where no row is chosen.
    station().FormActivate();
    host.setIndex(f1::ComboRadioParity, s.radioParity);
    host.setIndex(sf::ComboParity, s.dialogParity);
    for (int i = 0; i < 3; ++i) station().FormActivate();
    EXPECT_EQ(host.index(f1::ComboRadioParity), s.radioParity);
    EXPECT_EQ(host.index(sf::ComboParity), s.dialogParity);
    EXPECT_EQ(host.items(f1::ComboRadioParity), (std::vector<std::string>{"N", "O", "E"}));
}

// The first part of a name is the radio's row, the second the dialog's. Rows are 0 for N, 1 for O
// and 2 for E, so odd_even is 1 and 2; none_odd starts with -1, no row at all, while none_none is
// row 0 twice.
INSTANTIATE_TEST_SUITE_P(Rows, ParitySelections,
                         ::testing::Values(Selection{"none_odd", -1, 1},
                                           Selection{"none_none", 0, 0},
                                           Selection{"odd_even", 1, 2},
                                           Selection{"even_none", 2, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LanguageTexts, TypedParityTextSurvivesTheRebuild) {
    station().FormActivate();
    host.setText(f1::ComboRadioParity, "O");
    station().FormActivate();
    EXPECT_EQ(host.text(f1::ComboRadioParity), "O");
}

TEST_F(LanguageTexts, StatusPanel3FollowsTheConnection) {
    station().FormActivate();
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "Disconnect...");
    openThroughDialog();
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "Connect...");
    // With the port open, an activation must write the connected text again, not the
    // "Disconnect..." it wrote before.
    station().FormActivate();
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "Connect...");
    station().link().closeByUser();
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "Disconnect");  // the close's own word
    station().FormActivate();
    EXPECT_EQ(host.text(f1::StatusPanel(3)), "Disconnect...");
}

TEST_F(LanguageTexts, Button1FollowsTheReceiveDisplay) {
    station().FormActivate();
    EXPECT_EQ(host.text(f1::Button1), "Stop Display");
    // Two toggles bring the display back to running, yet the button then reads "Stop Displsy", not
    // the "Stop Display" of the first activation, so its text depends on more than the paused
    // state. The activations must not change that state themselves.
    station().terminal().toggleDisplayPause();  // stop
    station().FormActivate();
    EXPECT_EQ(host.text(f1::Button1), "continue");
    EXPECT_TRUE(station().terminal().monitor().displayPaused());
    station().terminal().toggleDisplayPause();  // go on
    station().FormActivate();
    EXPECT_EQ(host.text(f1::Button1), "Stop Displsy");
    EXPECT_FALSE(station().terminal().monitor().displayPaused());
}

}  // namespace
}  // namespace srdo
