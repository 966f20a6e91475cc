#pragma once
// Texts are UTF-8 in memory and single bytes of the Windows-1252 code page in files.

#include <string>
#include <string_view>

namespace tillwise {

// Characters outside the code page become "?".
std::string Utf8ToCp1252(std::string_view utf8);
std::string Cp1252ToUtf8(std::string_view bytes);

} // namespace tillwise
