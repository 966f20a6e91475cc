#pragma once
// Text from a file shown on a terminal: a damaged or hostile file may carry control bytes and
// escape sequences in its names and descriptions, which a terminal would obey. They are shown
// escaped instead: "\t", "\n", "\r", "\e", "\xNN" for other control bytes and "\u0080".."\u009F"
// for the control characters of the second range; a backslash is doubled so an escape cannot be
// forged.

#include <string>
#include <string_view>

namespace tillwise::cli {

std::string TerminalText(std::string_view text);

} // namespace tillwise::cli
