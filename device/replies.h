#pragma once
// Reply decoding: from the pending command code and the bytes received to the field updates that the
// window applies. Pure C++, no Qt.
#include "codec/bytearray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tk86 {

enum class UpdateKind {
    SetText,     // a text field shows `text`
    SelectIndex, // a list selects position `index` (bt through its guard)
};

struct FieldUpdate {
    std::string control;
    UpdateKind kind = UpdateKind::SetText;
    std::string text; // SetText, UTF-8
    int index = -1;   // SelectIndex
    bool operator==(const FieldUpdate&) const = default;
};

struct ReplyOutcome {
    // The reply is a frame with a correct trailer: it is logged ("接收: "), after the updates.
    bool log = false;
    std::vector<FieldUpdate> updates;
};

// The code of the reply the window ignores while the auto-search runs.
inline constexpr int PendingAutoDetect = -1;

// Decodes a reply. Only a read reply (function 03) is decoded, and only from positions before its
// trailer; for a request to station s != 0 only a reply whose first byte is s. A step whose read or
// code conversion cannot complete yields no update, so its control stays as it is.
ReplyOutcome DecodeReply(int pendingCmd, const ByteArray& reply, std::uint8_t requestStation);

} // namespace tk86
