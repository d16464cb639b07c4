// SPDX-License-Identifier: MIT
#include "line_model.h"

// Cuts the data after each line feed, which stays with its line: "a\n\nb" gives "a\n", "\n" and
// "b"; empty data gives none.
std::vector<std::string> split_lines(const std::string &data)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        const size_t feed = data.find('\n', start);
        const size_t end = feed == std::string::npos ? data.size() : feed + 1;
        lines.push_back(data.substr(start, end - start));
        start = end;
    }
    return lines;
}
