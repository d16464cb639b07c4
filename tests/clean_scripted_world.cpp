// SPDX-License-Identifier: MIT
// Every test starts, and ends, in a clean scripted world, whatever a test
// run before it, in any order, left scripted, and with the messages of a
// run that is neither quiet nor one of several names.
#include <gtest/gtest.h>

#include "report/messages.h"
#include "scripted_io.h"

namespace {

struct clean_scripted_world : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { reset(); }
    void OnTestEnd(const testing::TestInfo &) override { reset(); }
    static void reset()
    {
        reset_scripted_world();
        start_run_messages(stdout, false);
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new clean_scripted_world);
    return true;
}();

} // namespace
