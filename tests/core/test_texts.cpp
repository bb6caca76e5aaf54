/*
 * Checks the message and text tables in English and Chinese, and how arguments get into them.
 * messageForm() gives a message's text with its caption, buttons and kind of box, and text() gives
 * a plain string; both still hold their numbered places. messageText() and fillText() put the
 * arguments in. Two tests walk the whole enumerations, and the others pin chosen entries.
 */
#include <gtest/gtest.h>

#include "core/Texts.h"

namespace srdo {
namespace {

TEST(Texts, EveryMessageHasBothLanguages) {
    // Count_ ends the walk, so the values must run from 0 without gaps and a new message must
    // stand before Count_ to be checked.
    for (int i = 0; i < static_cast<int>(Msg::Count_); ++i) {
        auto id = static_cast<Msg>(i);
        for (bool en : {true, false}) {
            MessageForm f = messageForm(id, en);
            EXPECT_FALSE(f.text.empty()) << "message " << i << (en ? " en" : " zh");
            // Only a system box has to have a caption; a dialog may leave it empty, as
            // PleaseInputDatas does in Chinese.
            if (f.show == Show::SystemBox) {
                EXPECT_FALSE(f.caption.empty()) << "message " << i;
            }
        }
    }
}

TEST(Texts, EveryTextHasBothLanguages) {
    for (int i = 0; i < static_cast<int>(Txt::Count_); ++i) {
        const auto id = static_cast<Txt>(i);
        EXPECT_FALSE(text(id, true).empty()) << "text " << i;
        EXPECT_FALSE(text(id, false).empty()) << "text " << i;
    }
    // The capture and chart texts that carry arguments carry them in both languages.
    for (Txt id : {Txt::CaptureAskLog, Txt::LatencySummary})
        for (bool en : {true, false})
            EXPECT_NE(text(id, en).find("%1"), std::string_view::npos) << static_cast<int>(id);
    // LatencySummary takes several arguments, so its fourth place is looked for as well: a
    // translation without it would not show that value.
    for (bool en : {true, false})
        EXPECT_NE(text(Txt::LatencySummary, en).find("%4"), std::string_view::npos);
    // The monitor's test with a full device waits for this same sentence on stderr, so a new
    // wording has to change in both places.
    EXPECT_EQ(messageText(Msg::CaptureFailed, true, "/dev/full: No space left on device"),
              "Capture stopped: /dev/full: No space left on device");
}

TEST(Texts, MessageFormsFollowTheLanguageRule) {
    // The kind of box is compared in both languages, the caption and buttons in Chinese only.
    // ReadError, for example, is a dialog in English but a system box with Retry and Cancel in
    // Chinese.
    struct Case {
        Msg id;
        Show en;
        Show zh;
        const char* zhCaption;
        Buttons zhButtons;
    };
    const Case cases[] = {
        {Msg::NoIdlePort, Show::SystemBox, Show::SystemBox, "CommError", Buttons::Ok},
        {Msg::PortSetError, Show::SystemBox, Show::SystemBox, "Set_Error", Buttons::Ok},
        {Msg::ReadError, Show::Dialog, Show::SystemBox, "读参数", Buttons::RetryCancel},
        {Msg::WriteError, Show::Dialog, Show::SystemBox, "写参数", Buttons::RetryCancel},
        {Msg::ConnectError, Show::Dialog, Show::SystemBox, "参数", Buttons::Ok},
        {Msg::PortNotOpenedAuto, Show::SystemBox, Show::SystemBox, "ERROR", Buttons::Ok},
        {Msg::PleaseInputDatas, Show::Dialog, Show::Dialog, "", Buttons::Ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageForm(c.id, true).show, c.en);
        MessageForm zh = messageForm(c.id, false);
        EXPECT_EQ(zh.show, c.zh);
        EXPECT_EQ(zh.caption, c.zhCaption);
        EXPECT_EQ(zh.buttons, c.zhButtons);
    }
    // Here the kind of box is the same in both languages and the caption is not: "Write" in
    // English, "ERROR" in Chinese.
    EXPECT_EQ(messageForm(Msg::PortNotOpenedAuto, true).caption, "Write");
}

TEST(Texts, ArgumentIsFilledIn) {
    EXPECT_EQ(messageText(Msg::PermissionDenied, true, "/dev/ttyUSB0"),
              "Permission denied: /dev/ttyUSB0 (join the dialout group)");
    // This message has no place for an argument, so the one given is dropped and not added at the
    // end.
    EXPECT_EQ(messageText(Msg::ReadCorrect, true, "ignored"), "Read correct!");
    EXPECT_EQ(text(Txt::StopDisplsy, true), "Stop Displsy");
    EXPECT_EQ(text(Txt::Connecting, false), "连接中...");
}

TEST(Texts, NumberedArgumentsAreFilledInOrder) {
    // Places count from 1 while the list counts from 0: %1 takes "channel", %2 takes "4" and %3
    // takes "3".
    EXPECT_EQ(fillText("%1: written %2, read back %3", {"channel", "4", "3"}),
              "channel: written 4, read back 3");
    // A place without an argument, and a lone %, stay as they are.
    EXPECT_EQ(fillText("%1 and %2 at 50%", {"a"}), "a and %2 at 50%");
    // Every production text that takes arguments takes them in both languages.
    const std::pair<Txt, const char*> places[] = {
        {Txt::ProfileBadValue, "%2"}, {Txt::ProfileVersion, "%2"}, {Txt::ProfileOtherModel, "%2"},
        {Txt::VerifyField, "%3"},     {Txt::BatchSummary, "%2"},   {Txt::ResultVerifyFailed, "%1"},
    };
    // Only the place listed beside each text is looked for, such as %3 for VerifyField.
    for (const auto& [id, last] : places)
        for (bool en : {true, false})
            EXPECT_NE(text(id, en).find(last), std::string_view::npos) << static_cast<int>(id);
    // The unfilled form is searched, because messageText() would already have replaced %1.
    for (Msg id : {Msg::ProfileProblem, Msg::VerifyFailed, Msg::RadioFoundAt, Msg::BatchProblem})
        for (bool en : {true, false})
            EXPECT_NE(messageForm(id, en).text.find("%1"), std::string_view::npos)
                << static_cast<int>(id);
}

}  // namespace
}  // namespace srdo
