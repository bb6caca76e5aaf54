/*
 * Drives the Qt host through the Host interface and looks at the result in the real widgets, in
 * FakeHost, or in both. Several tests apply the same calls to both hosts and compare what reads
 * back, since code tested on the plain host relies on the window behaving alike. Text decoding is
 * tested apart from any window. Message boxes are modal, so their answer is arranged before the
 * call that opens them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "ShellFixture.h"
#include "app/QtHost.h"
#include "tests/support/FakeHost.h"
#include "ui_Form1.h"

namespace srdo {
namespace {

namespace f1 = ctl::form1;

QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Decodes the pieces as successive polls would, with partial and cr carried from one call to the
// next. That is how a character or a CR LF cut between two pieces still comes out whole. Bytes
// left in partial after the last piece are not added to the result, so a case should end on a
// complete character.
QString decodeAll(const std::vector<std::string>& pieces) {
    std::string partial;
    bool cr = false;
    QString out;
    for (const auto& p : pieces) out += decodeReceived(p, partial, cr);
    return out;
}

TEST(DecodeReceived, BytesBecomeText) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        QString shown;
    };
    // Bytes that form no valid UTF-8 are shown one by one as Latin-1. In the invalid byte case
    // \xe9 could start a three-byte character, so it can't be settled until the next piece brings
    // "z", and then it becomes é. Some literals are split in two because a hex escape takes in
    // every hex digit that follows: "\xffb" would be read as one escape. The nul case passes a
    // length, as the string would otherwise end at the zero byte.
    const Case cases[] = {
        {"ascii", {"abc"}, Q("abc")},
        {"utf8", {"\xe4\xb8\xad\xe6\x96\x87"}, Q("中文")},
        {"utf8 cut between polls", {"\xe4\xb8", "\xad!"}, Q("中!")},
        {"four-byte cut twice", {"\xf0\x9f", "\x93", "\xa1"}, QString::fromUcs4(U"\U0001F4E1", 1)},
        {"invalid byte as Latin-1",
         {"a\xff"
          "b\xe9",
          "z"},
         Q("a\u00ffb\u00e9z")},
        {"broken sequence",
         {"\xe4"
          "A"},
         Q("\u00e4A")},
        {"overlong", {"\xc0\xaf"}, Q("\u00c0\u00af")},
        {"crlf, lf, cr", {"a\r\nb\nc\rd"}, Q("a\nb\nc\nd")},
        {"crlf cut between polls", {"a\r", "\nb"}, Q("a\nb")},
        {"two crs", {"a\r\rb"}, Q("a\n\nb")},
        {"nul", {std::string("a\0b", 3)}, Q("a\ufffdb")},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.pieces), c.shown) << c.name;
}

class QtHostTest : public ShellFixture {};

// The window host and the plain host keep memos alike.
TEST_F(QtHostTest, MemosBehaveLikeTheFakeHost) {
    FakeHost fake;
    QtHost& qt = host();
    const Control memo = f1::Memo_Rec;
    // Compares the memo on both hosts in three ways, because text, lines and line count could
    // disagree about an unfinished last line or a final line break.
    auto same = [&](const char* step) {
        EXPECT_EQ(qt.text(memo), fake.text(memo)) << step;
        EXPECT_EQ(qt.lines(memo), fake.lines(memo)) << step;
        EXPECT_EQ(qt.lineCount(memo), fake.lineCount(memo)) << step;
    };
    // The casts give the braced list one element type, Host*, which the loop needs to treat both
    // hosts alike.
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)}) h->setText(memo, "");
    same("empty");
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)})
        h->appendText(memo, "one\r\ntwo\r\n");
    same("two lines");
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)})
        h->appendText(memo, "three");
    same("unfinished third");
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)})
        h->removeFirstLines(memo, 2);
    same("first two removed");
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)})
        h->setText(memo, "a\r\nb\r\nc\r\n");
    same("set");
    // Asks for more lines than the three there are, which must empty the memo and not fail.
    for (Host* h : {static_cast<Host*>(&qt), static_cast<Host*>(&fake)})
        h->removeFirstLines(memo, 9);
    same("all removed");
}

TEST_F(QtHostTest, AppendKeepsTheEndInView) {
    auto* memo = windows().Form1->findChild<QPlainTextEdit*>("Memo_Rec");
    windows().Form1->show();
    std::string many;
    for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + "\r\n";
    host().appendText(f1::Memo_Rec, many);
    // Appended text waits for the memo's refresh. Flushing puts it into the document now, and the
    // events run next let the layout and scroll range settle before the last append.
    host().flushMemos();
    QCoreApplication::processEvents();
    host().appendText(f1::Memo_Rec, "last");
    host().flushMemos();  // the refresh
    // Without a range to scroll, the comparison below would hold trivially as 0 equals 0.
    EXPECT_GT(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
}

TEST_F(QtHostTest, CheckBoxSetFromCodeRunsItsClickHandlerOnce) {
    shell().start();
    shell().station().portDialog().Button1Click();  // COM1 open
    ASSERT_TRUE(shell().station().link().PortHandleValid());
    host().setText(f1::Memo_Trtt, "ping");
    host().setChecked(f1::Check_AutoTrtt, true);
    EXPECT_TRUE(host().timerOn(TimerId::AutoSend));  // auto send started
    // The timer is the trace the click handler leaves. Switching it off while the box stays
    // checked means a second run of the handler would show as the timer being on again.
    host().setTimer(TimerId::AutoSend, false);
    host().setChecked(f1::Check_AutoTrtt, true);  // no change: no handler
    EXPECT_FALSE(host().timerOn(TimerId::AutoSend));
    host().setChecked(f1::Check_AutoTrtt, false);
    EXPECT_FALSE(host().checked(f1::Check_AutoTrtt));
}

TEST_F(QtHostTest, ListsMatchTheFakeHostsRules) {
    const Control list = f1::ComboRadioSerBaud;
    host().setItems(list, {"a", "b"});
    EXPECT_EQ(host().index(list), -1);
    EXPECT_EQ(host().text(list), "");
    host().setIndex(list, 1);
    EXPECT_EQ(host().text(list), "b");
    // An index past the last row clears the selection; it neither keeps row 1 nor stops at the
    // nearest row.
    host().setIndex(list, 7);
    EXPECT_EQ(host().index(list), -1);
    EXPECT_EQ(host().text(list), "");
}

// An editable list typed into: its value is what the field shows, a text that is no
// row is no selection, and Enter adds no row. The host of plain values agrees, with
// setText standing for the typing.
TEST_F(QtHostTest, ATypedListFieldIsTheListsValueOnBothHosts) {
    FakeHost fake;
    fake.loadLayoutDefaults();
    const Control list = f1::ComboChnn;
    auto* cb = windows().Form1->ui().ComboChnn;
    struct Step {
        const char* name;
        int select;        // >= 0: chosen from the list
        const char* type;  // else typed over the field's text
        bool enter;
        int index;
    };
    // The steps build on each other, each starting from the field the one before left. "NO.7" is
    // typed but equals the text of a row, so it counts as selecting row 6, while "NO.9" matches
    // none and gives -1.
    const Step steps[] = {
        {"chosen", 4, nullptr, false, 4},         {"NO.9 typed", -1, "NO.9", false, -1},
        {"NO.9 and Enter", -1, "NO.9", true, -1}, {"emptied", -1, "", false, -1},
        {"NO.7 typed", -1, "NO.7", false, 6},     {"chosen again", 1, nullptr, false, 1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        if (st.select >= 0) {
            host().setIndex(list, st.select);
            fake.setIndex(list, st.select);
        } else {
            // Selecting everything and pressing Backspace clears the old text first. In the
            // "emptied" step this does all the work, as there are no characters to type after it.
            cb->lineEdit()->selectAll();
            QTest::keyClick(cb->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(cb->lineEdit(), QString::fromUtf8(st.type));
            if (st.enter) QTest::keyClick(cb->lineEdit(), Qt::Key_Return);
            fake.setText(list, st.type);
        }
        EXPECT_EQ(host().index(list), st.index);
        EXPECT_EQ(fake.index(list), st.index);
        // A null type marks a step that chooses a row, and its text is looked up in the list. The
        // "emptied" step has an empty string, not null, so the expected text is empty there.
        const std::string shown = st.type ? st.type : fake.items(list)[std::size_t(st.select)];
        EXPECT_EQ(host().text(list), shown);
        EXPECT_EQ(fake.text(list), shown);
        // Qt's editable combo box can insert the typed text as a new row on Enter; the count
        // staying at 8 shows that it did not.
        EXPECT_EQ(cb->count(), 8);
    }
}

TEST_F(QtHostTest, DialogCarriesTheProgramTitleAndOneOk) {
    QString title, text;
    answerNextBox(QMessageBox::Ok, &title, &text);
    EXPECT_EQ(host().message(Msg::ReadCorrect), MsgResult::Ok);
    EXPECT_EQ(title, "srdo");
    EXPECT_EQ(text, "Read correct!");
}

TEST_F(QtHostTest, SystemBoxCarriesItsCaptionAndItsButtons) {
    // With false the shell speaks Chinese, so the caption and text expected below are the Chinese
    // ones.
    shell(false);
    QString title, text;
    answerNextBox(QMessageBox::Retry, &title, &text);
    EXPECT_EQ(host().message(Msg::ReadError), MsgResult::Retry);
    EXPECT_EQ(title, "读参数");
    EXPECT_EQ(text, "参数读取失败");
    // The same message is answered a second time with the other button, to show that the result
    // follows the button pressed.
    answerNextBox(QMessageBox::Cancel);
    EXPECT_EQ(host().message(Msg::ReadError), MsgResult::Cancel);
}

TEST_F(QtHostTest, TimersTickWhileAMessageIsUp) {
    int ticks = 0;
    // Replaces the shell's own tick handler, so these ticks are counted here and do not reach the
    // station.
    host().onTick = [&](TimerId id) {
        if (id != TimerId::ReceivePoll) return;
        // The box is closed by the tick itself: it came while the box was up.
        if (++ticks == 2)
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
    };
    host().setTimer(TimerId::ReceivePoll, true);
    host().message(Msg::NoRespond);
    EXPECT_GE(ticks, 2);
}

TEST_F(QtHostTest, HintsAndCaptionsOfMenus) {
    // Hint addresses the button's tool tip through the same setText call that otherwise sets a
    // control's text.
    host().setText(Hint(f1::Speed_R), "Read Para");
    EXPECT_EQ(windows().Form1->ui().Speed_R->toolTip(), "Read Para");
    host().setText(f1::FIle_M, "File(&F)");
    // The ampersand marks the shortcut letter in Qt menus, and it must read back as part of the
    // caption.
    EXPECT_EQ(host().text(f1::FIle_M), "File(&F)");
    host().setVisible(f1::Test_M, true);
    EXPECT_TRUE(host().visible(f1::Test_M));
}

TEST_F(QtHostTest, ColourOfAFieldFlips) {
    const Control dis = ctl::form_test::EditDis;
    // The starting colour is checked first, so the two changes after it are known to come from
    // setColour.
    EXPECT_EQ(host().colour(dis), Colour::WindowText);
    host().setColour(dis, Colour::Red);
    EXPECT_EQ(host().colour(dis), Colour::Red);
    host().setColour(dis, Colour::HotLight);
    EXPECT_EQ(host().colour(dis), Colour::HotLight);
}

}  // namespace
}  // namespace srdo
