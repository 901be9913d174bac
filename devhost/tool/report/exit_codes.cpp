/*
 * The header's extern declaration has to come first: without it the const array below would be
 * local to this file and the name would not link.
 */
#include "devhost/tool/report/exit_codes.h"

namespace devhost {

// ExitCode's values are repeated here by hand, so a code added or changed there needs its line
// here; the text ends without a newline.
const char kExitCodesText[] =
    "Exit codes:\n"
    "  0  done\n"
    "  1  the plug-in returned an error (its own message is shown), or some\n"
    "     files of a batch failed\n"
    "  2  bad usage or bad input: a missing, unreadable, truncated or\n"
    "     damaged file, a file that is not a PNG, a PNG over the host's\n"
    "     30000-pixel limit, an unknown option, a malformed or out-of-range\n"
    "     value, an output not named .png, an output path that cannot be\n"
    "     written, an existing output that is write-protected\n"
    "  3  the plug-in could not be loaded or used (a failed global setup\n"
    "     or setdown shows the plug-in's message), or it misused a host\n"
    "     service (a leaked handle, a double dispose, ...)\n"
    "  130, 143  interrupted by SIGINT (Ctrl-C) or SIGTERM: the files being\n"
    "     written are removed\n"
    "Every failure prints one line naming the problem and leaves no output\n"
    "file behind.";

}  // namespace devhost
