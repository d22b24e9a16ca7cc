#pragma once
// The frames of the panel download exchange and the checks of its replies.
// Shared by the downloader and the virtual panel, so both speak one wire format.
#include "core/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grix {

using Bytes = std::vector<std::uint8_t>;
using BurnConstant = std::array<std::uint8_t, 5>;

inline constexpr int kPageSize = 128;
inline constexpr std::uint8_t kFrameStart0 = 0x05;
inline constexpr std::uint8_t kFrameStart1 = 0x02;
inline constexpr std::uint8_t kFrameEnd = 0x03;

// Command and sub-command bytes (frame bytes 2 and 3).
inline constexpr std::uint8_t kCmdWrite = 0x83, kSubWrite = 0x40;
inline constexpr std::uint8_t kCmdRead = 0x03, kSubRead = 0x80;
inline constexpr std::uint8_t kCmdBurn = 0x08, kSubBurn = 0xC1;

inline constexpr std::size_t kWriteFrameLength = 135;
inline constexpr std::size_t kReadFrameLength = 7;
inline constexpr std::size_t kBurnFrameLength = 12;
inline constexpr std::size_t kStatusReplyLength = 8;
inline constexpr std::size_t kReadReplyLength = 135;

// Low 8 bits of the sum of the bytes.
std::uint8_t byteSum(std::span<const std::uint8_t> bytes);

Bytes writePageFrame(int page, std::span<const std::uint8_t> data128);
Bytes readPageFrame(int page);
Bytes burnFrame(int pagesSent, const BurnConstant &constant);

// Reply to a write or burn frame: accepted when byte 5 (the status) is 0 and
// byte 6 is the sum of bytes 2..5.
bool statusReplyAccepted(std::span<const std::uint8_t> reply);
// Reply to a read frame: bytes 5..132 must equal the page and byte 133 must be
// 0x103 + page + the sum of the data, low 8 bits.
bool readReplyAccepted(std::span<const std::uint8_t> reply, int page, std::span<const std::uint8_t> expected128);

// The panel side: replies as a panel sends them.
Bytes statusReply(std::uint8_t command, std::uint8_t sub, std::uint8_t argument, std::uint8_t status);
Bytes readReply(int page, std::span<const std::uint8_t> data128);

// A complete frame as the panel receives it.
struct ParsedFrame {
    enum class Kind { Write, Read, Burn } kind = Kind::Write;
    std::uint8_t page = 0;   // write/read: page byte; burn: pages sent
    Bytes data;              // write: the 128 page bytes
    BurnConstant constant{}; // burn: the constant sent
};
// Expected total length of a frame whose command byte is `command`, 0 for an
// unknown command.
std::size_t frameLengthForCommand(std::uint8_t command);
// Checks start, end and checksum; failure names what is wrong.
Result<ParsedFrame> parseFrame(std::span<const std::uint8_t> frame);

// The burn constant is kept as 10 hex digits, two per byte in order.
Result<BurnConstant> parseBurnConstant(std::string_view hex);
std::string formatBurnConstant(const BurnConstant &constant);

} // namespace grix
