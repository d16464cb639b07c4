// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// The plain model of the line reader: the data split after every line feed;
// a last line may lack one.
std::vector<std::string> split_lines(const std::string &data);
