// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/answer.h"

#include "device/registers.h"

namespace tk86::sim {
namespace {

// Decodes one request PDU, applies it to the register model and returns what the reply must carry.
// ApplyRequest picks a branch by function code, checks the length before it reads a field, and
// takes the model's answer as the exception. Word reads the big-endian 16-bit fields, so 0x01 0xF4
// gives 500, and leaves bounds to its caller.
std::uint16_t Word(const std::uint8_t* b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

} // namespace

RequestOutcome ApplyRequest(RegisterModel& model, const std::uint8_t* pdu, std::size_t size,
                            std::int64_t nowMs) {
    RequestOutcome out;
    // An empty PDU counts as function 0 and so ends as IllegalFunction, without a read of pdu[0].
    const std::uint8_t function = size > 0 ? pdu[0] : 0;
    const bool known =
        function == Func::ReadHolding || function == Func::WriteSingle || function == Func::WriteMultiple;
    if (!known) {
        out.exception = Exception::IllegalFunction;
    } else if (size < 5) {
        out.exception = Exception::IllegalValue; // libmodbus lets no such request through
    } else if (function == Func::ReadHolding) {
        out.first = Word(pdu, 1);
        out.exception = model.Read(out.first, Word(pdu, 3), nowMs, out.values);
        out.read = out.exception == Exception::None;
    } else if (function == Func::WriteSingle) {
        out.exception = model.WriteSingle(Word(pdu, 1), Word(pdu, 3));
    } else {
        // Two registers need pdu[5] == 4 and at least 10 bytes: 6 ahead of the data, then 4 of
        // data.
        const int count = Word(pdu, 3);
        // libmodbus has checked the byte count against the frame length, not against the count.
        if (size < 6 || pdu[5] != 2 * count || size < 6u + 2u * count) {
            out.exception = Exception::IllegalValue;
        } else {
            std::vector<std::uint16_t> values;
            for (int i = 0; i < count; ++i)
                values.push_back(Word(pdu, 6 + 2 * static_cast<std::size_t>(i)));
            out.exception = model.WriteMultiple(Word(pdu, 1), values);
        }
    }
    return out;
}

} // namespace tk86::sim
