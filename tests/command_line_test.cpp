// SPDX-License-Identifier: MIT
// The command line as users of xxd -r, base64 -d and gzip type it: each
// option's spellings, its refusals, several names, a named output, a filter
// from standard input to standard output, and quiet runs. Each case runs the
// built tool through the shell and compares standard output's bytes,
// standard error's text, the status, the output files and the input.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "hexdump_format.h"
#include "test_support.h"
#include "version.h"

namespace {

// Builds folders of small dumps, runs a shell script in each, and holds the outcome against tables
// of expected text, status and files. The constants are message pieces that the tests join in the
// order the tool prints them. A typical row gets a fresh dumps folder, goes through expect_shell,
// and then has its output file and its inputs read back. The fresh folder matters because the tool
// appends to an output that exists, so a leftover would change the bytes compared. Runs that need
// a terminal or an unread pipe call the run helpers directly.
const std::string TRY = "Try 'unhexdump --help' for more information.\n";
const std::string MISSING = "Argument missing, please specify hexdump file name\n";
const std::string NO_SUFFIX = "Hexdump textfile name must end in .hexdump\n";
// Starts with a line feed because BAD_LINE doesn't end with one. After the progress text a further
// line feed comes before BAD_LINE; quiet runs print neither of the two.
const std::string ABORTED =
    "\nHexdump to binary conversion aborted: errors encountered.\n"
    "Please check hexdump file, make sure EOL is UNIX style (LF and NOT CR+LF)\n";
// 64 bytes, against 48 in OTHER_DATA, so bytes taken from the wrong input show by their length
// too.
const std::string DATA = random_bytes(16 * 4, 51);
const std::string TEXT = make_hexdump(DATA);
const std::string OTHER_DATA = random_bytes(16 * 3, 52);
const std::string OTHER_TEXT = make_hexdump(OTHER_DATA);
const std::string BAD_TEXT = TEXT.substr(0, 72) + "short\n" + TEXT.substr(72);
const std::string BAD_LINE = "Error: hexdump line 2 has 5 characters instead of 71.";

// A folder holding x.hexdump (TEXT), y.hexdump (OTHER_TEXT) and bad.hexdump.
struct dumps : temp_dir {
    // The temp_dir base is constructed first, which is what lets the body build paths from *this.
    dumps()
    {
        write_file(*this / "x.hexdump", TEXT);
        write_file(*this / "y.hexdump", OTHER_TEXT);
        write_file(*this / "bad.hexdump", BAD_TEXT);
    }
};

// Both texts are compared whole, so an empty string asserts that the stream stayed silent. The
// status is that of the whole script, not just of the tool.
struct expected_run {
    std::string out;
    std::string err;
    int status;
};

void expect_shell(const temp_dir &dir, const std::string &script, const expected_run &expected)
{
    // The script runs with dir as its folder, so the names in it are relative to dir.
    const auto result = run_in_shell(dir.path, script);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.status, expected.status);
}

// The inputs are left byte for byte.
void expect_inputs_kept(const temp_dir &dir)
{
    // Needs a folder made by dumps; bad.hexdump is not compared.
    EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT);
    EXPECT_EQ(read_file(dir / "y.hexdump"), OTHER_TEXT);
}

} // namespace

// Two rules decide about arguments that begin with a dash. What follows -o is its value even if it
// looks like an option, so -o -q.bin names a file. An argument that ends in .hexdump is an input
// name even if it begins like an option, so -ox.hexdump is not -o with the value x.hexdump but a
// dump converted into -ox.bin.
TEST(CommandLine, EachSpellingOfEachOption)
{
    const std::string ok = PROGRESS + "OK.\n";
    const struct {
        const char *arguments;
        std::string out;
        const char *output; // the file that gets DATA
    } cases[] = {
        {"-o out.bin x.hexdump", ok + created("out.bin"), "out.bin"},
        {"-oout.bin x.hexdump", ok + created("out.bin"), "out.bin"},
        {"--output=out.bin x.hexdump", ok + created("out.bin"), "out.bin"},
        {"--output out.bin x.hexdump", ok + created("out.bin"), "out.bin"},
        {"x.hexdump -o out.bin", ok + created("out.bin"), "out.bin"},
        {"-o -q.bin x.hexdump", ok + created("-q.bin"), "-q.bin"},
        {"-q x.hexdump", "", "x.bin"},
        {"x.hexdump --quiet", "", "x.bin"},
        {"-o x.bin x.hexdump", ok + created("x.bin"), "x.bin"},
        {"-- -x.hexdump", ok + created("-x.bin"), "-x.bin"},
        {"-x.hexdump", ok + created("-x.bin"), "-x.bin"},
        {"-ox.hexdump", ok + created("-ox.bin"), "-ox.bin"},
        {"--output=x.hexdump", ok + created("--output=x.bin"), "--output=x.bin"},
        {"-q -- - < x.hexdump > out.bin", "", "out.bin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        dumps dir;
        // Present in each row's folder, though just the rows that have these names as arguments
        // read them.
        for (const char *dashed : {"-x.hexdump", "-ox.hexdump", "--output=x.hexdump"})
            write_file(dir / dashed, TEXT);
        expect_shell(dir, std::string("$U ") + c.arguments, {c.out, "", 0});
        EXPECT_EQ(read_file(dir / c.output), DATA);
        expect_inputs_kept(dir);
    }

    // One folder serves the runs below because help and version must write nothing, which the end
    // of the test checks for both inputs named here.
    dumps dir;
    for (const char *arguments : {"-h", "--help", "x.hexdump --help", "-q -o x.bin -h"}) {
        SCOPED_TRACE(arguments);
        const auto result = run_in_shell(dir.path, std::string("$U ") + arguments);
        // With position 0, rfind can match only at the start, so a result of 0 means that the help
        // text begins with this line; the rest of it is not compared.
        EXPECT_EQ(result.out.rfind("Usage: unhexdump [-q] NAME.hexdump...\n", 0), 0u);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
    // The name comes first, yet --version still wins and no y.bin appears.
    expect_shell(dir, "$U y.hexdump --version", {"unhexdump " UNHEXDUMP_VERSION "\n", "", 0});
    EXPECT_FALSE(file_exists(dir / "x.bin") || file_exists(dir / "y.bin"));
}

TEST(CommandLine, RefusalsComeBeforeAnythingIsReadOrWritten)
{
    // A shortened long option (--out), joined short ones (-qo) and a different case (--Help) are
    // all unknown options. So is -hexdump: without the dot it doesn't end in .hexdump and can't
    // count as a name.
    const struct {
        const char *arguments;
        std::string err;
    } cases[] = {
        {"--hlep", "unhexdump: unknown option --hlep\n"},
        {"-V x.hexdump", "unhexdump: unknown option -V\n"},
        {"x.hexdump -qo out.bin", "unhexdump: unknown option -qo\n"},
        {"--out=out.bin x.hexdump", "unhexdump: unknown option --out=out.bin\n"},
        {"--out out.bin x.hexdump", "unhexdump: unknown option --out\n"},
        {"x.hexdump --Help", "unhexdump: unknown option --Help\n"},
        {"-hexdump", "unhexdump: unknown option -hexdump\n"},
        {"x.hexdump -o", "unhexdump: option -o needs a value\n"},
        {"x.hexdump --output", "unhexdump: option --output needs a value\n"},
        {"--output= x.hexdump", "unhexdump: option --output needs a value\n"},
        {"-o a.bin -o b.bin x.hexdump", "unhexdump: -o given twice\n"},
        {"-o a.bin x.hexdump y.hexdump", "unhexdump: -o takes one input name\n"},
        {"x.hexdump y.hexdump -o a.bin", "unhexdump: -o takes one input name\n"},
        {"x.hexdump -", "unhexdump: - must be the only input name\n"},
        {"- x.hexdump", "unhexdump: - must be the only input name\n"},
        // The first problem met is the one reported, and --help after it is too late.
        {"--bogus -o", "unhexdump: unknown option --bogus\n"},
        {"-o a.bin -o b.bin --bogus", "unhexdump: -o given twice\n"},
        {"--bogus --help", "unhexdump: unknown option --bogus\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        dumps dir;
        // Standard input is a good dump in each row, so a row with - would have bytes to convert
        // if it were not refused.
        expect_shell(dir, std::string("$U ") + c.arguments + " < x.hexdump", {"", c.err + TRY, 1});
        // The made names of both inputs, and the output names that the table's arguments give.
        for (const char *output : {"x.bin", "y.bin", "a.bin", "b.bin", "out.bin"})
            EXPECT_FALSE(file_exists(dir / output)) << output;
        expect_inputs_kept(dir);
    }

    // An option's value is whatever follows it, and -- makes every later
    // argument a name.
    dumps dir;
    expect_shell(dir, "$U -o --help x.hexdump", {PROGRESS + "OK.\n" + created("--help"), "", 0});
    EXPECT_EQ(read_file(dir / "--help"), DATA);
    // Here --bogus is judged as a name, so the complaint is about its suffix, on standard output
    // and without the Try line.
    expect_shell(dir, "$U -- --bogus", {NO_SUFFIX, "", 1});

    // None of these leaves an input name. The message goes to standard output even with -q, and
    // the x.bin given to -o must not be created, which is checked after the loop.
    for (const char *arguments : {"", "-q", "--", "-o x.bin", "-q -- "}) {
        SCOPED_TRACE(arguments);
        expect_shell(dir, std::string("$U ") + arguments, {MISSING, "", 1});
    }
    EXPECT_FALSE(file_exists(dir / "x.bin"));
}

// The five names give a good run, a bad line, a wrong suffix, a file that isn't there and a second
// good run, and the expected text is their messages in that order. The last name is converted
// although three before it failed, and one failure is enough for status 1.
TEST(CommandLine, SeveralNamesAreRunsOfTheirOwn)
{
    dumps dir;
    // Makes y.bin an existing output, so its run must add 48 bytes after these 5 and not replace
    // them.
    write_file(dir / "y.bin", "prior");
    const std::string ok = PROGRESS + "OK.\n";
    expect_shell(dir, "$U x.hexdump bad.hexdump junk missing.hexdump y.hexdump",
                 {ok + created("x.bin") + PROGRESS + "\n" + BAD_LINE + ABORTED + NO_SUFFIX +
                      "Error 2 opening file missing.hexdump: " + text_of(ENOENT) + ok +
                      created("y.bin"),
                  "", 1});
    EXPECT_EQ(read_file(dir / "x.bin"), DATA);
    EXPECT_EQ(read_file(dir / "y.bin"), "prior" + OTHER_DATA);
    EXPECT_FALSE(file_exists(dir / "bad.bin"));
    expect_inputs_kept(dir);

    // Every run sound: status 0.
    expect_shell(dir, "$U -q x.hexdump y.hexdump", {"", "", 0});
    // The first command left 64 bytes in x.bin and this one appended the same 64.
    EXPECT_EQ(read_file(dir / "x.bin"), DATA + DATA);

    // A further argument is no longer ignored.
    expect_shell(dir, "$U x.hexdump junk", {ok + created("x.bin") + NO_SUFFIX, "", 1});
}

// Where OK. comes before a refusal, the lines were checked first and the output was looked at
// afterwards. The row for standard output's file is refused without it, ahead of the check, as
// progress text would otherwise land in the output itself. There out.bin is empty because the
// shell emptied it for the redirection.
TEST(CommandLine, OutputNamesTheOutput)
{
    const std::string ok = PROGRESS + "OK.\n";
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
        const char *output;
        std::string holds; // null output: nothing to look at
    } cases[] = {
        {"a new file", "$U -o new.bin x.hexdump", {ok + created("new.bin"), "", 0}, "new.bin", DATA},
        {"an existing file is appended to", "echo -n prior > old.bin; $U -o old.bin x.hexdump",
         {ok + created("old.bin"), "", 0}, "old.bin", "prior" + DATA},
        {"the input itself", "$U -o x.hexdump x.hexdump",
         {ok + "Error: output file x.hexdump is the input file\n", "", 1}, "x.hexdump", TEXT},
        {"a link to the input", "ln -s x.hexdump link.bin; $U -o link.bin x.hexdump",
         {ok + "Error: output file link.bin is the input file\n", "", 1}, "x.hexdump", TEXT},
        {"standard output's file", "$U -o out.bin x.hexdump > out.bin",
         {"", "Error: standard output is the output file out.bin\n", 1}, "out.bin", ""},
        {"a folder", "mkdir d; $U -o d x.hexdump",
         {ok + "Error 21 creating output file: " + text_of(EISDIR), "", 1}, nullptr, ""},
        {"a bad input touches nothing", "echo -n prior > old.bin; $U -o old.bin bad.hexdump",
         {PROGRESS + "\n" + BAD_LINE + ABORTED, "", 1}, "old.bin", "prior"},
        {"the input still needs .hexdump", "cp x.hexdump x.txt; $U -o new.bin x.txt",
         {NO_SUFFIX, "", 1}, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        expect_shell(dir, c.script, c.expected);
        if (c.output != nullptr) {
            EXPECT_EQ(read_file(dir / c.output), c.holds);
        }
        EXPECT_FALSE(file_exists(dir / "x.bin")) << "the made name is not used";
        // Asked of failing rows only: the x.txt row names new.bin as its output and must not
        // create it.
        EXPECT_FALSE(file_exists(dir / "new.bin") && c.expected.status != 0);
        expect_inputs_kept(dir);
    }
}

// When the bytes go to standard output, the progress and result messages move to standard error,
// so got must equal DATA with no text mixed in.
TEST(CommandLine, StandardOutputCarriesTheBytesAndNothingElse)
{
    const std::string ok = PROGRESS + "OK.\n";
    const std::string done = created("standard output");
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
    } cases[] = {
        {"-o - into a file", "$U -o - x.hexdump > got", {"", ok + done, 0}},
        {"- into a file", "$U - < x.hexdump > got", {"", ok + done, 0}},
        {"-o - into a pipe", "$U -o - x.hexdump | cat > got", {"", ok + done, 0}},
        {"- from a pipe into a pipe", "cat x.hexdump | $U - | cat > got", {"", ok + done, 0}},
        {"--output=- quietly", "$U --output=- -q x.hexdump > got", {"", "", 0}},
        {"-- before -", "$U -- - < x.hexdump > got", {"", ok + done, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        expect_shell(dir, c.script, c.expected);
        EXPECT_EQ(read_file(dir / "got"), DATA);
        EXPECT_FALSE(file_exists(dir / "x.bin"));
        expect_inputs_kept(dir);
    }

    // Nothing reaches standard output before every line has passed.
    dumps dir;
    expect_shell(dir, "cat bad.hexdump | $U - > got", {"", PROGRESS + "\n" + BAD_LINE + ABORTED, 1});
    EXPECT_EQ(read_file(dir / "got"), "");
    // TEXT 2001 times is 8004 good lines, worth 128064 bytes, and the short line is number 8005. A
    // bad line that far from the start must still hold back the whole output.
    std::string late_bad = TEXT;
    for (int n = 0; n < 2000; n++)
        late_bad += TEXT;
    write_file(dir / "late.hexdump", late_bad + "short\n");
    const auto late = run_in_shell(dir.path, "$U -q -o - late.hexdump | wc -c");
    EXPECT_EQ(late.out, "0\n");
    EXPECT_EQ(late.err, "Error: hexdump line 8005 has 5 characters instead of 71." + ABORTED);
    // wc itself succeeds, so a status of 1 relies on the shell passing on a failure from an
    // earlier part of the pipeline.
    EXPECT_EQ(late.status, 1);

    // A terminal is refused before the input is opened.
    run_options terminal;
    terminal.messages = message_sink::TERMINAL;
    // The row with missing.hexdump shows the order: it gets the message about the terminal, not
    // one about opening the file.
    for (const char *arguments : {"-", "-o - -", "-o - missing.hexdump"}) {
        SCOPED_TRACE(arguments);
        const auto result = run_in_shell(dir.path, std::string("$U ") + arguments + " < x.hexdump",
                                         terminal);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: the bytes are not written to a terminal: redirect standard "
                              "output, or name a file with -o\n");
        EXPECT_EQ(result.status, 1);
    }
}

TEST(CommandLine, StandardOutputThatFailsEndsThePassAtOnce)
{
    const std::string ok = PROGRESS + "OK.\n";
    const std::string failed = incomplete("standard output");
    temp_dir dir;
    // 1.5 MiB of bytes, far more than a pipe holds.
    const std::string big = make_hexdump(random_bytes(16 * 98304, 53));
    write_file(dir / "big.hexdump", big);

    // The reader leaves after 10 bytes.
    const auto left = run_in_shell(dir.path, "$U - < big.hexdump 2> err | head -c 10 > got");
    // A process ended by SIGPIPE would print nothing; here the broken pipe has to come back from a
    // write as EPIPE, to be reported and turned into status 1.
    EXPECT_EQ(left.status, 1);
    // One write error is expected although most of the data was still to come: the pass stops
    // there, while on a file it would go on with the next block.
    EXPECT_EQ(read_file(dir / "err"), ok + "Error 32 writing standard output: " + text_of(EPIPE) + failed);
    EXPECT_EQ(read_file(dir / "got").size(), 10u);

    // A non-blocking pipe that no one reads fills up.
    run_options unread;
    unread.messages = message_sink::UNREAD_NONBLOCKING_PIPE;
    // Run without the shell, with the pipe set up by the options. As nobody reads it during the
    // run, a write fails with EAGAIN once it is full.
    const auto full = run_unhexdump(dir.path, {"-o", "-", "big.hexdump"}, unread);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, ok + "Error 11 writing standard output: " + text_of(EAGAIN) + failed);
    EXPECT_LT(full.out.size(), 16u * 98304) << "only what fitted the pipe";
    // Bytes in a pipe can't be taken back, so this asks that they end at a block boundary, 16
    // bytes being one dump line.
    EXPECT_EQ(full.out.size() % 16, 0u);

    // /dev/full: no take-back is tried on a device.
    const auto device = run_in_shell(dir.path, "$U -q -o - big.hexdump > /dev/full");
    // Quiet drops the progress text and OK., but neither the error nor the notice that the output
    // is incomplete.
    EXPECT_EQ(device.err, "Error 28 writing standard output: " + text_of(ENOSPC) + failed);
    EXPECT_EQ(device.status, 1);
}

TEST(CommandLine, ClosedOrSharedStandardDescriptors)
{
    // None of these rows expects progress text. Where standard error is the input, or the file
    // that gets the bytes, a message would end up among the data, so both streams are expected
    // empty and the status alone tells of the failure. The shell's >> and 1<> open the input for
    // writing without emptying it, which is why it can be compared afterwards.
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
    } cases[] = {
        {"standard output closed", "$U - < x.hexdump >&-",
         {"", "Error 9 writing standard output: " + text_of(EBADF), 1}},
        {"standard output closed, with -o -", "$U -o - x.hexdump >&-",
         {"", "Error 9 writing standard output: " + text_of(EBADF), 1}},
        {"standard input closed", "$U - <&- > got", {"", "Error 9 reading file -: " + text_of(EBADF), 1}},
        {"standard input closed, into a file", "$U -o got - <&-",
         {"Error 9 reading file -: " + text_of(EBADF), "", 1}},
        {"standard error is the input", "$U -o - x.hexdump 2>> x.hexdump > got", {"", "", 1}},
        {"standard error is standard output's file", "$U -o - x.hexdump > got 2>&1", {"", "", 1}},
        {"standard output is the input", "$U - < x.hexdump >> x.hexdump",
         {"", "Error: standard output is the input file -\n", 1}},
        {"standard output is the named input", "$U -o - x.hexdump 1<> x.hexdump",
         {"", "Error: standard output is the input file x.hexdump\n", 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        // Made beforehand because some rows never redirect into got, and the check for an empty
        // file covers them too.
        write_file(dir / "got", "");
        expect_shell(dir, c.script, c.expected);
        EXPECT_EQ(read_file(dir / "got"), "");
        expect_inputs_kept(dir);
    }
}

TEST(CommandLine, StandardInputInPlaceOrHeld)
{
    const std::string ok = PROGRESS + "OK.\n" + created("out.bin");
    const struct {
        const char *what;
        // The FIFO row saves the tool's status in s, as wait and rm would replace it.
        const char *script; // run with TMPDIR a folder of its own, tmp
        std::string out;
        int status;
        // A row that fails must leave just the earlier content, "prior".
        std::string holds; // what out.bin holds afterwards
    } cases[] = {
        {"a file, into a new output", "$U -o out.bin - < x.hexdump", ok, 0, DATA},
        {"a file, into an existing output", "echo -n prior > out.bin; $U -o out.bin - < x.hexdump",
         ok, 0, "prior" + DATA},
        {"a file read from line 3 on, into a new output",
         "{ dd bs=144 count=1 of=/dev/null status=none; $U -o out.bin -; } < x.hexdump", ok, 0,
         DATA.substr(32)},
        {"a file read from line 3 on, into an existing output",
         "{ dd bs=144 count=1 of=/dev/null status=none; : > out.bin; $U -o out.bin -; } < x.hexdump",
         ok, 0, DATA.substr(32)},
        {"a pipe, into a new output", "cat x.hexdump | $U -o out.bin -", ok, 0, DATA},
        {"a pipe, into an existing output", "echo -n prior > out.bin; cat x.hexdump | $U -o out.bin -",
         ok, 0, "prior" + DATA},
        {"a FIFO", "mkfifo p; cat x.hexdump > p & $U -o out.bin - < p; s=$?; wait; rm p; exit $s",
         ok, 0, DATA},
        {"a pipe with a bad line", "echo -n prior > out.bin; cat bad.hexdump | $U -o out.bin -",
         PROGRESS + "\n" + BAD_LINE + ABORTED, 1, "prior"},
        {"a TMPDIR that doesn't exist",
         "echo -n prior > out.bin; cat x.hexdump | TMPDIR=/nonexistent/tmp $U -o out.bin -",
         "Error 2 holding standard input in /nonexistent/tmp: " + text_of(ENOENT), 1, "prior"},
        {"an empty TMPDIR is /tmp", "cat x.hexdump | TMPDIR= $U -o out.bin -", ok, 0, DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        // Has to exist before the script runs, since a TMPDIR that doesn't is an error, as one row
        // shows.
        mkdir((dir / "tmp").c_str(), 0755);
        // The export comes first, so a row that sets TMPDIR for its own command overrides it.
        expect_shell(dir, std::string("export TMPDIR=$PWD/tmp; ") + c.script, {c.out, "", c.status});
        EXPECT_EQ(read_file(dir / "out.bin"), c.holds);
        expect_inputs_kept(dir);
        // With -A hidden names are listed too, so a leftover that begins with a dot would be
        // noticed.
        EXPECT_EQ(run_in_shell(dir.path, "ls -A tmp").out, "") << "nothing is left behind";
    }
}

TEST(CommandLine, QuietRunsPrintOnlyWhatWentWrong)
{
    dumps dir;
    std::string warned = TEXT;
    warned.replace(72 + FIRST_PAIR_COLUMN, 2, "zz");
    write_file(dir / "w.hexdump", warned);
    write_file(dir / "cut.hexdump", TEXT.substr(0, 72) + "short\n" + TEXT.substr(72, 72) + "x\n");
    const struct {
        const char *arguments;
        expected_run expected;
    } cases[] = {
        {"-q x.hexdump", {"", "", 0}},
        {"-q bad.hexdump", {BAD_LINE + ABORTED, "", 1}},
        {"-q cut.hexdump",
         {"Error: hexdump line 2 has 5 characters instead of 71.\n"
          "Error: hexdump line 4 has 1 characters instead of 71." + ABORTED,
          "", 1}},
        {"-q w.hexdump", {"Warning: hexdump line 2 has 1 non-hexadecimal pairs, written as 00\n", "", 0}},
        {"-q missing.hexdump", {"Error 2 opening file missing.hexdump: " + text_of(ENOENT), "", 1}},
        {"-q d.hexdump", {"Error 21 reading file d.hexdump: " + text_of(EISDIR), "", 1}},
        {"-q -o - bad.hexdump", {"", BAD_LINE + ABORTED, 1}},
    };
    // A folder can be opened for reading and fails at the first read, so the error expected for it
    // speaks of reading, not opening.
    mkdir((dir / "d.hexdump").c_str(), 0755);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        // Standard output goes through a file, and the tool's status is kept in s because cat
        // would replace it. One folder serves all rows, as none of them looks at the bytes
        // written.
        expect_shell(dir, std::string("$U ") + c.arguments + " > log; s=$?; cat log; exit $s",
                     c.expected);
    }
}
