#pragma once
// JSON text as the program writes it: indented by two, one newline at the
// end. Text that is not UTF-8 (a damaged field quoted in a message) never
// stops the writer: each byte outside a valid UTF-8 sequence is written as
// the four characters \xHH, everything else as it is.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace grix {

std::string jsonText(const nlohmann::ordered_json &value);

// `text` with each byte outside a valid UTF-8 sequence as \xHH.
std::string escapeInvalidUtf8(std::string_view text);

} // namespace grix
