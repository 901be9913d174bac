/*
 * Declares the options that the effect commands share and ties each one to a field of a struct the
 * caller owns. CLI11 keeps references to those fields and writes them only when the command line
 * is parsed, so the structs must stay alive and in place until then. The batch command does this
 * with a shared state that its run function holds. Tables drive the effect and composite options,
 * while the resolution, settings and file arguments are written out by hand. Rules between
 * options, such as which exclude each other, are given to the parser here, so a bad combination
 * fails before the command runs.
 */
#include "devhost/tool/cli/effect_flags.h"

#include <CLI/CLI.hpp>
#include <cstdint>

namespace devhost {
namespace {

constexpr char kDownsampleHelp[] =
    "the layer is taken as already reduced to N/D of full resolution, as a "
    "host does for a draft render: Blur and Depth are scaled by N/D, and "
    "the output is the layer's own size plus that growth (0 < N <= D); to "
    "render a full-size file reduced, use --scale N/D; default 1/1, full "
    "resolution";

}  // namespace

// The effect options, named after the declared parameters; with
// `colourAndSide` false (the preview, the composite) --color and --show are
// not offered.
void AddEffectOptions(CLI::App* command, EffectCommandArgs* args,
                      bool colourAndSide,
                      const std::vector<ParamRecord>* declared) {
  // The index i picks both the table row and the slot in args->options.values, so the two must
  // keep the same order.
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (!colourAndSide && (i == kOptionColor || i == kOptionShow)) {
      // A skipped option is unknown to this command's parser, and its slot in values is left
      // untouched.
      continue;
    }
    command
        ->add_option(std::string("--") + kEffectOptions[i].name,
                     args->options.values[i], OptionHelp(i, declared))
        ->type_name(kEffectOptions[i].valueName);
  }
  // The pointer is kept for the exclusions declared below, once the per-axis options exist.
  CLI::Option* both = command
                          ->add_option("--downsample", args->options.downsample,
                                       kDownsampleHelp)
                          ->type_name("N/D");
  CLI::Option* across =
      command
          ->add_option("--downsample-x", args->options.downsampleX,
                       "the resolution across (as --downsample), given with "
                       "--downsample-y and not with --downsample; default "
                       "1/1")
          ->type_name("N/D");
  CLI::Option* down =
      command
          ->add_option("--downsample-y", args->options.downsampleY,
                       "the resolution down (as --downsample), given with "
                       "--downsample-x and not with --downsample; default "
                       "1/1")
          ->type_name("N/D");
  // needs works one way only in CLI11, so it is set on both options: --downsample-x 1/2 alone is
  // refused, and so is --downsample-y alone. Together they pass, unless --downsample is given too.
  across->needs(down)->excludes(both);
  down->needs(across)->excludes(both);
  command
      ->add_option("--scale", args->options.scale,
                   "reduce the layer to N/D of its size first (each pixel "
                   "the average of those it covers) and render it as a "
                   "draft at N/D: the output is about N/D of the full one; "
                   "also as a percentage (50%) or a fraction (0.5); default "
                   "none, the layer at its own size")
      ->type_name("N/D");
  // type_name only sets the word shown in the help and restricts nothing; unlike
  // --refuse-handles-over, this option has no check attached.
  command
      ->add_option("--alpha-from", args->options.alphaFrom,
                   "where the layer's alpha comes from: alpha (its own, "
                   "the default) or luminance (its brightness, black clear "
                   "and white opaque), for a layer without transparency, "
                   "whose relief would follow only the frame's edge")
      ->type_name("alpha|luminance");
  // The range check turns down 0 as well as 4294967296, which would not fit in 32 bits.
  command
      ->add_option("--refuse-handles-over", args->refuseHandlesOver,
                   "refuse any memory handle of more than BYTES, as a host "
                   "short of memory would")
      ->type_name("BYTES")
      ->check(CLI::Range(uint32_t{1}, UINT32_MAX))
      // For the tests: not in the ordinary help.
      ->group("");
  CLI::Option* file =
      command
          ->add_option("--settings", args->settingsFile,
                       "take the settings not given here from FILE.json, "
                       "keyed by these options' names (as the page of "
                       "devhost serve downloads it)")
          ->type_name("FILE.json");
  // Only one source can fill in the settings not given, so this option and --settings exclude each
  // other.
  command
      ->add_option("--settings-from", args->settingsFrom,
                   "take the settings not given here from the \"Settings\" "
                   "text of a PNG devhost wrote")
      ->type_name("FILE.png")
      ->excludes(file);
}

void AddCompositeOptions(CLI::App* command, CompositeOptionText* composite) {
  for (size_t i = 0; i < kCompositeOptionCount; ++i) {
    const CompositeOption& option = kCompositeOptions[i];
    // option.text is a pointer to a member: each table row names the field of CompositeOptionText
    // that its option fills.
    command
        ->add_option(std::string("--") + option.name, composite->*option.text,
                     option.help)
        ->type_name(option.valueName);
  }
}

void AddInAndOut(CLI::App* command, std::string* input, std::string* output,
                 const char* what) {
  // Names without dashes are positional and are filled in the order declared, so IN has to come
  // before OUT. The empty type name keeps a value word out of the help row.
  command
      ->add_option("IN", *input,
                   "the layer, a PNG of any type (- for standard input)")
      ->required()
      ->type_name("");
  command
      ->add_option("OUT", *output,
                   std::string(what) +
                       ", a .png file (- for standard output); a file there "
                       "is replaced, unless it is write-protected: remove "
                       "it or make it writable first to replace it")
      ->required()
      ->type_name("");
}

}  // namespace devhost
