#pragma once
// The protocol data of a request and its answer, the same on TCP and RTU: a
// request is built here, and an answer is taken only when it is the answer to
// that very request (station, function, and the address and count, or the
// byte count, it answers).
#include "core/link/ModbusPlan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace grix {

using ModbusBytes = std::vector<std::uint8_t>;

// The largest write of one request: 123 registers or 1968 coils.
int modbusWriteLimit(ModbusArea a);

// Function code and data of a request (no station, no CRC, no header).
ModbusBytes modbusReadPdu(const ModbusRequest &r);
// Function 5 or 6 for one unit, 15 or 16 for more.
ModbusBytes modbusWritePdu(ModbusArea area, int first, const std::vector<std::uint16_t> &values);

// The length of the answer's PDU that the request expects (function code
// included); an exception answer is 2 bytes.
std::size_t modbusAnswerLength(const ModbusBytes &request);

enum class AnswerVerdict { Taken, Exception, Foreign };
struct AnswerCheck {
    AnswerVerdict verdict = AnswerVerdict::Foreign;
    int exception = 0;  // the exception code of an exception answer
    std::string reason; // why a foreign answer is not this request's
};
// Whether `answer` (a PDU of a frame whose station was `answerUnit`) answers
// `request` sent to `unit`.
AnswerCheck checkModbusAnswer(const ModbusBytes &request, int unit, int answerUnit, const ModbusBytes &answer);

// The values of a read answer that was taken: `count` bits or registers.
std::vector<std::uint16_t> modbusAnswerValues(const ModbusBytes &request, const ModbusBytes &answer);

// The CRC of an RTU frame, low byte first on the wire.
std::uint16_t modbusCrc(const std::uint8_t *data, std::size_t size);

} // namespace grix
