// SPDX-License-Identifier: MIT
// -s and -t through the built tool: every corruption that keeps a line 72
// bytes long is refused under -s with its message and line number, and
// nothing is written, while a plain run still converts it; well-formed
// dumps pass -s byte for byte; -t checks and writes nothing.
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "kernels/hexdump_format.h"
#include "test_support.h"

namespace {

// 8 lines of printable text, so that its text column shows every byte.
const std::string DATA = std::string("Hello, world! This dump's text column shows each of its "
                                     "bytes, so that the strict check can hold its pairs to it: "
                                     "0123456789 and more.")
                             .substr(0, 128);
// Built from DATA, so it has to stay below it: constants at namespace scope in one file are
// initialised in the order they are written. 128 bytes at 16 a line give 8 lines, 576 bytes in
// all.
const std::string TEXT = make_hexdump(DATA);

// Returns the line with its line feed, so that results can be joined as they are. Number 0 would
// wrap round to a huge position and make substr throw.
std::string line(size_t number) // from 1
{
    return TEXT.substr((number - 1) * HEXDUMP_LINE_BYTES, HEXDUMP_LINE_BYTES);
}

// TEXT with character `character` (from 1) of line `number` replaced.
std::string changed(size_t number, size_t character, char replacement)
{
    std::string text = TEXT;
    text[(number - 1) * HEXDUMP_LINE_BYTES + character - 1] = replacement;
    return text;
}

// Joins lines of TEXT in the order given, repeats included, without renumbering their offsets.
// That is what makes a lost, doubled or swapped line: {1, 2, 4} puts offset 0030 right after 0010.
std::string lines(std::initializer_list<size_t> numbers)
{
    std::string text;
    for (size_t n : numbers)
        text += line(n);
    return text;
}

// `shown` is the offset the line carries, `due` the one that follows from the line before it.
// There is no line feed at the end, so a case that expects several messages joins them itself.
std::string offset_message(int line_number, const char *shown, const char *due)
{
    return "Error: hexdump line " + std::to_string(line_number) + " has offset " + shown +
           " where " + due + " was due: a line is missing, doubled or out of order.";
}

// The character counts from 1, so it is one more than the column constants, which count from 0.
std::string layout_message(int line_number, int character)
{
    return "Error: hexdump line " + std::to_string(line_number) +
           " breaks the strict layout at character " + std::to_string(character) + ".";
}

} // namespace

TEST(StrictAndTestRuns, EveryCorruptionOfTheLayoutIsRefused)
{
    // An assertion that ends the test, because the cases below take lines up to the 8th from TEXT
    // and need all of them full.
    ASSERT_EQ(DATA.size(), 128u);
    // Overwriting the last line feed keeps the length at 72 bytes, so a check of the length alone
    // doesn't notice it.
    std::string unended = TEXT;
    unended.back() = 'x';
    // Line 2's first pair gets another second digit; its text shows the byte as it was.
    std::string pair_changed = TEXT;
    char &digit = pair_changed[HEXDUMP_LINE_BYTES + FIRST_PAIR_COLUMN + 1];
    // The new digit must differ from the old one and still be hexadecimal, or another rule would
    // catch it. Byte 16 of DATA is 'i', 69, so the pair becomes 68 while the text still shows 'i'.
    digit = digit == '9' ? '8' : '9';
    const std::string pair_message = "Error: hexdump line 2 shows '" + DATA.substr(16, 1) +
                                     "' at character 56, but the pair at character 7 is " +
                                     pair_changed.substr(HEXDUMP_LINE_BYTES + 6, 2) + ".";
    const struct {
        const char *what;
        std::string text;
        std::string messages; // under -s -q, before the abort message
    } cases[] = {
        {"a lost line", lines({1, 2, 4, 5, 6, 7, 8}), offset_message(3, "0030", "0020")},
        {"a doubled line", lines({1, 2, 3, 3, 4, 5, 6, 7, 8}), offset_message(4, "0020", "0030")},
        {"two swapped lines", lines({1, 2, 4, 3, 5, 6, 7, 8}),
         offset_message(3, "0030", "0020") + "\n" + offset_message(4, "0020", "0040") + "\n" +
             offset_message(5, "0040", "0030")},
        {"a digit of a printable byte", pair_changed, pair_message},
        {"a text character", changed(2, 58, '?'),
         "Error: hexdump line 2 shows '?' at character 58, but the pair at character 13 is " +
             line(2).substr(12, 2) + "."},
        {"a separator", changed(4, 9, '-'), layout_message(4, 9)},
        {"the colon", changed(5, 5, ';'), layout_message(5, 5)},
        {"an offset digit", changed(6, 2, 'g'), layout_message(6, 2)},
        {"a pair's blank", changed(7, 7, ' '), layout_message(7, 7)},
        {"a pair's sign", changed(7, 10, '+'), layout_message(7, 10)},
        {"a control character in the text", changed(8, 60, '\t'), layout_message(8, 60)},
        {"a last line of 72 bytes without its line feed", unended, layout_message(8, 72)},
        {"a length fault and a strict fault, in line order",
         lines({1}) + "short\n" + changed(3, 54, 'x').substr(2 * HEXDUMP_LINE_BYTES),
         "Error: hexdump line 2 has 5 characters instead of 71.\n" + layout_message(3, 54)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", c.text);
        write_file(dir / "old.bin", "prior");
        // An output that exists already shows that a refused dump leaves the old content in place.
        const auto strict = run_unhexdump(dir.path, {"-s", "-q", "x.hexdump", "-o", "old.bin"});
        EXPECT_EQ(strict.out, c.messages + ABORTED);
        EXPECT_EQ(strict.err, "");
        EXPECT_EQ(strict.status, 1);
        EXPECT_EQ(read_file(dir / "old.bin"), "prior");
        const auto tested = run_unhexdump(dir.path, {"-t", "-s", "x.hexdump"});
        // Without -q the progress line comes first; the faults after it are the same as in the run
        // above.
        EXPECT_EQ(tested.out, PROGRESS + "\n" + c.messages + ABORTED);
        EXPECT_EQ(tested.status, 1);
        // This has to come before the plain run below, which takes its output name from x.hexdump
        // and so may make x.bin.
        EXPECT_FALSE(file_exists(dir / "x.bin"));
        // Without -s, only the length counts.
        const bool bad_length = c.messages.find("characters instead") != std::string::npos;
        EXPECT_EQ(run_unhexdump(dir.path, {"-q", "x.hexdump"}).status, bad_length ? 1 : 0);
    }
}

TEST(StrictAndTestRuns, WellFormedDumpsPassAndConvertExactly)
{
    std::string every_byte;
    // The counter is an int because an unsigned char would never reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; byte++)
        every_byte += static_cast<char>(byte);
    const std::string long_data = random_bytes(16 * 4200, 71); // past ffff
    std::string upper = make_hexdump(random_bytes(16 * 20, 72));
    // Raises the four offset digits of each line. With 20 lines, 00a0 to 00f0 are the offsets that
    // change. The cast to unsigned char keeps toupper's argument in its valid range.
    for (size_t n = 0; n < upper.size(); n += HEXDUMP_LINE_BYTES)
        for (size_t k = 0; k < 4; k++)
            upper[n + k] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[n + k])));
    // 2048 lines of 16 bytes are 32768, hex 8000. The first line has none before it to follow
    // from, so a dump may start at any such offset.
    const std::string from_8000 = make_hexdump(long_data).substr(2048 * HEXDUMP_LINE_BYTES);
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"random bytes", make_hexdump(random_bytes(16 * 300, 73))},
        {"text", TEXT},
        {"every byte value, lower-case pairs", make_hexdump(every_byte, false)},
        {"upper-case offsets and pairs", upper},
        {"a start at 8000", from_8000},
        {"a wrap past ffff", make_hexdump(long_data)},
        {"nothing at all", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", c.text);
        // No -o here, so the output is x.bin; the plain run below needs a name of its own for the
        // two to be compared.
        const auto result = run_unhexdump(dir.path, {"-s", "x.hexdump"});
        EXPECT_EQ(result.out, CHECK_PASSED + created("x.bin"));
        EXPECT_EQ(result.status, 0);
        const auto converted = run_unhexdump(dir.path, {"-o", "plain.bin", "x.hexdump"});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(read_file(dir / "x.bin"), read_file(dir / "plain.bin"));
        // 16 bytes for each line of 72. The empty dump belongs to this too: it passes and gives an
        // output of 0 bytes.
        EXPECT_EQ(read_file(dir / "x.bin").size(), c.text.size() / HEXDUMP_LINE_BYTES * 16);
    }
}

// -t runs the check alone: its messages on standard output, whatever the
// input, and no output made, opened or changed.
TEST(StrictAndTestRuns, ATestChecksAndWritesNothing)
{
    std::string noisy = TEXT;
    // The line keeps its length, so the check passes and the pair earns a warning instead of an
    // error.
    noisy.replace(FIRST_PAIR_COLUMN, 2, "zz");
    const std::string bad = lines({1}) + "short\n" + lines({2});
    const shell_case cases[] = {
        {"a well-formed dump", "$U -t x.hexdump", CHECK_PASSED, "", 0},
        {"strictly", "$U -t --strict x.hexdump", CHECK_PASSED, "", 0},
        {"quietly", "$U --test -q x.hexdump", "", "", 0},
        {"a bad dump", "$U -t bad.hexdump",
         PROGRESS + "\nError: hexdump line 2 has 5 characters instead of 71." + ABORTED, "", 1},
        {"a bad dump, quietly", "$U -t -q bad.hexdump",
         "Error: hexdump line 2 has 5 characters instead of 71." + ABORTED, "", 1},
        {"pairs with no number get the conversion's warning", "$U -t noisy.hexdump",
         CHECK_PASSED + "Warning: hexdump line 1 has 1 non-hexadecimal pairs, written as 00\n", "", 0},
        {"standard input, a file, read as -l auto reads it", "$U -t - < x.hexdump",
         CHECK_PASSED_AS_FIXED, "", 0},
        {"standard input, a pipe, with no TMPDIR",
         "cat x.hexdump | TMPDIR=/nonexistent/tmp $U -t -", CHECK_PASSED_AS_FIXED, "", 0},
        {"several names, with headers", "$U -t x.hexdump bad.hexdump",
         "==> x.hexdump <==\n" + CHECK_PASSED + "\n==> bad.hexdump <==\n" + PROGRESS +
             "\nError: hexdump line 2 has 5 characters instead of 71." + ABORTED,
         "", 1},
        {"any name: a test makes no output name", "cp x.hexdump x.txt; $U -t x.txt", CHECK_PASSED,
         "", 0},
        {"-f changes nothing", "$U -t -f x.hexdump", CHECK_PASSED, "", 0},
        {"-o is refused", "$U -t -o out.bin x.hexdump", "",
         "unhexdump: -t and -o can't be given together\n"
         "Try 'unhexdump --help' for more information.\n",
         1},
        {"-o without its value: that first", "$U -t x.hexdump -o", "",
         "unhexdump: option -o needs a value\nTry 'unhexdump --help' for more information.\n", 1},
        {"standard output that is the input", "$U -t x.hexdump >> x.hexdump", "",
         "Error: standard output is the input file x.hexdump\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir / "x.hexdump", TEXT);
        write_file(dir / "bad.hexdump", bad);
        write_file(dir / "noisy.hexdump", noisy);
        // x.bin is the name a conversion of x.hexdump would write to. Its content and its unusual
        // mode are both compared after the run, so replacing the file would show as well as
        // writing to it.
        write_file(dir / "x.bin", "prior", 0600);
        mkdir((dir / "tmp").c_str(), 0755);
        // A script may set TMPDIR again for its own command, as the pipe case does with a
        // directory that doesn't exist.
        expect_shell(dir, "export TMPDIR=$PWD/tmp; " + std::string(c.script), {c.out, c.err, c.status});
        EXPECT_EQ(read_file(dir / "x.bin"), "prior") << "an existing output is left alone";
        EXPECT_EQ(file_mode(dir / "x.bin"), 0600u);
        // The names that conversions of the other two dumps would take, and the one given to the
        // refused -o.
        EXPECT_FALSE(file_exists(dir / "bad.bin") || file_exists(dir / "out.bin") ||
                     file_exists(dir / "noisy.bin"));
        // Matters most for the case that appends standard output to the input: its error must go
        // to standard error and leave the dump as it was.
        EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT);
        EXPECT_EQ(run_in_shell(dir.path, "ls -A tmp").out, "") << "nothing is held";
    }

    // Standard output where a conversion would write takes the messages.
    temp_dir taken;
    write_file(taken / "x.hexdump", TEXT);
    expect_shell(taken, "$U -t x.hexdump > x.bin; cat x.bin", {CHECK_PASSED, "", 0});

    // A test prints a conversion's warnings, in its order, for more lines than
    // a run keeps in memory, from a file and from a stream (kept in TMPDIR).
    temp_dir many;
    std::string warned;
    // Every line repeats the first 16 bytes of DATA under its own offset; 2100 lines end below
    // ffff, so no offset wraps.
    for (size_t n = 0; n < 2100; n++)
        warned += make_hexdump_line(16 * n, reinterpret_cast<const unsigned char *>(DATA.data()));
    for (size_t n = 0; n < 2100; n++)
        warned.replace(HEXDUMP_LINE_BYTES * n + FIRST_PAIR_COLUMN + 3 * (n % 16), 2, "z ");
    write_file(many / "w.hexdump", warned);
    mkdir((many / "tmp").c_str(), 0755);
    const auto converted = run_unhexdump(many.path, {"-o", "w.bin", "w.hexdump"});
    ASSERT_EQ(converted.status, 0);
    // Cuts the closing message about the created file, which a test doesn't print. What is left,
    // OK. and the warnings, is the exact output expected of both tests below.
    const std::string warnings = converted.out.substr(0, converted.out.size() - created("w.bin").size());
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1 + 2100) << "OK. and a warning a line";
    expect_shell(many, "$U -t w.hexdump", {warnings, "", 0});
    // -l fixed is needed for equal output: standard input read as -l auto reads it gets another
    // passing message, CHECK_PASSED_AS_FIXED.
    expect_shell(many, "cat w.hexdump | TMPDIR=$PWD/tmp $U -t -l fixed -", {warnings, "", 0});
    EXPECT_EQ(run_in_shell(many.path, "ls -A tmp").out, "") << "nothing is left held";

    // A terminal as standard output takes the messages.
    temp_dir dir;
    write_file(dir / "x.hexdump", TEXT);
    run_options terminal;
    terminal.messages = message_sink::TERMINAL;
    const auto result = run_in_shell(dir.path, "$U -t - < x.hexdump", terminal);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("OK."), std::string::npos) << result.out;
}
