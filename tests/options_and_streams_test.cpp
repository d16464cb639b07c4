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

#include "kernels/hexdump_format.h"
#include "test_support.h"
#include "version.h"

namespace {

// Follows the one-line reason when a command line is refused, so the refusal table lists only the
// reason and its loop adds this. A run without a name, or with a wrong one, ends with MISSING or
// NO_SUFFIX alone.
const std::string TRY = "Try 'unhexdump --help' for more information.\n";
const std::string MISSING = "Argument missing, please specify hexdump file name\n";
const std::string NO_SUFFIX = "Hexdump textfile name must end in .hexdump\n";
// Four rows of 16 bytes, so TEXT is four lines of 72 bytes, newline included, 288 in all.
// OTHER_DATA has another seed and only three rows, so a mix-up of the two inputs shows in both the
// bytes and the size. Sizes and line numbers expected further down rest on these counts.
const std::string DATA = random_bytes(16 * 4, 51);
const std::string TEXT = make_hexdump(DATA);
const std::string OTHER_DATA = random_bytes(16 * 3, 52);
const std::string OTHER_TEXT = make_hexdump(OTHER_DATA);
const std::string BAD_TEXT = TEXT.substr(0, 72) + "short\n" + TEXT.substr(72);
// Has no newline of its own, because ABORTED is put right after it wherever it is expected.
const std::string BAD_LINE = "Error: hexdump line 2 has 5 characters instead of 71.";

// A folder holding x.hexdump (TEXT), y.hexdump (OTHER_TEXT) and bad.hexdump.
struct dumps : temp_dir {
    // The temp_dir base is built before this body runs, so the folder is there to write into. A
    // case that makes its own dumps starts without the outputs of the case before it.
    dumps()
    {
        write_file(*this / "x.hexdump", TEXT);
        write_file(*this / "y.hexdump", OTHER_TEXT);
        write_file(*this / "bad.hexdump", BAD_TEXT);
    }
};

// The inputs are left byte for byte.
void expect_inputs_kept(const temp_dir &dir)
{
    // Only x.hexdump and y.hexdump are compared, so the folder must hold both with their first
    // texts. A case that changes either one on purpose can't end with this check.
    EXPECT_EQ(read_file(dir / "x.hexdump"), TEXT);
    EXPECT_EQ(read_file(dir / "y.hexdump"), OTHER_TEXT);
}

} // namespace

// Each spelling runs in a new folder and must leave DATA in the output it names. Without -o the
// name comes from the input, x.hexdump giving x.bin.
TEST(OptionsAndStreams, EachSpellingOfEachOption)
{
    // An argument that ends in .hexdump is a name even when it starts like an option: -ox.hexdump
    // makes -ox.bin, it doesn't name an output x.hexdump. An option's value, on the other hand, is
    // taken as it stands, so -o -q.bin writes a file called -q.bin and doesn't make the run quiet.
    const struct {
        const char *arguments;
        const char *output; // the file that gets DATA
        bool quiet;         // no message: a success says "File OUTPUT successfully created."
    } cases[] = {
        {"-o out.bin x.hexdump", "out.bin", false},
        {"-oout.bin x.hexdump", "out.bin", false},
        {"--output=out.bin x.hexdump", "out.bin", false},
        {"--output out.bin x.hexdump", "out.bin", false},
        {"x.hexdump -o out.bin", "out.bin", false},
        {"-o -q.bin x.hexdump", "-q.bin", false},
        {"-q x.hexdump", "x.bin", true},
        {"x.hexdump --quiet", "x.bin", true},
        {"-o x.bin x.hexdump", "x.bin", false},
        {"-- -x.hexdump", "-x.bin", false},
        {"-x.hexdump", "-x.bin", false},
        {"-ox.hexdump", "-ox.bin", false},
        {"--output=x.hexdump", "--output=x.bin", false},
        {"-q -- - < x.hexdump > out.bin", "out.bin", true},
        // Short options bundle; o takes the rest of its argument, or the next.
        {"-qs x.hexdump", "x.bin", true},
        {"-sfo out.bin x.hexdump", "out.bin", false},
        {"-qoout.bin x.hexdump", "out.bin", true},
        {"-qo out.bin x.hexdump", "out.bin", true},
        {"-so-q.bin x.hexdump", "-q.bin", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        dumps dir;
        // All three are written for each case, though only three cases read one. Were -ox.hexdump
        // or --output=x.hexdump read as an option with a value, no input name would be left and
        // the case would fail.
        for (const char *dashed : {"-x.hexdump", "-ox.hexdump", "--output=x.hexdump"})
            write_file(dir / dashed, TEXT);
        // The name in the message is the one typed after -o or made from the input. The quiet
        // cases expect both streams empty, including the one whose bytes the shell sends to
        // out.bin.
        expect_shell(dir, std::string("$U ") + c.arguments,
                     {c.quiet ? "" : CHECK_PASSED + created(c.output), "", 0});
        EXPECT_EQ(read_file(dir / c.output), DATA);
        expect_inputs_kept(dir);
    }

    // A file named - in the folder is no file of the command: -o - is
    // standard output, even when that file is the input.
    dumps dashed;
    // The hard link makes ./- the very file that is read. If -o - meant that file, the run would
    // be refused for writing to its own input and out.bin would stay empty.
    expect_shell(dashed, "ln x.hexdump ./-; $U -q -o - x.hexdump > out.bin", {"", "", 0});
    EXPECT_EQ(read_file(dashed / "out.bin"), DATA);

    dumps dir;
    // Help ends the reading of the command line where it is met, so the --bogus or the -o without
    // a value behind it is never reported. Names and options before it have no effect either:
    // x.hexdump --help converts nothing.
    for (const char *arguments :
         {"-h", "--help", "x.hexdump --help", "-q -o x.bin -h", "--help --bogus", "-h -o", "-qh",
          "-sh --bogus"}) {
        SCOPED_TRACE(arguments);
        const auto result = run_in_shell(dir.path, std::string("$U ") + arguments);
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the usage line and leaves the rest of the help free to change.
        EXPECT_EQ(result.out.rfind("Usage: unhexdump [-q] [-s] [-f] NAME.hexdump...\n", 0), 0u);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
    expect_shell(dir, "$U y.hexdump --version", {"unhexdump " UNHEXDUMP_VERSION "\n", "", 0});
    // The help and version runs share this folder, so one look at the end covers them all. Some of
    // them name an input, which would have made one of these files had it been converted.
    EXPECT_FALSE(file_exists(dir / "x.bin") || file_exists(dir / "y.bin"));
}

// Each bad command line must give its reason on standard error, print nothing on standard output,
// end with status 1 and leave no file behind.
TEST(OptionsAndStreams, RefusalsComeBeforeAnythingIsReadOrWritten)
{
    // The message names the whole argument, not the letter at fault: -qx for an unknown x. A
    // bundle is checked as a whole before its h counts, so both -qxh and -hexdump are refused
    // instead of printing the help. The latter has no dot before hexdump, so it is no name either.
    // Long options can't be shortened: --out is unknown though --output exists.
    const struct {
        const char *arguments;
        std::string err;
    } cases[] = {
        {"--hlep", "unhexdump: unknown option --hlep\n"},
        {"-V x.hexdump", "unhexdump: unknown option -V\n"},
        {"x.hexdump -qx out.bin", "unhexdump: unknown option -qx\n"},
        {"-qxh x.hexdump", "unhexdump: unknown option -qxh\n"},
        {"-qo", "unhexdump: option -o needs a value\n"},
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
        // An empty name would fail only at the open, after the input was read.
        {"-o '' x.hexdump", "unhexdump: option -o needs a value\n"},
        {"--output '' x.hexdump", "unhexdump: option --output needs a value\n"},
        {"-o '' -", "unhexdump: option -o needs a value\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        dumps dir;
        // The redirection gives the cases that name - something to read, so a refusal there can't
        // be mistaken for a failure to read. The other cases simply leave it unread.
        expect_shell(dir, std::string("$U ") + c.arguments + " < x.hexdump", {"", c.err + TRY, 1});
        // x.bin and y.bin are the names made from the inputs, the other three are those given on
        // the command lines above.
        for (const char *output : {"x.bin", "y.bin", "a.bin", "b.bin", "out.bin"})
            EXPECT_FALSE(file_exists(dir / output)) << output;
        expect_inputs_kept(dir);
    }

    // An option's value is whatever follows it, and -- makes every later
    // argument a name.
    dumps dir;
    // Here --help is the value of -o, so a file of that name is made and no help is printed.
    expect_shell(dir, "$U -o --help x.hexdump", {CHECK_PASSED + created("--help"), "", 0});
    EXPECT_EQ(read_file(dir / "--help"), DATA);
    // After -- the argument is a name, and it fails as a name does: NO_SUFFIX on standard output,
    // without the TRY line that an unknown option would get.
    expect_shell(dir, "$U -- --bogus", {NO_SUFFIX, "", 1});

    // With no name left, neither a quiet run nor one with an output is silent: MISSING is still
    // printed, on standard output, and the status is 1.
    for (const char *arguments : {"", "-q", "--", "-o x.bin", "-q -- "}) {
        SCOPED_TRACE(arguments);
        expect_shell(dir, std::string("$U ") + arguments, {MISSING, "", 1});
    }
    EXPECT_FALSE(file_exists(dir / "x.bin"));
    // Where the bytes were to go to standard output, every message goes to standard error.
    for (const char *arguments : {"-o -", "-q --output=-"}) {
        SCOPED_TRACE(arguments);
        expect_shell(dir, std::string("$U ") + arguments + " > out.bin", {"", MISSING, 1});
        // The shell makes out.bin before the tool starts, so the file is there but must be empty:
        // the message may not end up among the bytes.
        EXPECT_EQ(read_file(dir / "out.bin"), "");
    }

    // A refused command line has read nothing of its standard input.
    expect_shell(dir, "{ $U -o '' - 2> /dev/null; wc -c; } < x.hexdump",
                 {std::to_string(TEXT.size()) + "\n", "", 0});
}

// A name that fails doesn't stop those after it, but makes the status of the whole command 1. The
// commands below share one folder and depend on their order, as each appends to what the one
// before left.
TEST(OptionsAndStreams, SeveralNamesAreRunsOfTheirOwn)
{
    dumps dir;
    // Shows that a NAME.hexdump run appends: y.bin must end as these five bytes and then
    // OTHER_DATA, even though three names before it fail.
    write_file(dir / "y.bin", "prior");
    // Each run's messages on standard output come under its name, as head's do.
    expect_shell(dir, "$U x.hexdump bad.hexdump junk missing.hexdump y.hexdump",
                 {"==> x.hexdump <==\n" + CHECK_PASSED + created("x.bin") + "\n==> bad.hexdump <==\n" +
                      PROGRESS + "\n" + BAD_LINE + ABORTED + "\n==> junk <==\n" + NO_SUFFIX +
                      "\n==> missing.hexdump <==\nError 2 opening file missing.hexdump: " +
                      text_of(ENOENT) + "\n==> y.hexdump <==\n" + CHECK_PASSED + created("y.bin"),
                  "", 1});
    EXPECT_EQ(read_file(dir / "x.bin"), DATA);
    EXPECT_EQ(read_file(dir / "y.bin"), "prior" + OTHER_DATA);
    EXPECT_FALSE(file_exists(dir / "bad.bin"));
    expect_inputs_kept(dir);

    // Every run sound: status 0, and a quiet run that prints nothing has no header.
    expect_shell(dir, "$U -q x.hexdump y.hexdump", {"", "", 0});
    // The first command left 64 bytes in x.bin and this one adds the same 64 again. A run that
    // replaced its output would leave only 64.
    EXPECT_EQ(read_file(dir / "x.bin"), DATA + DATA);
    // Only the run that has something to say gets a header, and no blank line stands before it,
    // since nothing was printed for x.hexdump. The status is still 1 because one of the three
    // failed.
    expect_shell(dir, "$U -q x.hexdump bad.hexdump y.hexdump",
                 {"==> bad.hexdump <==\n" + BAD_LINE + ABORTED, "", 1});

    // A further argument is no longer ignored.
    expect_shell(dir, "$U x.hexdump junk",
                 {"==> x.hexdump <==\n" + CHECK_PASSED + created("x.bin") + "\n==> junk <==\n" + NO_SUFFIX,
                  "", 1});

    // The same name twice, or two names that make the same output, append twice.
    dumps again;
    // This name gives x.bin too, not x.hexdump.bin, so three runs of one command meet in the same
    // output.
    write_file(again / "x.hexdump.hexdump", OTHER_TEXT);
    expect_shell(again, "$U -q x.hexdump x.hexdump x.hexdump.hexdump", {"", "", 0});
    // The runs go in the order of the names: 64 bytes, the same 64 again, then the 48 of the other
    // text, 176 in all.
    EXPECT_EQ(read_file(again / "x.bin"), DATA + DATA + OTHER_DATA);
    expect_inputs_kept(again);
}

TEST(OptionsAndStreams, OutputNamesTheOutput)
{
    // When a refusal comes depends on its kind. That the output is the input is reported after the
    // check, so CHECK_PASSED stands before it. That standard output is the output file is reported
    // with no check text before it, on standard error. Numbers in messages are errno values as
    // Linux has them, such as 21 for EISDIR.
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
        // The file to look at afterwards, which need not be the one after -o: for the link to the
        // input it is x.hexdump itself, which must still hold TEXT.
        const char *output;
        std::string holds; // null output: nothing to look at
    } cases[] = {
        {"a new file", "$U -o new.bin x.hexdump", {CHECK_PASSED + created("new.bin"), "", 0}, "new.bin", DATA},
        {"an existing file is appended to", "echo -n prior > old.bin; $U -o old.bin x.hexdump",
         {CHECK_PASSED + created("old.bin"), "", 0}, "old.bin", "prior" + DATA},
        {"the input itself", "$U -o x.hexdump x.hexdump",
         {CHECK_PASSED + "Error: output file x.hexdump is the input file\n", "", 1}, "x.hexdump", TEXT},
        {"a link to the input", "ln -s x.hexdump link.bin; $U -o link.bin x.hexdump",
         {CHECK_PASSED + "Error: output file link.bin is the input file\n", "", 1}, "x.hexdump", TEXT},
        {"standard output's file", "$U -o out.bin x.hexdump > out.bin",
         {"", "Error: standard output is the output file out.bin\n", 1}, "out.bin", ""},
        {"a folder", "mkdir d; $U -o d x.hexdump",
         {CHECK_PASSED + "Error 21 creating output file: " + text_of(EISDIR), "", 1}, nullptr, ""},
        {"a bad input touches nothing", "echo -n prior > old.bin; $U -o old.bin bad.hexdump",
         {PROGRESS + "\n" + BAD_LINE + ABORTED, "", 1}, "old.bin", "prior"},
        {"with -o, the input's name may be any", "cp x.hexdump capture.txt; $U -o new.bin capture.txt",
         {CHECK_PASSED_AS_FIXED + created("new.bin"), "", 0}, "new.bin", DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        expect_shell(dir, c.script, c.expected);
        if (c.output != nullptr) {
            EXPECT_EQ(read_file(dir / c.output), c.holds);
        }
        EXPECT_FALSE(file_exists(dir / "x.bin")) << "the made name is not used";
        EXPECT_FALSE(file_exists(dir / "new.bin") && c.expected.status != 0);
        expect_inputs_kept(dir);
    }
}

TEST(OptionsAndStreams, StandardOutputCarriesTheBytesAndNothingElse)
{
    // Messages call the output by this label, as there is no file name to give.
    const std::string done = created("standard output");
    // Since the bytes take standard output, messages move to standard error. Two cases guard
    // against mix-ups. A real file called "standard output" must be written like another. With
    // descriptor 2 closed, the next file opened could be given that number and receive the
    // messages, so the bytes in got must still come out whole.
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
    } cases[] = {
        {"-o - into a file", "$U -o - x.hexdump > got", {"", CHECK_PASSED + done, 0}},
        {"- into a file", "$U - < x.hexdump > got", {"", CHECK_PASSED_AS_FIXED + done, 0}},
        {"-o - into a pipe", "$U -o - x.hexdump | cat > got", {"", CHECK_PASSED + done, 0}},
        {"- from a pipe into a pipe", "cat x.hexdump | $U - | cat > got", {"", CHECK_PASSED_AS_FIXED + done, 0}},
        {"--output=- quietly", "$U --output=- -q x.hexdump > got", {"", "", 0}},
        {"-- before -", "$U -- - < x.hexdump > got", {"", CHECK_PASSED_AS_FIXED + done, 0}},
        {"into a file named as messages name standard output",
         "$U -o - x.hexdump > 'standard output' && mv 'standard output' got", {"", CHECK_PASSED + done, 0}},
        {"standard input held, standard error closed", "cat x.hexdump | $U - 2>&- > got",
         {"", "", 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        expect_shell(dir, c.script, c.expected);
        // Each script ends with its bytes in got, whether by redirection, through cat or by the
        // mv, so one comparison serves them all.
        EXPECT_EQ(read_file(dir / "got"), DATA);
        EXPECT_FALSE(file_exists(dir / "x.bin"));
        expect_inputs_kept(dir);
    }

    // Nothing reaches standard output before every line has passed. A
    // stream is read as -l auto reads it, strictly; -l fixed reads it as a
    // NAME.hexdump is read.
    dumps dir;
    expect_shell(dir, "cat bad.hexdump | $U - > got",
                 {"",
                  PROGRESS + "\nError: hexdump line 2 stands between two rows of the dump, but "
                             "is no row.\n"
                             "Hexdump to binary conversion aborted: errors encountered.\n",
                  1});
    EXPECT_EQ(read_file(dir / "got"), "");
    expect_shell(dir, "cat bad.hexdump | $U -l fixed - > got",
                 {"", PROGRESS + "\n" + BAD_LINE + ABORTED, 1});
    EXPECT_EQ(read_file(dir / "got"), "");
    std::string late_bad = TEXT;
    for (int n = 0; n < 2000; n++)
        late_bad += TEXT;
    write_file(dir / "late.hexdump", late_bad + "short\n");
    // The sound rows before the bad line would give 8004 * 16 = 128064 bytes, and wc must count
    // none. The status 1 expected below is the tool's and not that of wc, so the shell that runs
    // the script has to report a failure from inside a pipe.
    const auto late = run_in_shell(dir.path, "$U -q -o - late.hexdump | wc -c");
    EXPECT_EQ(late.out, "0\n");
    EXPECT_EQ(late.err, "Error: hexdump line 8005 has 5 characters instead of 71." + ABORTED);
    EXPECT_EQ(late.status, 1);

    // A device is never a file of the run, even as the input and standard error.
    expect_shell(dir, "ln -s /dev/null n.hexdump; $U -o - n.hexdump 2> /dev/null > got",
                 {"", "", 0});
    EXPECT_EQ(read_file(dir / "got"), "");

    // A terminal is refused before the input is opened.
    run_options terminal;
    // Puts a terminal where the bytes would go, which a redirection in the script couldn't do.
    terminal.messages = message_sink::TERMINAL;
    // The last one names a file that doesn't exist. Were the input opened first, the message would
    // be the error of that open instead of the one about the terminal.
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

// Each part makes writing fail in a different way: no reader, a full pipe, a full device and a
// size limit. Each must give the system's error, then the text held in failed, and status 1.
TEST(OptionsAndStreams, StandardOutputThatFailsEndsThePassAtOnce)
{
    const std::string failed = incomplete("standard output");
    temp_dir dir;
    // 1.5 MiB of bytes, far more than a pipe holds.
    const std::string big = make_hexdump(random_bytes(16 * 98304, 53));
    // 98304 lines of 72 bytes, about 7 MB of text, so that writing goes on long after the first
    // bytes are taken.
    write_file(dir / "big.hexdump", big);

    // The reader leaves after 10 bytes.
    const auto left = run_in_shell(dir.path, "$U -l fixed - < big.hexdump 2> err | head -c 10 > got");
    EXPECT_EQ(left.status, 1);
    // A write to a pipe without a reader raises SIGPIPE, whose default action ends the process
    // before it can print. This message can appear only if the signal is not left to that default
    // and the write returns EPIPE.
    EXPECT_EQ(read_file(dir / "err"), CHECK_PASSED + "Error 32 writing standard output: " + text_of(EPIPE) + failed);
    EXPECT_EQ(read_file(dir / "got").size(), 10u);

    // A non-blocking pipe that no one reads fills up.
    run_options unread;
    // When such a pipe is full, a write returns EAGAIN instead of waiting. The run must take that
    // as a failure: were it to try again until there was room, it would never end, as nobody
    // reads.
    unread.messages = message_sink::UNREAD_NONBLOCKING_PIPE;
    const auto full = run_unhexdump(dir.path, {"-o", "-", "big.hexdump"}, unread);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, CHECK_PASSED + "Error 11 writing standard output: " + text_of(EAGAIN) + failed);
    EXPECT_LT(full.out.size(), 16u * 98304) << "only what fitted the pipe";
    // What went out before the pipe filled is whole rows of 16 bytes. With a pipe of 64 KiB, for
    // example, that would be 4096 rows.
    EXPECT_EQ(full.out.size() % 16, 0u);

    // /dev/full: no take-back is tried on a device.
    const auto device = run_in_shell(dir.path, "$U -q -o - big.hexdump > /dev/full");
    // Writes to /dev/full fail with ENOSPC, which is error 28. The message must go straight on to
    // the failure text, with nothing about bytes kept or taken back.
    EXPECT_EQ(device.err, "Error 28 writing standard output: " + text_of(ENOSPC) + failed);
    EXPECT_EQ(device.status, 1);

    // A size limit cuts a block: 8187 bytes after the 5 there fit bash's
    // ulimit -f 8, 8 KiB. Appended, the file's tail is the cut part, taken back.
    const std::string too_large = "Error 27 writing standard output: " + text_of(EFBIG);
    // The subshell keeps the limit from the rest of the script, and exec puts the tool in its
    // place. As with a closed pipe, the error can be printed only if SIGXFSZ, which a write past
    // the limit raises, doesn't end the process first.
    const auto appended = run_in_shell(
        dir.path, "printf abcde > f; (ulimit -f 8; exec $U -q -l fixed - < big.hexdump >> f)");
    EXPECT_EQ(appended.err, too_large + failed);
    EXPECT_EQ(appended.status, 1);
    // The 8187 bytes that fit are 511 rows of 16 and 11 bytes of the next. Those 11 are cut off
    // again, which leaves the five bytes of abcde and 511 * 16 = 8176 after them.
    EXPECT_EQ(read_file(dir / "f").size(), 5u + 8176u);
    // Written in the middle of a longer file (1<>), the cut part stays, and
    // the caller's bytes after it are left as they were.
    const std::string tail(10000, 'x');
    write_file(dir / "f", tail);
    // 1<> opens the file without emptying it, and the printf moves the shared offset to 5, so the
    // tool starts there and meets the limit at 8192 as before. Now the caller's bytes follow, and
    // shortening the file to drop the 11 cut bytes would lose them, so they stay and the message
    // says so.
    const auto middle = run_in_shell(
        dir.path, "{ printf abcde; (ulimit -f 8; exec $U -q -l fixed - < big.hexdump); } 1<> f");
    EXPECT_EQ(middle.err,
              too_large + "Error: standard output keeps 11 bytes of a cut block\n" + failed);
    EXPECT_EQ(middle.status, 1);
    const std::string kept = read_file(dir / "f");
    // Must hold before the next line, as substr throws when its start lies past the end of the
    // string.
    ASSERT_EQ(kept.size(), tail.size());
    // The 1808 bytes from 8192 to 9999 lie past the limit and must still be the caller's x's.
    EXPECT_EQ(kept.substr(8192), tail.substr(8192));
}

TEST(OptionsAndStreams, ClosedOrSharedStandardDescriptors)
{
    // A closed descriptor is reported as EBADF, error 9, with no check text before it. Where
    // standard error leads to the input or to the file that takes the bytes, a message would
    // itself change that file, so the run can only fail silently and the status is all there is to
    // expect.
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
        {"standard input closed, into a file", "$U --append -o got - <&-",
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
        // Some scripts never redirect to got, so it is made beforehand and can be compared after
        // each case. It also gives the --append case an existing output to leave alone.
        write_file(dir / "got", "");
        expect_shell(dir, c.script, c.expected);
        EXPECT_EQ(read_file(dir / "got"), "");
        // Matters most where a descriptor leads to x.hexdump: a single message or converted byte
        // written there would change the input.
        expect_inputs_kept(dir);
    }
}

// Stands for the test's own TMPDIR in an expected text.
constexpr const char TMP_MARK[] = "$TMPDIR";

// Standard input may be a file that can be read again or a stream whose bytes must be held until
// the check is over. Both must give the same output, start where the descriptor stands, and leave
// TMPDIR empty whether the run succeeds or fails.
TEST(OptionsAndStreams, StandardInputInPlaceOrHeld)
{
    const std::string converted = CHECK_PASSED + created("out.bin");
    const struct {
        const char *what;
        const char *script; // run with TMPDIR a folder of its own, tmp
        std::string out;
        int status;
        std::string holds; // what out.bin holds afterwards
    } cases[] = {
        {"a file, into a new output", "$U -l fixed --append -o out.bin - < x.hexdump", converted, 0, DATA},
        {"a file, into an existing output", "echo -n prior > out.bin; $U -l fixed --append -o out.bin - < x.hexdump",
         converted, 0, "prior" + DATA},
        {"a file read from line 3 on, into a new output",
         "{ dd bs=144 count=1 of=/dev/null status=none; $U -l fixed --append -o out.bin -; } < x.hexdump", converted, 0,
         DATA.substr(32)},
        {"a file read from line 3 on, into an existing output",
         "{ dd bs=144 count=1 of=/dev/null status=none; : > out.bin; $U -l fixed --append -o out.bin -; } < x.hexdump",
         converted, 0, DATA.substr(32)},
        {"a pipe, into a new output", "cat x.hexdump | $U -l fixed --append -o out.bin -", converted, 0, DATA},
        {"a pipe, into an existing output", "echo -n prior > out.bin; cat x.hexdump | $U -l fixed --append -o out.bin -",
         converted, 0, "prior" + DATA},
        {"a FIFO", "mkfifo p; cat x.hexdump > p & $U -l fixed --append -o out.bin - < p; s=$?; wait; rm p; exit $s",
         converted, 0, DATA},
        {"a pipe with a bad line", "echo -n prior > out.bin; cat bad.hexdump | $U -l fixed --append -o out.bin -",
         PROGRESS + "\n" + BAD_LINE + ABORTED, 1, "prior"},
        {"a TMPDIR that doesn't exist",
         "echo -n prior > out.bin; cat x.hexdump | TMPDIR=/nonexistent/tmp $U -l fixed --append -o out.bin -",
         "Error 2 holding standard input in /nonexistent/tmp: " + text_of(ENOENT), 1, "prior"},
        {"an empty TMPDIR is /tmp", "cat x.hexdump | TMPDIR= $U -l fixed --append -o out.bin -", converted, 0, DATA},
        // A new output from a stream is made in the output's folder.
        {"a new output too large for the size limit",
         "cat x.hexdump | (ulimit -f 0; exec $U -l fixed --append -o out.bin -)",
         CHECK_PASSED + "Error 27 writing file out.bin: " + text_of(EFBIG) +
             "Hexdump to binary conversion failed: no file out.bin was created.\n",
         1, ""},
        // An existing one gets the bytes held in TMPDIR.
        {"held bytes too large for the size limit",
         "echo -n prior > out.bin; cat x.hexdump | (ulimit -f 0; exec $U -l fixed --append -o out.bin -)",
         CHECK_PASSED + "Error 27 holding standard input in " + std::string(TMP_MARK) + ": " +
             text_of(EFBIG),
         1, "prior"},
        // What holds a stream's bytes (descriptor 3) and its warnings past
        // the table (4, made when the table first fills) is the input: another
        // name for either is refused as the input is, after the check.
        {"the held bytes as the output", "cat x.hexdump | $U -l fixed -o /dev/fd/3 -",
         CHECK_PASSED + "Error: output file /dev/fd/3 is the input file\n", 1, ""},
        {"the held bytes of a long dump as the output",
         "yes \"$(cat x.hexdump)\" | head -n 6000 | $U -l fixed -o /dev/fd/3 -",
         CHECK_PASSED + "Error: output file /dev/fd/3 is the input file\n", 1, ""},
        {"the held warnings as the output",
         "yes \"$(sed 's/^\\(......\\)../\\1zz/' x.hexdump)\" | head -n 1100 | $U -l fixed -o /dev/fd/4 -",
         CHECK_PASSED + "Error: output file /dev/fd/4 is the input file\n", 1, ""},
        {"the stream held as the output", "cat x.hexdump | $U -l fixed -o /dev/stdin -",
         CHECK_PASSED + "Error: output file /dev/stdin is the input file\n", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        mkdir((dir / "tmp").c_str(), 0755);
        std::string out = c.out;
        // The folder's path isn't known when the table is built, so a mark stands for it until
        // now. One mark is replaced, as an expected text holds at most one.
        if (const size_t mark = out.find(TMP_MARK); mark != std::string::npos)
            out.replace(mark, std::strlen(TMP_MARK), dir / "tmp");
        // The export comes first, so a case that sets TMPDIR in front of the tool overrides it for
        // that run alone. The message is compared as text, so $PWD/tmp must be spelled just as dir
        // / "tmp" is.
        expect_shell(dir, std::string("export TMPDIR=$PWD/tmp; ") + c.script, {out, "", c.status});
        // An empty holds also stands for an output that was never made, as in the case whose
        // message says that no file was created.
        EXPECT_EQ(read_file(dir / "out.bin"), c.holds);
        expect_inputs_kept(dir);
        // ls -A lists names that begin with a dot too, so a hidden temporary file would show. The
        // failed runs are checked in the same way as the others.
        EXPECT_EQ(run_in_shell(dir.path, "ls -A tmp").out, "") << "nothing is left behind";
    }
}

// While the run holds a stream's bytes and warnings, in TMPDIR, no other
// process can give them a name through /proc: they are made with O_EXCL.
TEST(OptionsAndStreams, TheHeldBytesCantBeGivenAName)
{
    // Takes the unnamed files of a running tool from /proc and tries to link them into the folder.
    // The output exists beforehand, so the stream's bytes are held in TMPDIR and not in a new
    // output.
    dumps dir;
    mkdir((dir / "tmp").c_str(), 0755);
    // The second cat keeps the pipe open until something is written to gate, so the tool waits for
    // more input with its files still open. The loop looks for up to 1000 times 0.01 seconds,
    // about ten, until two descriptors lead to deleted files in TMPDIR. ln -L follows the /proc
    // link to the file itself, which is how an unnamed file is given a name unless it was made
    // with O_EXCL. Writing to gate then ends the input, and wait makes the tool's status that of
    // the script.
    const char *script = R"sh(
export TMPDIR=$PWD/tmp
echo -n prior > out.bin
mkfifo gate
{ cat noisy.hexdump; cat gate > /dev/null; } | $U -q -l fixed --append -o out.bin - > warnings &
pid=$!
held=
for i in $(seq 1000); do
  held=
  for fd in /proc/$pid/fd/*; do
    case "$(readlink "$fd")" in "$TMPDIR"/*'(deleted)') held="$held $fd";; esac
  done
  [ "$(echo $held | wc -w)" -eq 2 ] && break
  sleep 0.01
done
[ "$(echo $held | wc -w)" -eq 2 ] || echo "not both held files seen: $held"
n=0
for fd in $held; do
  n=$((n + 1))
  ln -L "$fd" stolen$n 2> /dev/null && echo "a held file was linked"
done
echo > gate
wait $pid)sh";
    // Past the table, its warnings are held too.
    std::string noisy;
    for (int n = 0; n < 1100; n++)
        noisy += TEXT.substr(0, FIRST_PAIR_COLUMN) + "zz" + TEXT.substr(FIRST_PAIR_COLUMN + 2, 72 - 8);
    write_file(dir / "noisy.hexdump", noisy);
    expect_shell(dir, script, {"", "", 0});
    EXPECT_FALSE(file_exists(dir / "stolen1") || file_exists(dir / "stolen2"));
    // The five bytes of "prior" and 16 for each of the 1100 lines, 17605 in all: a pair that is no
    // number still takes up its byte.
    EXPECT_EQ(read_file(dir / "out.bin").size(), 5 + 16 * 1100u);
    // One warning for each line, so those that went past the table have been printed along with
    // the rest.
    EXPECT_EQ(run_in_shell(dir.path, "wc -l < warnings").out, "1100\n");
}

TEST(OptionsAndStreams, QuietRunsPrintOnlyWhatWentWrong)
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
    // A folder can be opened for reading and fails only when it is read, so the expected message
    // says reading where the missing file's says opening.
    mkdir((dir / "d.hexdump").c_str(), 0755);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        // Sends standard output to a file and shows it afterwards. The status is saved in between,
        // since that of cat would otherwise take its place.
        expect_shell(dir, std::string("$U ") + c.arguments + " > log; s=$?; cat log; exit $s",
                     c.expected);
    }
}

// A run that reads a layout never appends to a file it didn't make unless
// asked, and makes no name from one that is no regular file; only a
// NAME.hexdump without -l appends, as it always did. Standard input, and a
// named capture with -o, are read as -l auto reads them.
TEST(OptionsAndStreams, ALayoutsRunAppendsOnlyWhenAsked)
{
    // Stands alone in the expected texts, without the progress text, so an output that is in the
    // way is reported before the check begins.
    const std::string exists = "Error: fw.bin exists: give -f to replace it, or --append\n";
    // The layout is named only where the tool had to find it. With -l xxd the expected text is the
    // plain CHECK_PASSED.
    const std::string xxd_passed = PROGRESS + "layout xxd: OK.\n";
    // The same input shows where the rule changes: x.hexdump with -o fw.bin appends, but with -l
    // fixed added it is refused, though the layout read is the same. /dev/null exists as well and
    // is still accepted without -f or --append.
    const struct {
        const char *what;
        const char *script; // fw.bin holds "prior" first; fw.txt is xxd's dump of DATA
        expected_run expected;
        std::string holds; // fw.bin afterwards
    } cases[] = {
        {"-l auto, fw.bin there", "$U -l auto fw.txt", {exists, "", 1}, "prior"},
        {"-l xxd, fw.bin there", "$U -l xxd fw.txt", {exists, "", 1}, "prior"},
        {"-l fixed, named with -o", "$U -l fixed -o fw.bin x.hexdump", {exists, "", 1}, "prior"},
        {"auto by default: a capture with -o", "$U -o fw.bin fw.txt", {exists, "", 1}, "prior"},
        {"auto by default: standard input with -o", "$U -o fw.bin - < fw.txt", {exists, "", 1},
         "prior"},
        {"--append", "$U -l auto --append fw.txt", {xxd_passed + created("fw.bin"), "", 0},
         "prior" + DATA},
        {"-f", "$U -l auto -f fw.txt", {xxd_passed + created("fw.bin"), "", 0}, DATA},
        {"a NAME.hexdump without -l appends", "$U -o fw.bin x.hexdump",
         {CHECK_PASSED + created("fw.bin"), "", 0}, "prior" + DATA},
        {"a device is no file to double", "$U -l xxd -o /dev/null fw.txt",
         {CHECK_PASSED + created("/dev/null"), "", 0}, "prior"},
        {"-f with --append", "$U -f --append -l xxd fw.txt",
         {"", "unhexdump: -f and --append can't be given together\n" + TRY, 1}, "prior"},
        {"/dev/stdin gives no name", "$U -l xxd /dev/stdin < fw.txt",
         {"Error: /dev/stdin is no regular file, so it gives no output name: give -o OUTPUT\n", "",
          1},
         "prior"},
        {"a process substitution gives no name",
         "$U -l xxd <(cat fw.txt) | sed 's|/dev/fd/[0-9]*|/dev/fd/N|'",
         {"Error: /dev/fd/N is no regular file, so it gives no output name: give -o OUTPUT\n", "",
          1},
         "prior"},
        {"a layout's creation error names its file", "$U -l xxd -o no/such.bin fw.txt",
         {CHECK_PASSED + "Error 2 creating output file no/such.bin: " + text_of(ENOENT), "", 1},
         "prior"},
        {"a NAME.hexdump's keeps its text", "$U -o no/such.bin x.hexdump",
         {CHECK_PASSED + "Error 2 creating output file: " + text_of(ENOENT), "", 1}, "prior"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dumps dir;
        write_file(dir / "fw.bin", "prior");
        write_file(dir / "data", DATA);
        // Without a working xxd there is no fw.txt, and each case after this would fail for the
        // wrong reason, so the test stops here.
        ASSERT_EQ(run_in_shell(dir.path, "xxd data > fw.txt").status, 0);
        expect_shell(dir, c.script, c.expected);
        EXPECT_EQ(read_file(dir / "fw.bin"), c.holds);
        // The name that /dev/stdin would give if .bin were simply added to it. It lies outside the
        // test's folder, so the folder's own checks wouldn't notice it.
        EXPECT_FALSE(file_exists("/dev/stdin.bin"));
        expect_inputs_kept(dir);
    }
}

TEST(OptionsAndStreams, StandardInputReadsAnyLayout)
{
    dumps dir;
    write_file(dir / "data", DATA);
    const std::string done = created("standard output");
    // xxd -e prints words of four bytes with the bytes of each reversed, so DATA comes back only
    // if --endian=little is obeyed. The last case writes to a named file, so its messages are on
    // standard output and not on standard error.
    const struct {
        const char *what;
        const char *script;
        expected_run expected;
    } cases[] = {
        {"xxd -g1", "xxd -g1 data | $U - > got", {"", PROGRESS + "layout xxd: OK.\n" + done, 0}},
        {"hexdump -C", "hexdump -C data | $U - > got",
         {"", PROGRESS + "layout hd: OK.\n" + done, 0}},
        {"xxd -e with --endian, no -l", "xxd -e data | $U --endian=little - > got",
         {"", PROGRESS + "layout xxd: OK.\n" + done, 0}},
        {"a named capture with -o", "xxd data > fw.txt; $U -o got fw.txt",
         {PROGRESS + "layout xxd: OK.\n" + created("got"), "", 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder and expect the same bytes, so a got left by the case before
        // could pass for this one's. It would also make the -o case fail, as an existing file is
        // refused there.
        std::remove((dir / "got").c_str());
        expect_shell(dir, c.script, c.expected);
        EXPECT_EQ(read_file(dir / "got"), DATA);
    }
    // --endian still needs a layout of words where a name takes the fixed one.
    expect_shell(dir, "$U --endian=little x.hexdump",
                 {"", "unhexdump: --endian needs -l auto, uboot, kernel, xxd, hexdump or od\n" + TRY, 1});
}

// Two dumps in one input: refused whole on every route, with nothing
// written; --dump=N takes the Nth on each, and its value is a dump's number.
TEST(OptionsAndStreams, DumpTakesOneOfSeveralOnEveryRoute)
{
    dumps dir;
    write_file(dir / "data", DATA);
    write_file(dir / "other", OTHER_DATA);
    const std::string refusal =
        PROGRESS + "\nError: the input holds 2 dumps, one after another, which one output would "
                   "join: give --dump=N to convert the Nth alone.\n"
                   "  dump 1: lines 1-4, xxd, 0x0-0x3f, 64 bytes\n"
                   "  dump 2: lines 5-7, xxd, 0x0-0x2f, 48 bytes\n"
                   "Hexdump to binary conversion aborted: errors encountered.\n";
    const std::string make = "{ xxd data; xxd other; } > two.txt; ";
    // Whether a number is well formed is settled on the command line, so 0 and 2x end with the TRY
    // line. Whether there is such a dump is known only once the input has been read, so 3 is
    // refused after the progress text.
    const struct {
        const char *what;
        std::string script;
        expected_run expected;
        // The two kinds of nothing differ: with -o no file may appear, while in the piped case the
        // shell has already made got and it must be empty.
        std::string holds; // what got holds after, or "-" for no file
    } cases[] = {
        {"a named input", make + "$U -l auto -o got two.txt", {refusal, "", 1}, "-"},
        {"a pipe", make + "cat two.txt | $U - > got", {"", refusal, 1}, ""},
        {"a test", make + "$U -t -l auto two.txt", {refusal, "", 1}, "-"},
        {"--dump=2, named", make + "$U -l xxd --dump=2 -o got two.txt",
         {PROGRESS + "OK.\n" + created("got"), "", 0}, OTHER_DATA},
        {"--dump 1, a pipe", make + "cat two.txt | $U --dump 1 - > got",
         {"", PROGRESS + "layout xxd: OK.\n" + created("standard output"), 0}, DATA},
        {"--dump=2, a test", make + "$U -t -l auto --dump=2 two.txt",
         {PROGRESS + "layout xxd: OK.\n", "", 0}, "-"},
        {"--dump=2 replacing, -f", make + "echo old > got; $U -f -l auto --dump=2 -o got two.txt",
         {PROGRESS + "layout xxd: OK.\n" + created("got"), "", 0}, OTHER_DATA},
        {"--dump=3", make + "$U -l auto --dump=3 -o got two.txt",
         {PROGRESS + "\nError: --dump=3 asks for a dump the input lacks: it holds 2 dumps.\n"
                     "Hexdump to binary conversion aborted: errors encountered.\n",
          "", 1},
         "-"},
        {"--dump=0", make + "$U -l auto --dump=0 two.txt",
         {"", "unhexdump: --dump=0: no such dump; dumps count from 1\n" + TRY, 1}, "-"},
        {"--dump=2x", make + "$U -l auto --dump=2x two.txt",
         {"", "unhexdump: --dump=2x: no such dump; dumps count from 1\n" + TRY, 1}, "-"},
        {"--dump with the fixed layout", make + "$U --dump=2 x.hexdump",
         {"", "unhexdump: --dump needs a layout of rows: the fixed layout's file is one dump\n" + TRY,
          1},
         "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share a folder, and -o refuses a file that is already there, so a got from the
        // case before would change the outcome.
        std::remove((dir / "got").c_str());
        expect_shell(dir, c.script, c.expected);
        if (c.holds == "-")
            EXPECT_FALSE(file_exists(dir / "got"));
        else
            EXPECT_EQ(read_file(dir / "got"), c.holds);
    }
}

// --split: each dump into NAME.K.EXT, all of them or none, on every route.
TEST(OptionsAndStreams, SplitMakesEveryDumpsFileOrNone)
{
    dumps dir;
    write_file(dir / "data", DATA);
    write_file(dir / "other", OTHER_DATA);
    // Starts each case by clearing the outputs of the one before and making two.txt anew, which
    // also undoes the sed that deletes a line from it.
    const std::string make = "rm -f two.* out.*; { xxd data; xxd other; } > two.txt; ";
    const std::string made = PROGRESS + "layout xxd: OK.\n";
    const struct {
        const char *what;
        std::string script;
        expected_run expected;
        const char *first;  // the files made, or null for none
        const char *second;
    } cases[] = {
        {"a named input", make + "$U -l auto --split two.txt",
         {made + created("two.1.bin") + created("two.2.bin"), "", 0}, "two.1.bin", "two.2.bin"},
        {"-o OUT.EXT", make + "$U --split -o out.img two.txt",
         {made + created("out.1.img") + created("out.2.img"), "", 0}, "out.1.img", "out.2.img"},
        {"a pipe", make + "cat two.txt | $U --split -o out.img -",
         {made + created("out.1.img") + created("out.2.img"), "", 0}, "out.1.img", "out.2.img"},
        {"an existing second file", make + "echo old > two.2.bin; $U -l auto --split two.txt",
         {made + "Error: two.2.bin exists: give -f to replace it\nNone of the 2 output files was made.\n",
          "", 1},
         nullptr, nullptr},
        {"-f replaces it", make + "echo old > two.2.bin; $U -f -l auto --split two.txt",
         {made + created("two.1.bin") + created("two.2.bin"), "", 0}, "two.1.bin", "two.2.bin"},
        {"a test", make + "$U -t -l auto --split two.txt", {made, "", 0}, nullptr, nullptr},
        {"a lost row in the second dump", make + "sed -i 6d two.txt; $U -l auto --split two.txt",
         {PROGRESS + "\nError: hexdump line 6 has offset 00000020 where 00000010 was due: a line "
                     "is missing, doubled or out of order.\nHexdump to binary conversion aborted: "
                     "errors encountered.\n",
          "", 1},
         nullptr, nullptr},
        {"into standard output", make + "$U -l auto --split -o - two.txt",
         {"", "unhexdump: --split writes a file for each dump: give -o NAME, or a named input\n" + TRY, 1},
         nullptr, nullptr},
        {"with --dump", make + "$U -l auto --split --dump=1 two.txt",
         {"", "unhexdump: --split and --dump can't be given together\n" + TRY, 1}, nullptr, nullptr},

    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expect_shell(dir, c.script, c.expected);
        if (c.first != nullptr) {
            EXPECT_EQ(read_file(dir / c.first), DATA);
            EXPECT_EQ(read_file(dir / c.second), OTHER_DATA);
        } else {
            // In failed cases the first file is the telling one. Its own dump is sound, so it
            // would be left behind if files were finished one at a time.
            EXPECT_FALSE(file_exists(dir / "two.1.bin"));
            EXPECT_FALSE(file_exists(dir / "out.1.img"));
        }
    }
    // --map: a line for each file's dump, and the files.
    const auto mapped = run_in_shell(dir.path, make + "$U -q -l auto --split --map two.txt");
    // The map is expected on standard error even though the run is quiet. The 112 bytes checked
    // below are 64 and 48 together.
    EXPECT_EQ(mapped.status, 0);
    EXPECT_NE(mapped.err.find("dump 2: lines 5-7, xxd, 0x0-0x2f, 48 bytes, crc32 "), std::string::npos)
        << mapped.err;
    EXPECT_NE(mapped.err.find("output: 2 files, 112 bytes\n"), std::string::npos) << mapped.err;
    // --append appends to a file that holds a name, and makes the others.
    expect_shell(dir, make + "printf old > two.1.bin; $U -l auto --split --append two.txt",
                 {made + created("two.1.bin") + created("two.2.bin"), "", 0});
    // Only the file that was there before keeps its old bytes in front. The second was cleared by
    // make and so holds its dump alone.
    EXPECT_EQ(read_file(dir / "two.1.bin"), "old" + DATA);
    EXPECT_EQ(read_file(dir / "two.2.bin"), OTHER_DATA);
    // More dumps than files can be open at once: the first that can't be
    // had fails the run, and none is made.
    const auto limited = run_in_shell(dir.path, make + "for n in $(seq 20); do xxd -l 20 data; done > "
                                                       "many.txt; (ulimit -n 12; $U -l xxd --split -o "
                                                       "two.bin many.txt)");
    // A limit of 12 leaves room for descriptors 0 to 11, three of them taken by the standard
    // streams, so 20 outputs can't be open together.
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.out.find(": Too many open files\nNo output file was made.\n"), std::string::npos)
        << limited.out;
    // The append case left a two.1.bin, but the rm in make has removed it, so a file found here
    // would come from the failed run.
    EXPECT_FALSE(file_exists(dir / "two.1.bin"));
}

// --image: each dump at its address less the lowest (or --base), gaps of
// zeros, overlaps that agree; or nothing made.
TEST(OptionsAndStreams, ImagePlacesEachDumpAtItsAddress)
{
    dumps dir;
    write_file(dir / "data", DATA);
    write_file(dir / "other", OTHER_DATA);
    // The command that prints a capture of its standard input. The address after it is hexadecimal
    // and decides where the dump belongs in the image.
    const std::string uboot = std::string(PRINT_CAPTURE) + " uboot";
    // DATA at 0x80000000, then OTHER_DATA at 0x80000100, and DATA's second
    // row again (agreeing), or OTHER_DATA's first (not).
    const std::string make =
        "rm -f img.bin; { " + uboot + " address=80000000 < data; " + uboot +
        " address=80000100 < other; } > two.txt; head -c 32 data | tail -c 16 > row; head -c 16 "
        "other > other_row; { cat two.txt; " + uboot + " address=80000010 < row; } > agree.txt; { "
        "cat two.txt; " + uboot + " address=80000010 < other_row; } > differ.txt; ";
    // OTHER_DATA starts 0x100 = 256 bytes after DATA, which is 64 long. That leaves 192 zeros
    // between them and makes an image of 64 + 192 + 48 = 304 bytes.
    const std::string image = DATA + std::string(0x100 - DATA.size(), '\0') + OTHER_DATA;
    // A --base of 0x7ffffff0 lies 16 below the lowest dump, so 16 zeros come first. A base is
    // hexadecimal with or without 0x. The two far dumps are 2 GiB apart, more than the limit named
    // in the message. For the file size limit, base 7ffff000 puts DATA 4096 bytes into the image,
    // past the 1024 that ulimit -f 1 allows.
    const struct {
        const char *what;
        std::string script;
        int status;
        std::string out_part; // a part of what it prints
        std::string holds;    // what img.bin holds, or "-" for no file
    } cases[] = {
        {"two regions", make + "$U -l uboot --image -o img.bin two.txt 2>&1", 0,
         created("img.bin"), image},
        {"from a pipe", make + "cat two.txt | $U -l uboot --image -o img.bin - 2>&1", 0,
         created("img.bin"), image},
        {"a lower dump after a higher", "rm -f img.bin; { " + uboot + " address=80000100 < other; " +
                                            uboot + " address=80000000 < data; } > low.txt; $U -l "
                                                    "uboot --image -o img.bin low.txt 2>&1",
         0, created("img.bin"), image},
        {"--base lower", make + "$U -l uboot --image --base=0x7ffffff0 -o img.bin two.txt 2>&1", 0,
         created("img.bin"), std::string(16, '\0') + image},
        {"an overlap that agrees", make + "$U -l uboot --image -o img.bin agree.txt 2>&1", 0,
         created("img.bin"), image},
        {"an overlap that differs", make + "$U -l uboot --image -o img.bin differ.txt 2>&1", 1,
         "Error: dumps 1 and 3 hold other bytes at 0x80000010, where both stand: one image can't "
         "hold both.\nNo output file was made.\n",
         "-"},
        {"--base above a dump", make + "$U -l uboot --image --base=80000010 -o img.bin two.txt 2>&1", 1,
         "Error: dump 1 starts at 0x80000000, below --base=0x80000010.\n", "-"},
        {"gaps past 1 GiB", "rm -f img.bin; { " + uboot + " address=0 < data; " + uboot +
                                " address=80000000 < other; } > far.txt; $U -l uboot --image -o "
                                "img.bin far.txt 2>&1",
         1, "more than 1 GiB: give --base=ADDR to make it so, or --split.\n", "-"},
        {"an existing output", make + "echo old > img.bin; $U -l uboot --image -o img.bin two.txt 2>&1",
         1, "Error: img.bin exists: give -f to replace it\nNo output file was made.\n", "old\n"},
        {"--map's gaps", make + "$U -l uboot --image --map -o img.bin two.txt 2>&1", 0,
         "gap: 0x80000040-0x800000ff, 192 bytes of zeros\n", image},
        {"into standard output", make + "$U -l uboot --image -o - two.txt > img.bin 2> err.txt; "
                                        "status=$?; cat err.txt; exit $status",
         0, created("standard output"), image},
        {"a test, of an overlap that differs", make + "$U -t -l uboot --image differ.txt 2>&1", 1,
         "Error: dumps 1 and 3 hold other bytes at 0x80000010", "-"},
        {"a test", make + "$U -t -l uboot --image agree.txt 2>&1", 0, "OK.\n", "-"},
        {"a file size limit", make + "(ulimit -f 1; $U -l uboot --image --base=7ffff000 -o img.bin "
                                     "two.txt) 2>&1",
         1, "Error 27 writing the image: File too large\nNo output file was made.\n", "-"},
        {"--base without --image", make + "$U -l uboot --base=0 -o img.bin two.txt 2>&1", 1,
         "unhexdump: --base places --image's bytes: give --image too\n", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the standard output is searched below, so the scripts join standard error to it
        // with 2>&1. The one that writes the image to standard output can't do that, and prints
        // its saved messages afterwards.
        const auto result = run_in_shell(dir.path, c.script);
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
        // An output that was there before a refused run is no "-" case: it must still hold its old
        // text.
        if (c.holds == "-")
            EXPECT_FALSE(file_exists(dir / "img.bin"));
        else
            EXPECT_EQ(read_file(dir / "img.bin"), c.holds);
    }
}

// A NAME.hexdump that fails in the fixed layout, but whose first line is a
// row of another layout, gets a hint on standard error after the abort.
TEST(OptionsAndStreams, AFailedRunNamesTheLayoutOfItsFirstLine)
{
    dumps dir;
    write_file(dir / "data", DATA);
    // The layout is the name that -l takes, which is not always the command's: hexdump -C prints
    // hd rows. It serves both the expected hint and the second run, which follows it.
    const struct {
        const char *producer;
        const char *layout;
    } cases[] = {{"xxd -g1", "xxd"}, {"hexdump -C", "hd"}, {"od -A x -t x1z", "od"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.producer);
        // The name ends in .hexdump and no -l is given, so the capture is read in the fixed layout
        // and fails. The abort text is on standard output, which leaves standard error for the
        // hint alone.
        const auto result = run_in_shell(dir.path, std::string(c.producer) +
                                                        " data > p.hexdump; $U -q p.hexdump");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("Hint: line 1 is an ") + c.layout + " row: give -l " +
                                  c.layout + " or -l auto\n");
        // Follows the advice just printed, to show that the hint names a layout that really reads
        // the file. cmp runs only if the conversion succeeds, so status 0 stands for both.
        EXPECT_EQ(run_in_shell(dir.path, std::string("$U -q -l ") + c.layout +
                                             " -o p.bin p.hexdump && cmp p.bin data")
                      .status,
                  0);
        // A run with -l refuses an output that exists, so without this the next producer's
        // conversion would fail.
        std::remove((dir / "p.bin").c_str());
    }
    // No hint where the first line is no row of any.
    expect_shell(dir, "$U -q bad.hexdump", {BAD_LINE + ABORTED, "", 1});
}
