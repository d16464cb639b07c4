// The conversion pass on its own, for what the check pass normally rules
// out: lines that changed between the passes, and a read that fails late.
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "convert_pass.h"
#include "line_reader.h"
#include "test_support.h"

namespace {

struct pass_result {
    int status;
    std::string out;
};

pass_result convert(memory_source &source, const std::string &output_name)
{
    current_source = &source;
    unsigned char buffer[100];
    line_reader reader;
    line_reader_init(&reader, -1, buffer, sizeof buffer, read_memory_source);
    testing::internal::CaptureStdout();
    const int status = convert_hexdump_file(&reader, "in.hexdump", output_name.c_str());
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout()};
}

} // namespace

TEST(ConvertPass, LineThatChangedLengthFailsTheRun)
{
    temp_dir dir;
    const std::string data = random_bytes(48, 3);
    const std::string text = make_hexdump(data);
    memory_source source;
    source.data = text.substr(0, 72) + "short\n" + text.substr(72) + std::string(80, 'z');
    const auto result = convert(source, dir / "out.bin");
    EXPECT_EQ(result.out, "Error: hexdump line has 6 characters instead of 72\n"
                          "Error: hexdump line has 80 characters instead of 72\n"
                          "Hexdump to binary conversion failed: file " + dir / "out.bin" +
                              " is incomplete.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "out.bin"), data) << "the well-formed lines are still written";
}

TEST(ConvertPass, ReadFailureEndsThePassAsFailure)
{
    temp_dir dir;
    const std::string data = random_bytes(16 * 3, 4);
    memory_source source;
    source.data = make_hexdump(data);
    source.fail_at = 72 * 2 + 10; // inside the third line
    source.fail_errno = EIO;
    const auto result = convert(source, dir / "out.bin");
    EXPECT_EQ(result.out, "Error 5 reading file in.hexdump: Input/output error\n"
                          "Hexdump to binary conversion failed: file " + dir / "out.bin" +
                              " is incomplete.\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "out.bin"), data.substr(0, 32));
}
