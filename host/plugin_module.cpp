// The loadable module holds the effect's code and exports its entry point
// under the name the host looks for, "main" (an alias of PluginMain, made by
// the linker). The module does no work of its own when loaded or unloaded.
#include "host/plugin_main.h"
