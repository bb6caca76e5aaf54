// The receive memo's document takes what was appended at its refresh, not at each
// append; whatever reads the memo through the host sees every append and every trim at
// once, as the host of plain values does.
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <variant>

#include "tests/app/ShellFixture.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

namespace f1 = ctl::form1;

class ReceiveMemoRefresh : public ShellFixture {
protected:
    QPlainTextEdit* memo() { return windows().Form1->findChild<QPlainTextEdit*>("Memo_Rec"); }
};

TEST_F(ReceiveMemoRefresh, TheDocumentTakesWaitingTextAtTheRefreshOrAtARead) {
    shell();
    windows().Form1->show();
    std::string many;
    for (int i = 0; i < 50; ++i) many += "line " + std::to_string(i) + "\r\n";
    host().appendText(f1::Memo_Rec, many);
    EXPECT_EQ(memo()->toPlainText(), "") << "waits for the refresh";
    EXPECT_EQ(host().lineCount(f1::Memo_Rec), 50);
    EXPECT_EQ(memo()->toPlainText(), "") << "counting lines puts nothing in";
    host().flushMemos();  // the refresh
    EXPECT_EQ(memo()->document()->blockCount(), 51);
    QScrollBar* bar = memo()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the end is in view";

    host().appendText(f1::Memo_Rec, "last");
    host().removeFirstLines(f1::Memo_Rec, 10);
    EXPECT_EQ(memo()->document()->blockCount(), 51) << "the trim waits too";
    EXPECT_EQ(host().lines(f1::Memo_Rec).front(), "line 10") << "a read puts both in";
    EXPECT_EQ(memo()->toPlainText().right(4), "last");
    EXPECT_EQ(memo()->document()->blockCount(), 41);
    EXPECT_EQ(memo()->document()->availableUndoSteps(), 0);
}

// Appends and trims that wait, read back through the window's host and through the host
// of plain values: the line count before anything is put in, then the text and lines.
TEST_F(ReceiveMemoRefresh, WaitingAppendsAndTrimsReadLikeThePlainHost) {
    struct Append {
        const char* text;
    };
    struct Trim {
        int lines;
    };
    struct Set {
        const char* text;
    };
    using Op = std::variant<Append, Trim, Set>;
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool plainAgrees = true;  // the plain host keeps a lone CR inside its line
    };
    const Case cases[] = {
        {"appends only", {Append{"one\r\ntwo\r\n"}, Append{"three"}}},
        {"CR LF cut between appends", {Append{"a\r"}, Append{"\nb"}}},
        {"lone CRs", {Append{"a\r"}, Append{"\nb\r"}, Append{"\r"}, Trim{1}}, false},
        {"empty lines", {Append{"\r\n\r\n"}}},
        {"trim of whole lines in the document",
         {Set{"a\r\nb\r\nc\r\n"}, Append{"d\r\ne"}, Trim{2}}},
        {"trim into the waiting text", {Set{"a\r\nb"}, Append{"\r\nc\r\nd"}, Trim{3}}},
        {"trim of more than all", {Append{"x\r\ny"}, Trim{9}}},
        {"trims and appends in turn",
         {Set{"1\r\n2\r\n3\r\n4\r\n"}, Trim{1}, Append{"5"}, Trim{2}, Append{"\r\n6\r\n"}}},
        {"open last line of the document", {Set{"a\r\nb"}, Append{"c"}, Trim{1}}},
        {"set drops what waits", {Append{"gone\r\n"}, Trim{1}, Set{"kept"}, Append{"!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost fake;
        std::vector<Host*> hosts{&host(), &fake};
        for (Host* h : hosts) h->setText(f1::Memo_Rec, "");
        for (const Op& op : c.ops)
            for (Host* h : hosts) {
                if (auto* a = std::get_if<Append>(&op)) h->appendText(f1::Memo_Rec, a->text);
                if (auto* t = std::get_if<Trim>(&op)) h->removeFirstLines(f1::Memo_Rec, t->lines);
                if (auto* s = std::get_if<Set>(&op)) h->setText(f1::Memo_Rec, s->text);
            }
        // Counted before the refresh, then from the document itself.
        const int waiting = host().lineCount(f1::Memo_Rec);
        host().flushMemos();
        EXPECT_EQ(waiting, host().lineCount(f1::Memo_Rec));
        if (!c.plainAgrees) continue;
        EXPECT_EQ(waiting, fake.lineCount(f1::Memo_Rec));
        EXPECT_EQ(host().lines(f1::Memo_Rec), fake.lines(f1::Memo_Rec));
        EXPECT_EQ(host().text(f1::Memo_Rec), fake.text(f1::Memo_Rec));
    }
}

// The receive poll on the window and on the plain host, fed the same bytes with Auto Cls
// on (no lone CR, which only the window breaks at): after every poll the same lines,
// trimmed at the same place, though the window's document is refreshed only now and then.
TEST_F(ReceiveMemoRefresh, AutoClsCutsAtTheSamePlaceAsOnThePlainHost) {
    Station& st = shell().station();
    host().setIndex(ctl::serial_form::Comb_ComNo, 0);
    st.portDialog().Button1Click();
    ASSERT_TRUE(st.link().PortHandleValid());

    FakeBus plainBus;
    plainBus.add("/dev/fake0");
    FakeSerialPort plainPort{plainBus};
    FakeHost plain;
    plain.loadLayoutDefaults();
    Station other(plain, plainPort, table);
    plain.setIndex(ctl::serial_form::Comb_ComNo, 0);
    other.portDialog().Button1Click();
    ASSERT_TRUE(other.link().PortHandleValid());

    for (Station* s : {&st, &other}) s->host().setChecked(f1::Check_AutoClr, true);
    for (bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hex" : "text");
        for (Station* s : {&st, &other}) s->host().setChecked(f1::Check_RecHex, hex);
        for (int poll = 0; poll < 120; ++poll) {
            std::string piece;
            for (int i = 0; i < 1 + poll % 7; ++i)
                piece += "poll " + std::to_string(poll) + (i % 3 == 2 ? "\n" : "\r\n");
            if (poll % 5 == 0) piece += std::string(1500, 'x');  // breaks at the longest line
            const std::vector<std::uint8_t> bytes(piece.begin(), piece.end());
            bus.find("/dev/fake0")->deliver(bytes);
            plainBus.find("/dev/fake0")->deliver(bytes);
            st.onTimer(TimerId::ReceivePoll);
            other.onTimer(TimerId::ReceivePoll);
            ASSERT_EQ(host().lineCount(f1::Memo_Rec), plain.lineCount(f1::Memo_Rec))
                << "poll " << poll;
            if (poll % 10 == 9) {
                ASSERT_EQ(host().lines(f1::Memo_Rec), plain.lines(f1::Memo_Rec)) << "poll " << poll;
            }
        }
        EXPECT_EQ(host().lineCount(f1::Memo_Rec), ReceiveMonitor::kLinesAutoClr);
        EXPECT_EQ(host().text(f1::Memo_Rec), plain.text(f1::Memo_Rec));
        EXPECT_EQ(host().text(f1::StatusPanel(5)), plain.text(f1::StatusPanel(5)));
    }
}

// While a stream comes, the byte counter's panel holds its new text at once and is
// painted with the memo's refresh.
TEST_F(ReceiveMemoRefresh, TheCounterPanelIsPaintedWithTheRefresh) {
    Station& st = shell().station();
    host().setIndex(ctl::serial_form::Comb_ComNo, 0);
    st.portDialog().Button1Click();
    ASSERT_TRUE(st.link().PortHandleValid());
    auto* panel = windows().Form1->findChild<QLabel*>(QStringLiteral("StatusBar1_5"));
    ASSERT_NE(panel, nullptr);
    host().setText(f1::StatusPanel(5), "RX : 0");
    EXPECT_TRUE(panel->updatesEnabled()) << "no stream: painted at once";
    for (int poll = 1; poll <= 3; ++poll) {
        bus.find("/dev/fake0")->deliver({'a', 'b'});
        st.onTimer(TimerId::ReceivePoll);
        EXPECT_EQ(panel->text().toStdString(), "RX : " + std::to_string(2 * poll));
        EXPECT_FALSE(panel->updatesEnabled()) << "painted at the refresh";
    }
    host().flushMemos();  // the refresh
    EXPECT_TRUE(panel->updatesEnabled());
    EXPECT_EQ(host().text(f1::Memo_Rec), "ababab");
}

// The memo's scroll bar is marked as painting all of its area, so what lies under it is
// not painted again; it must leave nothing of the background unpainted.
TEST_F(ReceiveMemoRefresh, TheScrollBarPaintsAllOfItsArea) {
    shell();
    windows().Form1->show();
    QScrollBar* bar = memo()->verticalScrollBar();
    ASSERT_TRUE(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    std::string many;
    for (int i = 0; i < 300; ++i) many += "line\r\n";
    for (const char* add : {"", many.c_str()}) {
        host().appendText(f1::Memo_Rec, add);
        host().flushMemos();
        QImage img(bar->size(), QImage::Format_ARGB32);
        const QColor marker(255, 0, 255);
        img.fill(marker);
        bar->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        int unpainted = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) unpainted += img.pixelColor(x, y) == marker;
        EXPECT_EQ(unpainted, 0) << "range " << bar->maximum();
    }
}

}  // namespace
}  // namespace srdo
