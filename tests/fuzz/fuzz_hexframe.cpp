// SPDX-License-Identifier: GPL-3.0-or-later
// Hex frame text parsing and its round trip with the writer.
#include "codec/crc16.h"
#include "codec/hexframe.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto bytes = tk86::GetByteArrForHexString(text, " ");
    if (bytes) {
        // Whatever parsed must come back as the same bytes from its canonical text.
        const auto again = tk86::GetByteArrForHexString(tk86::GetHEXString(*bytes), " ");
        if (!again || *again != *bytes) std::abort();
        tk86::CheckCRC(*bytes, static_cast<int>(bytes->size()));
    }
    if (const auto frame = tk86::CompleteFrame(text)) {
        if (!tk86::CheckCRC(*frame, static_cast<int>(frame->size()))) std::abort();
    }
    // Any delimiter, including ones the tool never uses.
    if (size > 1) tk86::GetByteArrForHexString(text.substr(1), text.substr(0, 1));
    return 0;
}
