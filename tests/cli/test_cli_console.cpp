// srdo-cli's console: where each message goes, in which language, what it says under
// it, and what it keeps of them when quiet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/Console.h"
#include "core/TickClock.h"
#include "serial/PortTable.h"
#include "sim/FakeSerialPort.h"

namespace srdo {
namespace {

// What was written to a stream so far.
std::string contents(std::FILE* f) {
    // Output still in the stdio buffer is pushed out first, and the rewind is also what C requires
    // between writing a stream and reading it.
    std::fflush(f);
    std::rewind(f);
    std::string all;
    char buf[256];
    // A short last block appends just its n bytes, and the next fread returns 0 and ends the loop.
    // The position is then back at the end of the file.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    return all;
}

// A console writing into two files of its own.
struct ConsoleStreams {
    ConsoleStreams() = default;
    // The destructor closes both files, so a copy would close them a second time.
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;
    ~ConsoleStreams() {
        std::fclose(err);
        std::fclose(out);
    }
    // Both files stand before console because members are initialised in this order, and console
    // is handed the open streams.
    std::FILE* err = std::tmpfile();
    std::FILE* out = std::tmpfile();
    Console console{err, out};
};

TEST(CliConsole, ResultMessagesGoToStdoutTheOthersToStderrInTheLanguageInForce) {
    struct Case {
        bool english;
        bool result;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "english " << c.english << " result " << c.result);
        ConsoleStreams f;
        f.console.setEnglish(c.english);
        if (c.result)
            f.console.resultMessage(Msg::WriteCorrect);
        else
            f.console.message(Msg::WriteCorrect);
        // The expected text comes from the same messageText lookup, so the case checks stream,
        // language and the closing newline, not the wording.
        const std::string line = messageText(Msg::WriteCorrect, c.english) + "\n";
        EXPECT_EQ(contents(c.result ? f.out : f.err), line);
        EXPECT_EQ(contents(c.result ? f.err : f.out), "");
    }
}

TEST(CliConsole, NoticeIsTheMessageWithItsDetailUnderIt) {
    ConsoleStreams f;
    Console& console = f.console;
    // The language is never set here, so the English text expected below also pins the console's
    // default.
    console.tell(Notice{Msg::PermissionDenied, "/dev/ttyUSB0", {"held by 42 minicom", "join"}});
    EXPECT_EQ(contents(f.err), messageText(Msg::PermissionDenied, true, "/dev/ttyUSB0") +
                                   "\nheld by 42 minicom\njoin\n");
    EXPECT_EQ(contents(f.out), "");
}

TEST(CliConsole, QuietPrintsNothingButKeepsTheMessagesShown) {
    ConsoleStreams f;
    Console& console = f.console;
    console.setQuiet(true);
    const std::size_t mark = console.messageMark();
    EXPECT_EQ(console.lastMessageSince(mark), std::nullopt);
    console.tell(Notice{Msg::PortOpenError, {}, {"why"}});
    console.message(Msg::ReadCorrect);
    console.explain("a line");
    EXPECT_EQ(console.lastMessageSince(mark), Msg::ReadCorrect);
    // tell and message each move the mark by one, while the detail "why" and the explain line do
    // not count: two messages, so mark + 2.
    EXPECT_EQ(console.messageMark(), mark + 2);
    EXPECT_EQ(console.lastMessageSince(mark + 2), std::nullopt);
    EXPECT_EQ(contents(f.err), "");
    EXPECT_EQ(contents(f.out), "");
}

TEST(CliConsole, TellsWhatThePortAndTheDataTerminalSay) {
    ConsoleStreams f;
    Console& console = f.console;
    // Each object is built from ones declared above it. Locals go in reverse order, so the console
    // outlives the link and terminal it follows.
    FakeBus bus;
    FakeSerialPort port(bus);
    TickClock clock;
    PortTable table({"/dev/fake0"}, false);
    PortLink link(clock, port, table);
    DataTerminal terminal(clock, link);
    console.follow(link);
    console.follow(terminal);
    // The notices are raised by hand, with no port opened. Their detail is empty, so each gives a
    // single line, in the order raised.
    link.notice.notify(Notice{Msg::PortLost, "COM1 /dev/fake0", {}});
    terminal.capture().notice.notify(Notice{Msg::CsvWriteFailed, "x.csv", {}});
    EXPECT_EQ(contents(f.err), messageText(Msg::PortLost, true, "COM1 /dev/fake0") + "\n" +
                                   messageText(Msg::CsvWriteFailed, true, "x.csv") + "\n");
}

}  // namespace
}  // namespace srdo
