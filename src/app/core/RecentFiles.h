#pragma once
// The scenario files the user opened or saved last, newest first.

#include <string>
#include <vector>

namespace tillwise {

inline constexpr int kRecentFileCount = 5;

// `list` with `file` put in front: an entry already there moves up instead of appearing twice,
// and only the newest five are kept. Blank entries are dropped.
std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& file);

} // namespace tillwise
