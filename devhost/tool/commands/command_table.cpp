/*
 * Gathers pointers to the command objects, each defined with its own command, into one list that
 * is built on the first call and shared by later ones.
 */
#include "devhost/tool/commands/command_table.h"

namespace devhost {

extern const Command kAboutCommand;
extern const Command kInfoCommand;
#if DEVHOST_PNG_COMMANDS
// The same switch guards the rows below; a row without its declaration would not compile.
extern const Command kRenderCommand;
extern const Command kPreviewCommand;
extern const Command kCompositeCommand;
extern const Command kSheetCommand;
extern const Command kBatchCommand;
extern const Command kDemoCommand;
#endif
#if DEVHOST_SERVE
extern const Command kServeCommand;
#endif

const std::vector<const Command*>& CommandTable() {
  static const std::vector<const Command*> table = {
    &kAboutCommand,
    &kInfoCommand,
#if DEVHOST_PNG_COMMANDS
    &kRenderCommand,
    &kPreviewCommand,
    &kCompositeCommand,
    &kSheetCommand,
    &kBatchCommand,
    &kDemoCommand,
#endif
#if DEVHOST_SERVE
    &kServeCommand,
#endif
  };
  return table;
}

}  // namespace devhost
