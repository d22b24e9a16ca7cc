/*
 * Builds the frames the downloader sends, checks the panel's replies, and on the panel side builds
 * those replies and parses received frames. Every frame is 05 02, a body, a one-byte sum of the
 * body and 03. The writer and parser derive lengths and checksums the same way, so a frame built
 * here parses cleanly. Burn constants convert between 10 hex digits and 5 bytes.
 */
#include "core/download/Frames.h"

#include <algorithm>
#include <cctype>

namespace grix {

namespace {

// Wraps a frame body (command up to the last data byte) with start, checksum and end.
Bytes wrapFrame(const Bytes &body) {
    // Adds four bytes around the body: a 131-byte write body gives 135, a 3-byte read body gives 7
    // and an 8-byte burn body gives 12, matching the k...FrameLength constants. The checksum
    // covers only the body, not the start or end bytes.
    Bytes frame(body.size() + 4);
    frame[0] = kFrameStart0;
    frame[1] = kFrameStart1;
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    frame[body.size() + 2] = byteSum(body);
    frame[body.size() + 3] = kFrameEnd;
    return frame;
}

} // namespace

std::uint8_t byteSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // Only the low 8 bits are kept. For example, 0x83 + 0x40 + 0xC1 = 0x184 yields 0x84.
    return static_cast<std::uint8_t>(sum & 0xFF);
}

Bytes writePageFrame(int page, std::span<const std::uint8_t> data128) {
    // The 0xFF fill means a short data128 leaves the rest of the page as 0xFF, while longer input
    // is cut to 128 bytes.
    Bytes body(3 + kPageSize, 0xFF);
    body[0] = kCmdWrite;
    body[1] = kSubWrite;
    // Only the low 8 bits of the page number go out, so page 256 is sent as 0.
    body[2] = static_cast<std::uint8_t>(page & 0xFF);
    std::copy_n(data128.begin(), std::min<std::size_t>(data128.size(), kPageSize), body.begin() + 3);
    return wrapFrame(body);
}

// Page 1 gives 05 02 03 80 01 84 03, where 0x84 = 0x03 + 0x80 + 0x01.
Bytes readPageFrame(int page) { return wrapFrame({kCmdRead, kSubRead, static_cast<std::uint8_t>(page & 0xFF)}); }

Bytes burnFrame(int pagesSent, const BurnConstant &constant) {
    Bytes body(3 + constant.size());
    body[0] = kCmdBurn;
    body[1] = kSubBurn;
    body[2] = static_cast<std::uint8_t>(pagesSent & 0xFF);
    std::copy(constant.begin(), constant.end(), body.begin() + 3);
    return wrapFrame(body);
}

bool statusReplyAccepted(std::span<const std::uint8_t> reply) {
    // Only the first 8 bytes are examined; anything after them does not affect the result.
    if (reply.size() < kStatusReplyLength)
        return false;
    return reply[5] == 0 && reply[6] == byteSum(reply.subspan(2, 4));
}

bool readReplyAccepted(std::span<const std::uint8_t> reply, int page, std::span<const std::uint8_t> expected128) {
    // The reply's start, command and page bytes are not compared here; the page enters only
    // through the checksum term, using the caller's page value.
    if (reply.size() < kReadReplyLength || expected128.size() < static_cast<std::size_t>(kPageSize))
        return false;
    auto data = reply.subspan(5, kPageSize);
    if (!std::equal(data.begin(), data.end(), expected128.begin()))
        return false;
    // Worked case: page 2 with 128 zero bytes gives 0x103 + 2 = 0x105, so byte 133 must be 0x05.
    unsigned sum = 0x103u + static_cast<unsigned>(page) + byteSum(data);
    return reply[133] == static_cast<std::uint8_t>(sum & 0xFF);
}

Bytes statusReply(std::uint8_t command, std::uint8_t sub, std::uint8_t argument, std::uint8_t status) {
    Bytes reply{kFrameStart0, kFrameStart1, command, sub, argument, status, 0, kFrameEnd};
    // Computes byte 6 over the same bytes 2..5 that statusReplyAccepted checks, so a reply built
    // with status 0 is accepted and any other status is rejected.
    reply[6] = byteSum(std::span(reply).subspan(2, 4));
    return reply;
}

Bytes readReply(int page, std::span<const std::uint8_t> data128) {
    // With command 0x83 and sub-command 0x80 in bytes 2 and 3, the reply's
    // checksum is simply the sum of bytes 2..132.
    Bytes reply(kReadReplyLength, 0xFF);
    reply[0] = kFrameStart0;
    reply[1] = kFrameStart1;
    reply[2] = 0x83;
    reply[3] = kSubRead;
    reply[4] = static_cast<std::uint8_t>(page & 0xFF);
    std::copy_n(data128.begin(), std::min<std::size_t>(data128.size(), kPageSize), reply.begin() + 5);
    // Uses the same sum as readReplyAccepted, so a reply built from a page's data is accepted for
    // that page.
    unsigned sum = 0x103u + static_cast<unsigned>(page) + byteSum(std::span(reply).subspan(5, kPageSize));
    reply[133] = static_cast<std::uint8_t>(sum & 0xFF);
    reply[134] = kFrameEnd;
    return reply;
}

// The command byte alone fixes the frame length, which lets a receiver know how many bytes to
// collect before calling parseFrame.
std::size_t frameLengthForCommand(std::uint8_t command) {
    switch (command) {
    case kCmdWrite:
        return kWriteFrameLength;
    case kCmdRead:
        return kReadFrameLength;
    case kCmdBurn:
        return kBurnFrameLength;
    default:
        return 0;
    }
}

Result<ParsedFrame> parseFrame(std::span<const std::uint8_t> frame) {
    // At least five bytes are required so that the command, sub-command and page bytes can be read
    // before the length is known.
    if (frame.size() < 5 || frame[0] != kFrameStart0 || frame[1] != kFrameStart1)
        return Result<ParsedFrame>::failure("frame does not start with 05 02");
    std::size_t want = frameLengthForCommand(frame[2]);
    if (want == 0)
        return Result<ParsedFrame>::failure("unknown command byte");
    if (frame.size() != want)
        return Result<ParsedFrame>::failure("frame has the wrong length");
    if (frame[want - 1] != kFrameEnd)
        return Result<ParsedFrame>::failure("frame does not end with 03");
    // Checks the sum of bytes 2 up to the one before the checksum. For a 12-byte burn frame that
    // is frame[10] over frame[2..9].
    if (frame[want - 2] != byteSum(frame.subspan(2, want - 4)))
        return Result<ParsedFrame>::failure("frame checksum is wrong");
    ParsedFrame parsed;
    parsed.page = frame[4];
    switch (frame[2]) {
    case kCmdWrite:
        if (frame[3] != kSubWrite)
            return Result<ParsedFrame>::failure("unknown write sub-command");
        parsed.kind = ParsedFrame::Kind::Write;
        parsed.data.assign(frame.begin() + 5, frame.begin() + 5 + kPageSize);
        break;
    case kCmdRead:
        if (frame[3] != kSubRead)
            return Result<ParsedFrame>::failure("unknown read sub-command");
        parsed.kind = ParsedFrame::Kind::Read;
        break;
    // Only the three known commands get past frameLengthForCommand, so this branch handles burn
    // frames alone.
    default:
        if (frame[3] != kSubBurn)
            return Result<ParsedFrame>::failure("unknown burn sub-command");
        parsed.kind = ParsedFrame::Kind::Burn;
        std::copy_n(frame.begin() + 5, parsed.constant.size(), parsed.constant.begin());
        break;
    }
    return parsed;
}

Result<BurnConstant> parseBurnConstant(std::string_view hex) {
    // Exactly 10 characters, all hex digits in either case. Surrounding spaces or a "0x" prefix
    // fail the check.
    if (hex.size() != 10 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return Result<BurnConstant>::failure("the burn constant must be 10 hexadecimal digits, got \"" +
                                             std::string(hex) + "\"");
    BurnConstant constant{};
    for (std::size_t i = 0; i < constant.size(); ++i)
        constant[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return constant;
}

std::string formatBurnConstant(const BurnConstant &constant) {
    // Output is lower case, so a constant given in upper case comes back in lower case after a
    // round trip.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : constant) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace grix
