// The comma-separated integer list parser.
#include "codec/intlist.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = tk86::initArr_Long(text);
    if (list) {
        // A parsed list written back with commas parses to the same numbers.
        std::string joined;
        for (std::size_t i = 0; i < list->size(); ++i)
            joined += (i ? "," : "") + std::to_string((*list)[i]);
        const auto again = tk86::initArr_Long(joined);
        if (!again || *again != *list) std::abort();
    }
    return 0;
}
