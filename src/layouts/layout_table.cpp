// SPDX-License-Identifier: MIT
// The one list of the layouts -l names: every list of them that the tool,
// its manual page and its completion show is this one, as a test holds.
#include <cstring>

#include "layouts/layout.h"

const dump_layout *const LAYOUTS[] = {&FIXED_LAYOUT,     &XXD_LAYOUT,     &HD_LAYOUT,
                                      &HEXDUMP_LAYOUT,   &OD_LAYOUT,      &PLAIN_LAYOUT,
                                      &C_LAYOUT,         &TCPDUMP_LAYOUT, &WIRESHARK_LAYOUT,
                                      &WINDBG_LAYOUT,    &GDB_LAYOUT,     &UBOOT_LAYOUT,
                                      &KERNEL_LAYOUT,    &AUTO_LAYOUT};
const size_t LAYOUT_COUNT = sizeof LAYOUTS / sizeof LAYOUTS[0];

const dump_layout *find_layout(const char *name)
{
    for (const dump_layout *layout : LAYOUTS)
        if (std::strcmp(layout->name, name) == 0)
            return layout;
    return nullptr;
}

void list_layout_names(bool found_by_auto, char *text, size_t size)
{
    size_t length = 0;
    text[0] = '\0';
    size_t listed = 0;
    const size_t count = found_by_auto ? LAYOUT_COUNT - 1 : LAYOUT_COUNT;
    for (const dump_layout *layout : LAYOUTS) {
        if (found_by_auto && layout->automatic)
            continue;
        listed++;
        const char *separator = listed == 1 ? "" : listed < count || found_by_auto ? ", " : " and ";
        const size_t need = std::strlen(separator) + std::strlen(layout->name);
        if (length + need + 1 > size)
            return;
        std::strcpy(text + length, separator);
        std::strcpy(text + length + std::strlen(separator), layout->name);
        length += need;
    }
}
