// The radio's command frames and the fixed command catalogue.
//
// Frame layout (requests and replies alike):
//   0: 0x55   1: 0xAA   2: LEN   3: command code   4 .. LEN+1: data
//   LEN+2, LEN+3: checksum, high byte first
// LEN counts the bytes from offset 2 to the last data byte, so a frame is LEN + 4 bytes.
// The checksum is the plain 16-bit sum of those LEN bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace srdo {

namespace frame {
inline constexpr std::uint8_t Header0 = 0x55;
inline constexpr std::uint8_t Header1 = 0xAA;
inline constexpr std::size_t LenOffset = 2;
inline constexpr std::size_t CodeOffset = 3;
inline constexpr std::size_t DataOffset = 4;
// Bytes around the LEN counted bytes: the two header bytes and the two checksum bytes.
inline constexpr std::size_t Overhead = 4;
// LEN range of an acceptable received frame (7 to 33 bytes in all).
inline constexpr unsigned MinLen = 3;
inline constexpr unsigned MaxLen = 29;
inline constexpr std::size_t MaxFrameBytes = MaxLen + Overhead;
// The longest write request (WriteChannelRequest, LEN 6).
inline constexpr std::size_t WriteRequestBytes = 10;
// Every reply read takes at most this many waiting bytes.
inline constexpr std::size_t ReceiveBufferBytes = 100;
}  // namespace frame

// Command codes.
namespace cmd {
inline constexpr std::uint8_t SetChannel = 0x07;
inline constexpr std::uint8_t Control = 0x20;  // followed by a second code byte
inline constexpr std::uint8_t ReadAirRate = 0x23;
inline constexpr std::uint8_t ReadChannel = 0x24;
inline constexpr std::uint8_t ReadId = 0x26;
inline constexpr std::uint8_t Identify = 0x27;
inline constexpr std::uint8_t SetSerial = 0x28;
inline constexpr std::uint8_t SetId = 0x32;
inline constexpr std::uint8_t WriteRegister = 0x88;
inline constexpr std::uint8_t ReadRegister = 0x99;
// Second code byte after Control.
inline constexpr std::uint8_t SetAirRate = 0x05;
inline constexpr std::uint8_t TxTest = 0x08;  // data 0x00 start, 0x03 transmit frequency
inline constexpr std::uint8_t EndTxTest = 0x09;
inline constexpr std::uint8_t Ack = 0x00;
}  // namespace cmd

// The sum of the LEN bytes from offset 2 on; frame must hold at least LEN + 2 bytes.
std::uint16_t FrameChecksum(const std::uint8_t* frame);
// Complete an outgoing frame whose bytes 0 .. LEN+1 are set: write the checksum into
// bytes LEN+2 and LEN+3. The caller sends LEN + 4 bytes; buf must hold that many.
void StampChecksum(std::uint8_t* buf);
// True when the first bytes of data (of which `received` were actually read) form an
// acceptable frame: the two header bytes, LEN 3..29, the whole frame within the bytes
// received, and a matching checksum. Bytes after the frame are not looked at.
bool ValidateFrame(const std::uint8_t* data, std::size_t received, std::uint8_t h0 = frame::Header0,
                   std::uint8_t h1 = frame::Header1);
// True exactly when at least six bytes were received and they begin with WriteAck.
bool CheckWriteAck(const std::uint8_t* data, std::size_t received);

inline constexpr int ReadStepCount = 4;
inline constexpr int WriteStepCount = 4;

// Read requests: seven bytes of a complete frame and a padding 0x00.
using ReadRow = std::array<std::uint8_t, 8>;
inline constexpr std::size_t ReadRequestBytes = 7;
inline constexpr ReadRow IdentifyRequest{0x55, 0xAA, 0x03, 0x27, 0x00, 0x00, 0x2A, 0x00};
inline constexpr ReadRow ReadAirRateRequest{0x55, 0xAA, 0x03, 0x23, 0x00, 0x00, 0x26, 0x00};
inline constexpr ReadRow ReadChannelRequest{0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27, 0x00};
inline constexpr ReadRow ReadIdRequest{0x55, 0xAA, 0x03, 0x26, 0x00, 0x00, 0x29, 0x00};
inline constexpr std::array<ReadRow, ReadStepCount> ReadCommands{
    IdentifyRequest, ReadAirRateRequest, ReadChannelRequest, ReadIdRequest};
// Bytes that must be waiting before the reply of each read step is read (LEN 4, 3, 3, 5).
inline constexpr std::array<int, ReadStepCount> ReadReplyLengths{8, 7, 7, 9};

// Write templates: header, LEN, command code and first data byte. Copied into a request
// buffer of frame::WriteRequestBytes, filled in and stamped before sending.
using WriteRow = std::array<std::uint8_t, 5>;
inline constexpr WriteRow WriteAirRateRequest{0x55, 0xAA, 0x04, 0x20, 0x05};
inline constexpr WriteRow WriteIdRequest{0x55, 0xAA, 0x05, 0x32, 0x00};
inline constexpr WriteRow WriteChannelRequest{0x55, 0xAA, 0x06, 0x07, 0x00};
inline constexpr WriteRow WriteSerialRequest{0x55, 0xAA, 0x03, 0x28, 0x00};
inline constexpr std::array<WriteRow, WriteStepCount> WriteTemplates{
    WriteAirRateRequest, WriteIdRequest, WriteChannelRequest, WriteSerialRequest};

// The radio's answer to every write request, recognised by exact comparison.
inline constexpr std::array<std::uint8_t, 6> WriteAck{0x55, 0xAA, 0x02, 0x20, 0x00, 0x22};

// Templates of the register test window. The marked bytes are set, then the frame is
// stamped with StampChecksum and LEN + 4 bytes are sent.
using TestTemplate = std::array<std::uint8_t, 10>;
inline constexpr TestTemplate ReadOneRequest{0x55, 0xAA, 0x03, 0x99, 0x00};  // 4: register
inline constexpr TestTemplate WriteOneRequest{0x55, 0xAA, 0x04,
                                              0x88, 0x00, 0x00};             // 4: reg, 5: value
inline constexpr TestTemplate ReadAllRequest{0x55, 0xAA, 0x03, 0x99, 0x00};  // 4: register
inline constexpr TestTemplate StartTestRequest{0x55, 0xAA, 0x04, 0x20, 0x08, 0x00};
inline constexpr TestTemplate EndTestRequest{0x55, 0xAA, 0x04, 0x20, 0x09, 0x00};
inline constexpr TestTemplate TxFreqRequest{0x55, 0xAA, 0x04, 0x20, 0x08, 0x03};
inline constexpr std::array<TestTemplate, 6> TestCommands{ReadOneRequest, WriteOneRequest,
                                                          ReadAllRequest, StartTestRequest,
                                                          EndTestRequest, TxFreqRequest};
// Number of registers the read-all request walks through (0 .. 32).
inline constexpr int RegisterCount = 33;

// What the answer to a request must be: its command code and its whole length in bytes.
struct ReplyShape {
    std::uint8_t code = 0;
    std::size_t bytes = 0;
};
// The reply of read step 0..3 (the identify reply at step 0): the request's own code and
// the step's ReadReplyLengths entry. A step outside 0..3 gives a shape no frame has.
ReplyShape ReadReplyShape(int step);
// The answer to every write request.
inline constexpr ReplyShape WriteAckShape{cmd::Control, WriteAck.size()};

// Where a reply stands in the bytes received since a request went out.
enum class ReplyScan {
    Wait,      // no whole frame yet
    Match,     // a whole frame of the awaited code and length starts at `at`
    Mismatch,  // a whole frame starts at `at`, but it answers something else
};
struct ReplySearch {
    ReplyScan result = ReplyScan::Wait;
    std::size_t at = 0;
    // Wait: the fewest further bytes that could complete a frame.
    std::size_t lacking = 0;
};
// Look for the first whole frame in data (n bytes received): a 55 AA header wherever it
// starts, LEN 2..29, all of its bytes received and a matching checksum. Bytes before it
// (noise on the line, a radio's power-up garbage) and headers whose frame does not check
// out are passed over. Only a frame of the shape's code and length is a Match.
ReplySearch FindReply(const std::uint8_t* data, std::size_t n, ReplyShape shape);

// Bytes a stamped frame occupies: LEN + 4.
constexpr std::size_t FrameBytes(const std::uint8_t* frame) {
    return static_cast<std::size_t>(frame[frame::LenOffset]) + frame::Overhead;
}

}  // namespace srdo
