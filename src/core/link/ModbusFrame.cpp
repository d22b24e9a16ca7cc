/*
 * Builds Modbus request PDUs, predicts and checks the PDU of their answers, extracts read values
 * and computes the RTU CRC. A request built here is what its answer is checked against:
 * checkModbusAnswer and modbusAnswerLength read the request's function code and bytes 1 to 4, so
 * they expect a PDU from the builders below. modbusAnswerValues expects only a request and answer
 * pair that checkModbusAnswer took.
 */
#include "core/link/ModbusFrame.h"

#include <cstdio>

namespace grix {

namespace {

// Big-endian: 0x1234 goes out as 0x12, then 0x34.
void put16(ModbusBytes &b, int v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

int get16(const ModbusBytes &b, std::size_t at) { return b[at] << 8 | b[at + 1]; }

// Functions 1 to 4 are the reads; the writes built here are 5, 6, 15 and 16.
bool isRead(int function) { return function >= 1 && function <= 4; }

std::string hex(int v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(v) & 0xFF);
    return text;
}

} // namespace

int modbusWriteLimit(ModbusArea a) { return isBitArea(a) ? 1968 : 123; }

ModbusBytes modbusReadPdu(const ModbusRequest &r) {
    // The area's value serves as its read function code, and numbers go out 0-based, so holding
    // register 1 is sent as address 0.
    ModbusBytes b{static_cast<std::uint8_t>(r.area)};
    put16(b, r.first - 1);
    put16(b, r.count);
    return b;
}

ModbusBytes modbusWritePdu(ModbusArea area, int first, const std::vector<std::uint16_t> &values) {
    bool coils = area == ModbusArea::Coils;
    ModbusBytes b;
    // A single value uses function 5, where a coil is on as 0xFF00 and off as 0, or function 6,
    // which carries the register as is.
    if (values.size() == 1) {
        b.push_back(coils ? 5 : 6);
        put16(b, first - 1);
        put16(b, coils ? (values[0] ? 0xFF00 : 0) : values[0]);
        return b;
    }
    b.push_back(coils ? 15 : 16);
    put16(b, first - 1);
    put16(b, static_cast<int>(values.size()));
    if (coils) {
        // Coils pack eight to a byte, lowest bit first: nine values 1,0,1,1,0,0,0,0,1 give the
        // bytes 0x0D and 0x01.
        ModbusBytes bits((values.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i])
                bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | 1 << (i % 8));
        b.push_back(static_cast<std::uint8_t>(bits.size()));
        b.insert(b.end(), bits.begin(), bits.end());
    } else {
        b.push_back(static_cast<std::uint8_t>(2 * values.size()));
        for (std::uint16_t v : values)
            put16(b, v);
    }
    return b;
}

std::size_t modbusAnswerLength(const ModbusBytes &request) {
    int function = request[0];
    if (!isRead(function))
        return 5; // the echo of address and value or count
    int count = get16(request, 3);
    // A read answers with the function code, a byte count and the data: 10 coils need 2+2 = 4
    // bytes, and 10 registers need 2+20 = 22.
    return 2 + static_cast<std::size_t>(function <= 2 ? (count + 7) / 8 : 2 * count);
}

AnswerCheck checkModbusAnswer(const ModbusBytes &request, int unit, int answerUnit, const ModbusBytes &answer) {
    auto foreign = [](std::string why) { return AnswerCheck{AnswerVerdict::Foreign, 0, std::move(why)}; };
    if (answerUnit != unit)
        return foreign("station " + std::to_string(answerUnit) + " answered, not " + std::to_string(unit));
    if (answer.empty())
        return foreign("empty answer");
    int function = request[0];
    // An exception echoes the function with its high bit set and carries only the exception code.
    if (answer[0] == (function | 0x80)) {
        if (answer.size() != 2)
            return foreign("exception answer of " + std::to_string(answer.size()) + " bytes");
        return {AnswerVerdict::Exception, answer[1], {}};
    }
    if (answer[0] != function)
        return foreign("function " + hex(answer[0]) + " answered, not " + hex(function));
    // Length is checked before the byte count, so answer[1] and the echo bytes read below are in
    // range.
    if (answer.size() != modbusAnswerLength(request))
        return foreign(std::to_string(answer.size()) + " bytes answered, not " +
                       std::to_string(modbusAnswerLength(request)));
    if (isRead(function)) {
        if (answer[1] != answer.size() - 2)
            return foreign("byte count " + std::to_string(answer[1]) + " for " + std::to_string(answer.size() - 2));
        return {AnswerVerdict::Taken, 0, {}};
    }
    // A write's answer echoes its address, and its value (5, 6) or count (15, 16).
    for (std::size_t i = 1; i < 5; ++i)
        if (answer[i] != request[i])
            return foreign("the answer echoes " + std::to_string(get16(answer, 1) + 1) + "/" +
                           std::to_string(get16(answer, 3)) + ", not " + std::to_string(get16(request, 1) + 1) + "/" +
                           std::to_string(get16(request, 3)));
    return {AnswerVerdict::Taken, 0, {}};
}

std::vector<std::uint16_t> modbusAnswerValues(const ModbusBytes &request, const ModbusBytes &answer) {
    int count = get16(request, 3);
    std::vector<std::uint16_t> out(static_cast<std::size_t>(count));
    // A bit value comes from byte 2 + i/8, bit i%8, matching the packing above; a register comes
    // from the byte pairs after the byte count.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = request[0] <= 2 ? static_cast<std::uint16_t>(answer[2 + i / 8] >> (i % 8) & 1)
                                 : static_cast<std::uint16_t>(get16(answer, 2 + 2 * i));
    return out;
}

// CRC-16 as RTU frames carry it: start at 0xFFFF, fold each byte in low bit first, and xor the
// constant after each shift that drops a 1.
std::uint16_t modbusCrc(const std::uint8_t *data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

} // namespace grix
