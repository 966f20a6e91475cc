/*
 * Builds the recent list, newest first, from an existing one and one more file.
 */
#include "app/core/RecentFiles.h"

#include <algorithm>

namespace tillwise {

std::vector<std::string> WithRecentFile(std::vector<std::string> list, const std::string& file) {
    std::erase_if(list, [&](const std::string& f) { return f.empty() || f == file; });
    // A blank file only cleans the list.
    if (!file.empty())
        list.insert(list.begin(), file);
    if (list.size() > static_cast<std::size_t>(kRecentFileCount))
        list.resize(kRecentFileCount);
    return list;
}

} // namespace tillwise
