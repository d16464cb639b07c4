// SPDX-License-Identifier: MIT
// Every test starts, and ends, in a clean scripted world, whatever a test
// run before it, in any order, left scripted.
#include <gtest/gtest.h>

#include "scripted_io.h"

namespace {

struct clean_scripted_world : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { reset_scripted_world(); }
    void OnTestEnd(const testing::TestInfo &) override { reset_scripted_world(); }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new clean_scripted_world);
    return true;
}();

} // namespace
