// SPDX-License-Identifier: MIT
// Captures that print_capture prints of bytes made here, as a board's
// console and a kernel log show them (every setting of md and
// print_hex_dump, every log wrapper, quoted, surrounded by a console's other
// lines), come back exactly, read in process as the one read of a new
// output copies them.
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dump_support.h"
#include "layouts/layout.h"
#include "test_support.h"

namespace {

constexpr unsigned SEED = 83;

// Text that tells the byte order of words apart and runs of zeros, whose
// rows the check's reads cut; lengths that every word size divides
// ($QUADS), that 4 does ($WORDS), and that none does ($ODD); and a text of
// dots, which tells no order ($DOTS).
struct images {
    std::string bytes;
    std::string quads, words, odd, dots;
};

const images &image_files()
{
    static const images files = [] {
        images made;
        made.bytes = random_bytes(1000, SEED) +
                     "Hello, world! This is text that reads well in memory order." +
                     std::string(512, '\0') + random_bytes(18500, SEED + 1);
        made.quads = temporary_file(made.bytes.substr(0, 20000));
        made.words = temporary_file(made.bytes.substr(0, 20004));
        made.odd = temporary_file(made.bytes.substr(0, 20003));
        made.dots = temporary_file("\001\002\003\004\005\006\007\010");
        return made;
    }();
    return files;
}

struct capture_case {
    const char *layout;
    byte_order order; // --endian's, or ORDER_UNKNOWN
    const char *image; // the name its command reads: "QUADS", "WORDS", "ODD" or "DOTS"
    const char *command;
};

constexpr byte_order ANY = ORDER_UNKNOWN;

const capture_case CASES[] = {
    {"uboot", ANY, "WORDS", "$CAPTURE uboot < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot gap=4 < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot unpadded < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot crlf chunk=256 < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot chunk=100 address=80000000 < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot address=fffffff0 < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot unit=2 little < $WORDS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot unit=4 little gap=4 unpadded < $WORDS"},
    {"uboot", ANY, "QUADS", "$CAPTURE uboot unit=8 little crlf chunk=4096 < $QUADS"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot unit=4 < $WORDS"},
    {"uboot", ORDER_BIG, "WORDS", "$CAPTURE uboot unit=4 < $WORDS"},
    {"uboot", ORDER_LITTLE, "DOTS", "$CAPTURE uboot unit=4 little < $DOTS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel row=32 wrap=dmesg < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel group=4 little wrap=syslog < $WORDS"},
    {"kernel", ANY, "ODD", "$CAPTURE kernel group=2 little row=32 wrap=journal < $ODD"},
    {"kernel", ANY, "ODD", "$CAPTURE kernel group=8 caller=mydrv: < $ODD"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=dmesg caller=mydrv: noise=7 < $WORDS"},
    {"kernel", ANY, "WORDS",
     "$CAPTURE kernel prefix=address address=ffff888012345000 wrap=dmesg < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=human caller=mydrv: < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none caller=x: < $WORDS"},
    {"kernel", ORDER_LITTLE, "WORDS", "$CAPTURE kernel group=4 little notext < $WORDS"},
    {"kernel", ORDER_BIG, "ODD", "$CAPTURE kernel group=8 notext < $ODD"},
    {"kernel", ORDER_LITTLE, "DOTS", "$CAPTURE kernel group=4 little < $DOTS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=raw < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=decoded caller=mydrv: < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=iso group=4 little < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=delta < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=relative < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=precise < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=full < $WORDS"},
    // A console's capture as users paste it: the banner's empty lines and
    // another command's output before md, an mm session after it, and an
    // older U-Boot's rows (four blanks before the text) without a prompt.
    {"uboot", ANY, "WORDS",
     "printf '\\n\\nU-Boot 2023.04\\n=> scsi read 80000000 0 1\\n\\nSCSI read: device 0 block # "
     "0, count 1 ... 1 blocks read: OK\\n'; $CAPTURE uboot < $WORDS | tail -n +2"},
    {"uboot", ANY, "WORDS",
     "$CAPTURE uboot < $WORDS | sed '$d'; printf '=> mm.b 60100020\\n60100020: 6e ? 00\\n"
     "60100021: 6f ? q\\n=> \\n'"},
    {"uboot", ANY, "WORDS", "$CAPTURE uboot gap=4 < $WORDS | sed '1,2d;$d'"},
    // A console's capture and a log, quoted in a mail.
    {"uboot", ANY, "WORDS", "$CAPTURE uboot < $WORDS | sed 's/^/> /'"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel wrap=dmesg caller=mydrv: < $WORDS | sed 's/^/> /'"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=dmesg < $WORDS | sed 's/^/> /'"},
    // A log line that ends in digits before a dump without offsets is no
    // row: a first row without offsets must be a full one.
    {"kernel", ANY, "WORDS",
     "$CAPTURE kernel prefix=none wrap=dmesg < $WORDS | sed '1a [    1.100000] thermal: trip "
     "point temp 2020'"},
    // A dump without offsets behind every wrapper whose time changes from
    // line to line: the time is the wrapper's, never part of the caller's
    // prefix, which would keep the first row alone.
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=dmesg < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=human < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=syslog < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=journal < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=raw < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=decoded < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=iso < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=delta < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=relative < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=precise < $WORDS"},
    {"kernel", ANY, "WORDS", "$CAPTURE kernel prefix=none wrap=full < $WORDS"},
    // The console's lines before the first row keep their own line ends,
    // under -l auto too, which once took the banner's for the rows'.
    {"uboot", ANY, "WORDS", "$CAPTURE uboot crlf chunk=64 < $WORDS | sed '1s/\\r$//'"},
    // A log's line that starts as an address but is no row, before the
    // dump, is another message.
    {"kernel", ANY, "WORDS",
     "echo '[    0.100000] RIP: 0010:ffffffff81000000: do_one_initcall+0x40/0x200'; "
     "$CAPTURE kernel wrap=dmesg < $WORDS"},
};

std::string image_bytes(const std::string &image)
{
    const images &files = image_files();
    if (image == "QUADS")
        return files.bytes.substr(0, 20000);
    if (image == "WORDS")
        return files.bytes.substr(0, 20004);
    if (image == "ODD")
        return files.bytes.substr(0, 20003);
    return "\001\002\003\004\005\006\007\010";
}

TEST(CapturedDumps, ComeBackExactlyUnderTheirLayoutAndUnderAuto)
{
    const images &files = image_files();
    const std::string names = "QUADS=" + files.quads + " WORDS=" + files.words + " ODD=" +
                              files.odd + " DOTS=" + files.dots + " CAPTURE='" + PRINT_CAPTURE +
                              "'; ";
    for (const capture_case &c : CASES) {
        std::string dump;
        for (const std::string &line : lines_of(names + "{ " + c.command + "; } 2>/dev/null"))
            dump += line + "\n";
        ASSERT_FALSE(dump.empty()) << c.command;
        const std::string expected = image_bytes(c.image);
        // A console's or a log's under auto too, where no --endian need be told.
        for (const char *asked : {c.layout, "auto"}) {
            if (std::string(asked) == "auto" && c.order != ANY)
                continue;
            dump_layout layout = *find_layout(asked);
            layout.order = c.order;
            const checked_dump checked = check_dump(dump, &layout, {997});
            const std::string what = std::string("-l ") + asked + " on " + c.command + " (seed " +
                                     std::to_string(SEED) + ")";
            EXPECT_EQ(checked.result, ALL_LINES_WELL_FORMED) << what << ": " << checked.messages;
            EXPECT_EQ(checked.copy, expected) << what;
        }
    }
}

} // namespace
