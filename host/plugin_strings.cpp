#include "host/plugin_strings.h"

const char kPluginName[] = "Pixvale Bevel And Emboss";

const char kInitializationFailedMessage[] =
    "Pixvale Bevel And Emboss could not be initialized.";

// Three paragraphs separated by two carriage returns; the version numbers go
// into the two "%ld". The trailing 46 blanks belong to the text.
static const char kAboutText[] =
    "Pixvale Bevel And Emboss, v%ld.%ld"
    "\r\r"
    "Copyright (c) 2026 Pixvale. All rights reserved."
    "\r\r"
    "Recreates Pixvale's Bevel And Emboss layer effect"
    "                                              ";

static_assert(sizeof(kAboutText) < kReplyMessageBytes,
              "the about text fits the reply's message");

const StringTable kPluginStrings = {
    {
        kAboutText,
        "Color",
        "Angle",
        "Depth",
        "Blur",
        "Direction",
        "Up|Down",
        "Style",
        "Emboss|Pillow Emboss",
        "Show Bevel:",
        "Highlight|Shadow",
        "Clipping:",
        "Clip to original alpha",
        "Not enough memory to create blur for Pixvale Layer Effect.",
    },
    ~uintptr_t{0},
};
