/*
 * Turns PNG layers into PNG results through the plug-in: one render, a preview, a finished
 * composite, a sheet of varied settings, a batch, or a demo from a built-in layer. The one-layer
 * commands hand RunOneLayer a callable; it checks names and options, reads the PNG header, opens
 * an EffectHost, decodes, runs the callable in that session, closes the host and writes the output
 * only if all of that went well. A batch gives each worker a host of its own and shares the item
 * list, one outcome per item, an index counter and a stop flag, while a printer thread reports in
 * input order. Exit codes carry failures upwards, and the text is reported where the failure is
 * found.
 */
#include "devhost/tool/png_commands.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "devhost/tool/composite.h"
#include "devhost/tool/demo_layer.h"
#include "devhost/tool/effect_host.h"
#include "devhost/tool/platform.h"
#include "devhost/tool/png_file.h"
#include "devhost/tool/preview.h"
#include "devhost/tool/scale_layer.h"

namespace devhost {
namespace {

namespace fs = std::filesystem;

// A path as a report's subject: an empty one is shown as "" rather than
// leaving the report without a subject.
std::string Named(const std::string& path) {
  return path.empty() ? "\"\"" : path;
}

// The options' form, checked before anything is read or loaded.
bool ParseOptions(const EffectCommandArgs& args, ParsedEffectOptions* parsed) {
  // The subject of the report is empty because the mistake is in the command line, not in a file.
  std::string why;
  if (!ParseEffectOptions(args.options, parsed, &why)) {
    ReportFailure("", why);
    return false;
  }
  return true;
}

// The plug-in loaded and set up, its parameters declared and matched, and
// the values of the renders. Returns kExitDone or an exit code after its
// report; the host is to be closed either way.
int OpenEffect(const EffectCommandArgs& args, const ParsedEffectOptions& parsed,
               EffectHost* host, EffectSettings* settings) {
  // The order matters: parameters can be declared only in an open session, and the options are
  // matched against what Declared() then holds. Each early return leaves closing to the caller,
  // which passes the code to Finish.
  if (const int code = host->Open(); code != kExitDone) {
    return code;
  }
  if (const int code = host->DeclareParams(true); code != kExitDone) {
    return code;
  }
  std::string why;
  if (!ApplyEffectOptions(host->Declared(), parsed, settings, &why)) {
    ReportFailure("", why);
    return kExitUsage;
  }
  // Set outside the host object and only after the options matched. Every successful open sets it
  // again, so a batch does it in its first check and once more in each worker.
  if (args.refuseHandlesOver.has_value()) {
    RefuseHandleRequestsOver(*args.refuseHandlesOver);
  }
  return kExitDone;
}

// Closes the host; the first failure's code stands.
int Finish(EffectHost* host, int code) {
  // Close runs even after a failure. If a render failed and closing fails too, the render's code
  // is returned; a failing close decides the result only when everything before it gave kExitDone.
  const int closed = host->Close();
  return code != kExitDone ? code : closed;
}

// The layer is moved in: a 4K layer is 33 MB, not worth a copy.
RenderRequest RequestFor(Image layer, const EffectSettings& settings) {
  RenderRequest request;
  request.input = std::move(layer);
  // The values are copied, not moved, since a batch worker uses one EffectSettings for all its
  // files.
  request.values = settings.values;
  request.downsampleX = settings.downsampleX;
  request.downsampleY = settings.downsampleY;
  return request;
}

// The path as a key that two names of one file share.
std::string FileKey(const std::string& path) {
  // weakly_canonical resolves the part of the path that exists and tidies the rest, so an output
  // that is not written yet gets a key too. If it fails, the key comes from the spelling alone:
  // "a/../x.png" and "x.png" still agree, but links are not followed.
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? fs::absolute(path, error).lexically_normal().string()
               : canonical.string();
}

// Two existing files are compared by identity, which also finds hard links, whose paths have
// nothing in common. When either one is missing, as a new output is, only the keys can be
// compared.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    return fs::equivalent(a, b, error);
  }
  return FileKey(a) == FileKey(b);
}

std::string SizeText(const Image& image) {
  return std::to_string(image.width) + " x " + std::to_string(image.height);
}

// Upper case counts too, so "A.PNG" passes. A file called just ".png" does not, because the
// library takes such a name as a stem without an extension.
bool IsPngName(const fs::path& path) {
  std::string extension = path.extension().string();
  // The character goes in as unsigned char because tolower is undefined for negative values, which
  // a plain char can hold for bytes above 127.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".png";
}

// devhost writes PNG files only, so an output named otherwise is a mistake
// (out.jpg would hold PNG bytes).
bool RefuseOutputName(const std::string& output) {
  // True means refused, with the report already made. The terminal test comes first because the
  // next test lets every other "-" through.
  if (output == "-" && IsTerminal(stdout)) {
    ReportFailure("-",
                  "standard output is a terminal, not a place for PNG "
                  "bytes; redirect it to a file or a program");
    return true;
  }
  if (output == "-" || IsPngName(output)) {
    return false;
  }
  ReportFailure(Named(output),
                "not a .png name; devhost writes PNG files only (or - for "
                "standard output)");
  return true;
}

// True means refused and reported. A "-" on either side has no path to compare, so it passes.
bool RefuseOverInput(const std::string& input, const std::string& output) {
  if (input != "-" && output != "-" && SameFile(input, output)) {
    ReportFailure(output, "is the input file; devhost never writes over it");
    return true;
  }
  return false;
}

// How reports name an input: a file, or standard input for "-".
std::string InputSubject(const std::string& input) {
  return input == "-" ? "standard input" : Named(input);
}

// The PNG from a file, or from standard input for "-", read up to its
// header.
bool OpenLayer(const std::string& input, PngSource* source, std::string* why) {
  if (input != "-") {
    return OpenPng(input, source, why);
  }
  // Standard input is read to its end before the header is looked at, so the whole file is in
  // memory from here on; the bytes are then moved into the source. Whichever of the two steps
  // fails first leaves its reason in *why.
  std::vector<unsigned char> bytes;
  return ReadStandardInput(&bytes, why) &&
         OpenPngBytes(std::move(bytes), kLargestLayerPixels, source, why);
}

// The opened PNG `source` of `input` as the layer of a render in `host`'s
// session: refused when frame setup would ask for an output devhost does
// not render, before any of it is decoded (a scaled layer is checked at its
// own size, when it is rendered), then decoded and scaled; the file's bytes
// are let go. kExitDone, or an exit code after its report.
int DecodeCheckedLayer(EffectHost& host, const ParsedEffectOptions& parsed,
                       const EffectSettings& settings, const std::string& input,
                       PngSource* source, Image* layer) {
  std::string why;
  if (!parsed.scaled) {
    const int code =
        host.CheckFrame(static_cast<int32_t>(source->width),
                        static_cast<int32_t>(source->height), settings, input);
    if (code != kExitDone) {
      return code;
    }
  }
  // The result is kept aside so that the source is emptied on success and on failure alike, before
  // the report and before scaling needs memory for a second image.
  const bool decoded = DecodePng(*source, layer, &why);
  *source = PngSource{};  // the file's bytes are done with
  if (!decoded) {
    ReportFailure(InputSubject(input), why);
    return kExitUsage;
  }
  // The source image lives until the scaled one is assigned over it, so both are in memory at the
  // same time.
  if (parsed.scaled) {
    *layer = ScaleLayer(*layer, parsed.scale);
  }
  return kExitDone;
}

// A 120 x 80 image with the layer at 10,10 gives "wrote out.png (120 x 80, layer at 10,10)".
std::string WroteText(const std::string& path, const Image& image,
                      const PngNotes& notes) {
  return "wrote " + Printable(path) + " (" + SizeText(image) + ", layer at " +
         std::to_string(notes.layerX) + "," + std::to_string(notes.layerY) +
         ")";
}

int WriteOutput(const std::string& path, const Image& image,
                const PngNotes& notes) {
  std::string why;
  if (!WritePng(path, image, notes, &why)) {
    ReportFailure(Named(path), why);
    return kExitUsage;
  }
  // Standard output holds the file itself.
  if (path != "-") {
    std::printf("%s\n", WroteText(path, image, notes).c_str());
  }
  return kExitDone;
}

// A whole number of percent, 0 to 100.
bool ParsePercent(const std::string& text, int32_t* percent) {
  // At most three digits keeps the number at 999 or below, so stoi can neither overflow nor throw.
  // Signs, spaces and decimal points fail the digit test, and leading zeros are accepted: "007" is
  // 7.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *percent = std::stoi(text);
  // A number such as 101 has already been stored when it is refused here, so *percent means
  // something only when the result is true.
  return *percent <= 100;
}

}  // namespace

// What every output carries: the layer's place and the settings.
PngNotes NotesFor(int32_t layerX, int32_t layerY, const std::string& settings) {
  PngNotes notes;
  notes.layerX = layerX;
  notes.layerY = layerY;
  // The offset has a flag of its own, so a layer at 0,0 is recorded like one at any other place.
  notes.hasLayerOffset = true;
  notes.texts.emplace_back("Software", "devhost");
  notes.texts.emplace_back("Settings", settings);
  return notes;
}

bool ParseComposite(const CompositeOptionText& text,
                    CompositeSettings* settings) {
  // Everything is parsed into a local copy, so *settings is left as it was when an option is
  // refused. An option that was not given keeps the default of CompositeSettings.
  CompositeSettings result;
  const auto color = [](const std::optional<std::string>& given,
                        const char* name, Pixel8* value) {
    if (given.has_value()) {
      if (!ParseColor(*given, value)) {
        ReportFailure("", std::string("--") + name + " " + *given +
                              ": not a colour; give #RGB, #RRGGBB or RRGGBB "
                              "in hexadecimal or a colour name (white, "
                              "black, red, ...)");
        return false;
      }
      // A given colour is made opaque whatever the parser left in alpha; how strongly it shows is
      // set by the opacity options.
      value->alpha = 255;
    }
    return true;
  };
  const auto mode = [](const std::optional<std::string>& given,
                       const char* name, BlendMode* value) {
    if (given.has_value() && !ParseBlendMode(*given, value)) {
      ReportFailure("", std::string("--") + name + " " + *given +
                            ": not a mode; choose normal, screen or multiply");
      return false;
    }
    return true;
  };
  const auto percent = [](const std::optional<std::string>& given,
                          const char* name, int32_t* value) {
    if (given.has_value() && !ParsePercent(*given, value)) {
      ReportFailure("", std::string("--") + name + " " + *given +
                            ": not a whole percentage from 0 to 100");
      return false;
    }
    return true;
  };
  // The chain stops at the first refusal, so a command line with several mistakes gets one report.
  // The names passed here appear in the message after "--".
  if (!color(text.highlightColor, "highlight-color", &result.highlightColor) ||
      !color(text.shadowColor, "shadow-color", &result.shadowColor) ||
      !mode(text.highlightMode, "highlight-mode", &result.highlightMode) ||
      !mode(text.shadowMode, "shadow-mode", &result.shadowMode) ||
      !percent(text.highlightOpacity, "highlight-opacity",
               &result.highlightOpacity) ||
      !percent(text.shadowOpacity, "shadow-opacity", &result.shadowOpacity)) {
    return false;
  }
  if (text.background.has_value() &&
      !ParseBackground(*text.background, &result.background)) {
    ReportFailure("", "--background " + *text.background +
                          ": not a background; give checker, none or a "
                          "colour");
    return false;
  }
  *settings = result;
  return true;
}

// Writes the settings as name=value words, with the same names as the command-line options. The
// text goes into the Settings note of the output, so it shows the values used, defaults included.
std::string CompositeText(const CompositeSettings& c) {
  const std::string background =
      c.background.kind == Background::kChecker ? "checker"
      : c.background.kind == Background::kNone  ? "none"
                                                : ColorText(c.background.color);
  return "highlight-color=" + ColorText(c.highlightColor) +
         " highlight-mode=" + BlendModeWord(c.highlightMode) +
         " highlight-opacity=" + std::to_string(c.highlightOpacity) +
         " shadow-color=" + ColorText(c.shadowColor) +
         " shadow-mode=" + BlendModeWord(c.shadowMode) +
         " shadow-opacity=" + std::to_string(c.shadowOpacity) +
         " background=" + background;
}

namespace {

// One output and what goes with it.
struct Produced {
  Image image;
  PngNotes notes;
};

// Reads one layer, opens the effect, writes what `produce` makes of the
// layer in that session, and closes the effect. A layer is refused from its
// header when frame setup would ask for an output devhost does not render,
// before any of it is decoded; `produce` may take the layer over.
template <typename Produce>
int RunOneLayerOnce(const EffectCommandArgs& args, const std::string& input,
                    const std::string& output, const Produce& produce) {
  ParsedEffectOptions parsed;
  // The checks that need no plug-in and no decoding come first. The output's name is tested before
  // the options, and the comparison with the input comes last because it looks at the file system.
  if (RefuseOutputName(output) || !ParseOptions(args, &parsed) ||
      RefuseOverInput(input, output)) {
    return kExitUsage;
  }
  PngSource source;
  std::string why;
  // Only the header is interpreted here; the size it gives lets an unusable layer be refused
  // before the cost of decoding. The plug-in is not loaded yet, so a bad file never reaches it.
  if (!OpenLayer(input, &source, &why)) {
    ReportFailure(InputSubject(input), why);
    return kExitUsage;
  }
  EffectHost host(args.pluginPath);
  EffectSettings settings;
  Image layer;
  // From here on a failure travels in `code` instead of an early return, because the host has to
  // pass through Finish whatever happened.
  int code = OpenEffect(args, parsed, &host, &settings);
  if (code == kExitDone) {
    code = DecodeCheckedLayer(host, parsed, settings, input, &source, &layer);
  }
  Produced produced;
  if (code == kExitDone) {
    code = produce(host, layer, settings, &produced);
  }
  // The session is closed before the output is written, so a failure in closing also prevents the
  // file from being written. `produced` may be half filled after a failure, but is then not looked
  // at.
  code = Finish(&host, code);
  return code != kExitDone
             ? code
             : WriteOutput(output, produced.image, produced.notes);
}

// RunOneLayerOnce, with an allocation that fails anyway (a buffer of the
// composite, a row of the encoder) reported as one line, not as a crash.
template <typename Produce>
int RunOneLayer(const EffectCommandArgs& args, const std::string& input,
                const std::string& output, const Produce& produce) {
  // The layer, the host and the result are locals of the inner call, so unwinding has released
  // them by the time the report needs a little memory for its own text.
  try {
    return RunOneLayerOnce(args, input, output, produce);
  } catch (const std::bad_alloc&) {
    ReportFailure(InputSubject(input),
                  "not enough memory to render this layer");
    return kExitUsage;
  }
}

// One file of a batch: where it is written, or why it is not.
struct BatchItem {
  std::string input;
  std::string output;
  // Also set for skipped items, so an empty `problem` is the one test for whether a file is
  // rendered; `skipped` only tells a file passed over from a failure.
  std::string problem;   // empty: to be rendered
  bool skipped = false;  // not a PNG: listed, not rendered, not a failure
};

// The PNG files of a folder in name order, and (recursively) of its
// sub-folders, but never of the output folder; other files are skipped.
void FolderItems(const fs::path& folder, const fs::path& relative,
                 const BatchArgs& batch, std::vector<BatchItem>* items) {
  std::error_code error;
  // The entries are gathered first because a directory is listed in no particular order, and both
  // the rendering order and the printed order follow this list.
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(folder, error)) {
    entries.push_back(entry);
  }
  // An unreadable folder becomes an item with a problem but not skipped, so it counts as a failure
  // while the other inputs go on.
  if (error) {
    items->push_back({folder.string(), {}, "the folder cannot be read"});
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    // `relative` grows with each level so that the output keeps the folder's layout:
    // photos/a/x.png, found under the input photos, goes to out/a/x.png.
    const fs::path name = relative / entry.path().filename();
    if (entry.is_directory(error)) {
      // An output folder inside an input folder would otherwise feed earlier results back in as
      // inputs. The comparison needs the output folder to exist, which is why RunBatchCommand
      // makes it before listing.
      if (batch.recursive &&
          !fs::equivalent(entry.path(), batch.outDir, error)) {
        FolderItems(entry.path(), name, batch, items);
      }
      continue;
    }
    BatchItem item{
        entry.path().string(), (fs::path(batch.outDir) / name).string(), {}};
    if (!entry.is_regular_file(error) || !IsPngName(entry.path())) {
      item.skipped = true;
      item.problem = "not a .png file";
    }
    items->push_back(std::move(item));
  }
}

// The inputs as files: a folder gives its PNG files (and with --recursive
// those of its sub-folders), in name order.
std::vector<BatchItem> BatchItems(const BatchArgs& batch) {
  std::vector<BatchItem> items;
  for (const std::string& input : batch.inputs) {
    std::error_code error;
    // A plain file goes straight into the output folder under its own name, so photos/a/x.png
    // becomes out/x.png. A path that does not exist takes this branch too and fails when it is
    // opened.
    if (!fs::is_directory(input, error)) {
      items.push_back(
          {input,
           (fs::path(batch.outDir) / fs::path(input).filename()).string(),
           {}});
      continue;
    }
    // Marks where this folder's items begin, so that the test below does not count files from
    // earlier inputs.
    const size_t before = items.size();
    FolderItems(input, {}, batch, &items);
    // True for an empty folder and for one whose files were all skipped. A folder that could not
    // be read has left an item that is not skipped, so it is not reported a second time as having
    // no PNG files.
    if (std::none_of(items.begin() + std::ptrdiff_t(before), items.end(),
                     [](const BatchItem& item) { return !item.skipped; })) {
      items.push_back({input, {}, "a folder with no PNG files"});
    }
  }
  // One file named twice (on its own and in its folder, or twice over) is
  // one input: rendered once, and no failure.
  std::set<std::string> inputKeys;
  std::vector<BatchItem> unique;
  for (BatchItem& item : items) {
    // Items with a problem are kept without entering a key, so they neither hide a good file nor
    // block an output. For the others, insert tells whether the key is new: the first mention
    // stays and later ones are dropped.
    if (!item.problem.empty() || inputKeys.insert(FileKey(item.input)).second) {
      unique.push_back(std::move(item));
    }
  }
  items = std::move(unique);
  // Never over an input, and never two inputs into one file.
  std::set<std::string> outputKeys;
  for (BatchItem& item : items) {
    if (!item.problem.empty()) {
      continue;
    }
    // The set of input keys is complete by now, so an output is checked against later inputs as
    // well as earlier ones. With a/x.png and b/x.png both going to out/x.png, the first keeps the
    // name and the second gets the problem.
    const std::string key = FileKey(item.output);
    if (inputKeys.count(key) != 0) {
      item.problem = "its output " + item.output + " would replace an input";
    } else if (!outputKeys.insert(key).second) {
      item.problem = "another input is also written to " + item.output;
    }
  }
  return items;
}

// A bar redrawn in place on a terminal; plain lines otherwise.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), bar_(IsTerminal(stdout)) {}

  // Called before a failure's report, so that it starts a line of its own.
  void Interrupt() {
    // Returns to the start of the line and erases it. The flush sends that out before the report,
    // which goes to standard error and so through another buffer.
    if (bar_ && drawn_) {
      std::printf("\r\x1b[K");
      std::fflush(stdout);
      drawn_ = false;
    }
  }

  // `done` counts from 1 and `outcome` is null for a written file. The plain form prints the
  // outcome; the bar shows only the count and the file's name, leaving outcomes to the reports and
  // the closing summary.
  void Step(size_t done, const BatchItem& item, const char* outcome) {
    if (!bar_) {
      std::printf("[%zu/%zu] %s", done, total_, item.input.c_str());
      if (outcome == nullptr) {
        std::printf(" -> %s\n", item.output.c_str());
      } else {
        std::printf(": %s\n", outcome);
      }
      std::fflush(stdout);
      return;
    }
    constexpr size_t kWidth = 30;
    // Multiplied before dividing, or the integer quotient would be 0 until the end: 7 of 20 gives
    // 7 * 30 / 20 = 10 marks and 20 dots. A total of 0 is drawn full instead of dividing by it.
    const size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    std::printf("\r\x1b[K[%s] %zu/%zu %s", bar.c_str(), done, total_,
                fs::path(item.input).filename().string().c_str());
    // The bar has no line end, so a line-buffered terminal would hold it back without this.
    std::fflush(stdout);
    drawn_ = true;
  }

  // Leaves the last bar on the screen and moves below it, so that the summary starts on a new
  // line. Does nothing in the plain form, whose lines are already ended.
  void End() {
    if (bar_ && drawn_) {
      std::printf("\n");
      drawn_ = false;
    }
  }

 private:
  size_t total_;
  bool bar_;
  bool drawn_ = false;
};

// What became of one file of a batch.
struct BatchOutcome {
  // Set and read under the batch's mutex. The other two fields are filled by the one worker that
  // holds the item before it sets this, and read by the printer after it has seen it, so they need
  // no lock of their own.
  bool finished = false;  // its work is over (done or not)
  bool written = false;
  std::vector<std::string> reports;  // its one-line reports, in order
};

// One file in the worker's own session: read, rendered, written. A file
// whose memory runs out fails alone.
int RenderBatchItem(EffectHost& host, const ParsedEffectOptions& parsed,
                    const EffectSettings& settings,
                    const std::vector<ParamRecord>& declared,
                    const BatchItem& item, BatchOutcome* outcome) {
  // Workers run side by side, so reports are collected with the file and left for the printer to
  // put in input order. The capture stands outside the try block so that the report of the memory
  // failure is collected too.
  ReportCapture capture(&outcome->reports);
  try {
    PngSource source;
    std::string why;
    if (!OpenPng(item.input, &source, &why)) {
      ReportFailure(Named(item.input), why);
      return kExitUsage;
    }
    Image layer;
    const int read =
        DecodeCheckedLayer(host, parsed, settings, item.input, &source, &layer);
    if (read != kExitDone) {
      return read;
    }
    RenderResult result;
    const int code = host.Render(RequestFor(std::move(layer), settings),
                                 item.input, &result);
    if (code != kExitDone) {
      return code;
    }
    const PngNotes notes = NotesFor(result.frameOriginX, result.frameOriginY,
                                    SettingsText(declared, settings, true));
    std::error_code error;
    // Made only when there is a result to write, so a sub-folder whose files all fail is not
    // created. A folder that is already there is not an error, as happens when several files share
    // one.
    fs::create_directories(fs::path(item.output).parent_path(), error);
    PendingPng pending;
    // Prepare writes under a temporary name and Commit puts the file in place, so the output name
    // never shows a half-written image. Commit is not tried when Prepare failed, and `why` holds
    // the reason of the one that did.
    if (!pending.Prepare(item.output, result.output, notes, &why) ||
        !pending.Commit(&why)) {
      ReportFailure(Named(item.output), why);
      return kExitUsage;
    }
    outcome->written = true;
    return kExitDone;
  } catch (const std::bad_alloc&) {
    // Not kExitPluginFault, the one code that makes the worker stop the whole batch, so the other
    // files are still rendered.
    ReportFailure(Named(item.input), "not enough memory for this file");
    return kExitPluginError;
  }
}

}  // namespace

int RunRenderCommand(const EffectCommandArgs& args, const std::string& input,
                     const std::string& output) {
  return RunOneLayer(
      args, input, output,
      [&input](EffectHost& host, Image& layer, const EffectSettings& settings,
               Produced* out) {
        RenderResult result;
        const int code =
            host.Render(RequestFor(std::move(layer), settings), input, &result);
        // Filled in even when the render failed; RunOneLayerOnce does not write `produced` unless
        // the code is kExitDone.
        out->image = std::move(result.output);
        out->notes = NotesFor(result.frameOriginX, result.frameOriginY,
                              SettingsText(host.Declared(), settings, true));
        return code;
      });
}

int RunPreviewCommand(const EffectCommandArgs& args, const std::string& input,
                      const std::string& output) {
  return RunOneLayer(
      args, input, output,
      [&input](EffectHost& host, const Image& layer,
               const EffectSettings& settings, Produced* out) {
        // RenderPreview gives back where the layer lies in the preview image, and the notes carry
        // that place into the file.
        int32_t x = 0;
        int32_t y = 0;
        const int code =
            RenderPreview(host, layer, settings, input, &out->image, &x, &y);
        out->notes =
            NotesFor(x, y, SettingsText(host.Declared(), settings, false));
        return code;
      });
}

int RunCompositeCommand(const EffectCommandArgs& args,
                        const CompositeOptionText& compositeText,
                        const std::string& input, const std::string& output) {
  // A bad colour, mode or percentage ends the command here, before the layer is read or the
  // plug-in loaded.
  CompositeSettings composite;
  if (!ParseComposite(compositeText, &composite)) {
    return kExitUsage;
  }
  // The return type is written out so that returning `code` and returning an exit constant agree
  // on int.
  return RunOneLayer(
      args, input, output,
      [&](EffectHost& host, const Image& layer, const EffectSettings& settings,
          Produced* out) -> int {
        CompositeParts parts;
        const int code =
            RenderComposite(host, layer, settings, composite, input, &parts);
        if (code != kExitDone) {
          return code;
        }
        // SideBySide needs all the parts and leaves them as they are; otherwise the composite is
        // moved out, which empties it in `parts`.
        out->image = compositeText.sideBySide
                         ? SideBySide(layer, parts, composite)
                         : std::move(parts.composite);
        out->notes = NotesFor(parts.layerX, parts.layerY,
                              SettingsText(host.Declared(), settings, false) +
                                  " " + CompositeText(composite));
        // The size can still be read from parts.composite here, because only the other choice
        // above moved it away. All four tiles have that size.
        if (compositeText.sideBySide) {
          out->notes.texts.emplace_back(
              "Tiles", "layer | highlight | shadow | composite, each " +
                           SizeText(parts.composite) + ", " +
                           std::to_string(kTileGap) + " pixels apart");
        }
        return kExitDone;
      });
}

// Renders the layer once for each value of one option, in a single session, and lays the
// composites out as a grid. All values are parsed before the layer is read, and all tiles are
// rendered before the sheet's size is known.
int RunSheetCommand(const EffectCommandArgs& args,
                    const CompositeOptionText& compositeText,
                    const std::string& vary, const std::string& input,
                    const std::string& output) {
  CompositeSettings composite;
  if (!ParseComposite(compositeText, &composite)) {
    return kExitUsage;
  }
  // NAME=V1,V2,... or a name alone (angle: eight angles).
  const size_t equals = vary.find('=');
  const std::string name = vary.substr(0, equals);
  size_t index = kEffectOptionCount;
  // kEffectOptionCount stands for "not found". The colour and show options are passed over, so
  // naming one of them gets the same refusal as an unknown name.
  for (size_t i = 0; i < kEffectOptionCount; ++i) {
    if (name == kEffectOptions[i].name && i != kOptionColor &&
        i != kOptionShow) {
      index = i;
    }
  }
  if (index == kEffectOptionCount) {
    ReportFailure("", "--vary " + vary +
                          ": not an option to vary; give angle, depth, "
                          "blur, direction or style, as blur=2,5,10");
    return kExitUsage;
  }
  std::vector<std::string> values;
  if (equals == std::string::npos) {
    if (index != kOptionAngle) {
      ReportFailure("", "--vary " + vary + ": give the values, as " + name +
                            "=V1,V2,...; only angle has a list of its own");
      return kExitUsage;
    }
    // Gives 0, 45, 90 and so on up to 315; 360 is left out because it is the same direction as 0.
    for (int angle = 0; angle < 360; angle += 45) {
      values.push_back(std::to_string(angle));
    }
  } else {
    const std::string list = vary.substr(equals + 1);
    size_t start = 0;
    for (;;) {
      // "2,5,10" gives three values. At the last one find returns npos, and the length npos -
      // start is cut by substr to what is left of the text.
      const size_t comma = list.find(',', start);
      values.push_back(list.substr(start, comma - start));
      if (comma == std::string::npos) {
        break;
      }
      start = comma + 1;
    }
    // The split keeps empty pieces so that they can be refused here: "blur=", "blur=2,,5" and
    // "blur=2," each leave one. The list therefore always has at least one value, which the grid
    // below relies on.
    if (std::any_of(values.begin(), values.end(),
                    [](const std::string& v) { return v.empty(); })) {
      ReportFailure("", "--vary " + vary +
                            ": an empty value; give NAME=V1,V2,... without "
                            "spaces");
      return kExitUsage;
    }
  }
  constexpr size_t kMostTiles = 64;
  if (values.size() > kMostTiles) {
    ReportFailure("", "--vary " + vary + ": more than " +
                          std::to_string(kMostTiles) + " values");
    return kExitUsage;
  }
  // The loop below puts each value in this slot, so a value given by the option itself would be
  // lost without a word.
  if (args.options.values[index].has_value()) {
    ReportFailure("", "--vary " + name + " and --" + name +
                          " both given; give the values in --vary only");
    return kExitUsage;
  }
  // Every value's form is checked before anything is read.
  std::vector<ParsedEffectOptions> parsed(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // Each value is set in a fresh copy of the options, so the other options hold for every tile
    // and no value carries over to the next. A mistake in the last value is found before any tile
    // is rendered.
    EffectOptionText text = args.options;
    text.values[index] = values[i];
    std::string why;
    if (!ParseEffectOptions(text, &parsed[i], &why)) {
      ReportFailure("", "--vary " + vary + ": " + why);
      return kExitUsage;
    }
  }
  // RunOneLayer parses args.options again without the varied value; that parse decides the scaling
  // and the check of the frame. The settings it passes on are left unnamed because each tile
  // builds its own.
  return RunOneLayer(
      args, input, output,
      [&](EffectHost& host, const Image& layer, const EffectSettings&,
          Produced* out) {
        std::vector<CompositeParts> tiles(values.size());
        std::vector<std::string> labels(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
          EffectSettings settings;
          std::string why;
          // Only the form was checked earlier. Matching against the declared parameters needs the
          // open session, so a value can still be refused here; that ends the whole sheet.
          if (!ApplyEffectOptions(host.Declared(), parsed[i], &settings,
                                  &why)) {
            ReportFailure("", "--vary " + vary + ": " + why);
            return int{kExitUsage};
          }
          const int code = RenderComposite(host, layer, settings, composite,
                                           input, &tiles[i]);
          if (code != kExitDone) {
            return code;
          }
          labels[i] = SettingsText(host.Declared(), settings, false);
        }
        // Every tile holds the layer at one place: as far in as the
        // furthest origin, with room for the widest relief past it.
        int32_t originX = 0;
        int32_t originY = 0;
        int32_t beyondX = 0;
        int32_t beyondY = 0;
        // Take one composite 130 wide with the layer at 5 and another 130 wide with it at 20. The
        // origin becomes 20 and the reach past it max(125, 110) = 125, so each tile is 145 wide,
        // more than either composite.
        for (const CompositeParts& tile : tiles) {
          originX = std::max(originX, tile.layerX);
          originY = std::max(originY, tile.layerY);
          beyondX = std::max(beyondX, tile.composite.width - tile.layerX);
          beyondY = std::max(beyondY, tile.composite.height - tile.layerY);
        }
        const int32_t tileWidth = originX + beyondX;
        const int32_t tileHeight = originY + beyondY;
        // At most four columns, with the rows rounded up: 6 values give (6 + 3) / 4 = 2 rows, the
        // second one half full.
        const size_t columns = std::min<size_t>(values.size(), 4);
        const size_t rows = (values.size() + columns - 1) / columns;
        // Each column brings a gap with it and the last gap is taken off, leaving gaps between
        // tiles only. The product is taken in 64 bits so that it cannot overflow before the limits
        // below are checked.
        const int64_t width =
            int64_t(columns) * (tileWidth + kTileGap) - kTileGap;
        const int64_t height =
            int64_t(rows) * (tileHeight + kTileGap) - kTileGap;
        // Tested before the sheet is allocated. The area has a limit of its own, 67,108,864
        // pixels: 10000 x 7000 keeps within both sides but is 70,000,000 and refused. Past this
        // test, both sides fit the 32-bit casts.
        if (width > 30000 || height > 30000 || width * height > (1 << 26)) {
          ReportFailure(Named(output), "a sheet of " + std::to_string(width) +
                                           " x " + std::to_string(height) +
                                           " pixels, more than devhost "
                                           "writes; vary fewer values");
          return int{kExitUsage};
        }
        out->image = Image::Blank(static_cast<int32_t>(width),
                                  static_cast<int32_t>(height));
        std::string legend;
        for (size_t i = 0; i < tiles.size(); ++i) {
          // Tiles fill row by row: with four columns, i = 5 gives row 1 and column 1, which the
          // legend calls tile 6, row 2, column 2.
          const size_t row = i / columns;
          const size_t column = i % columns;
          // Composed again at the tile's size, so that the background
          // fills every tile alike.
          const CompositeParts& t = tiles[i];
          // The reliefs are moved by the difference between the common origin and the tile's own.
          // With an origin of 20 and a tile whose layer lay at 5, they start at 15, so their layer
          // position lands on 20 with the layer itself.
          PlaceTile(
              ComposeBevelAt(layer, originX, originY, t.highlight, t.shadow,
                             originX - t.layerX, originY - t.layerY, tileWidth,
                             tileHeight, composite),
              int32_t(column) * (tileWidth + kTileGap),
              int32_t(row) * (tileHeight + kTileGap), &out->image);
          const std::string line = "tile " + std::to_string(i + 1) + " (row " +
                                   std::to_string(row + 1) + ", column " +
                                   std::to_string(column + 1) + "): " + name +
                                   "=" + values[i];
          std::printf("%s\n", line.c_str());
          legend += (i == 0 ? "" : "\n") + line + " (" + labels[i] + ")";
        }
        // A file has one Settings text, and here it is that of the first tile. The legend lines
        // therefore carry the full settings of each tile, where the varied option differs.
        out->notes = NotesFor(originX, originY,
                              labels[0] + " " + CompositeText(composite));
        out->notes.texts.emplace_back(
            "Tiles", std::to_string(tileWidth) + " x " +
                         std::to_string(tileHeight) + " each, " +
                         std::to_string(kTileGap) + " pixels apart, layer at " +
                         std::to_string(originX) + "," +
                         std::to_string(originY) + " in each\n" + legend);
        return int{kExitDone};
      });
}

// Renders many files with one set of options. Every item, rendered or not, must be marked finished
// exactly once by some worker, because the printer waits for each in turn and the command waits
// for the printer.
int RunBatchCommand(const EffectCommandArgs& args, const BatchArgs& batch) {
  ParsedEffectOptions parsed;
  if (!ParseOptions(args, &parsed)) {
    return kExitUsage;
  }
  // One session opened here checks the plug-in and the options once, with
  // one report, before the workers open their own.
  {
    EffectHost host(args.pluginPath);
    EffectSettings settings;
    // OpenEffect runs first, as the argument, and Finish then closes the host with its code.
    // Nothing has been created on disk yet, so a wrong option leaves no empty output folder.
    const int code = Finish(&host, OpenEffect(args, parsed, &host, &settings));
    if (code != kExitDone) {
      return code;
    }
  }
  std::error_code error;
  if (!fs::is_directory(batch.outDir, error)) {
    // The folder is looked up again afterwards, so success is judged by its being there and not by
    // the call's error alone.
    fs::create_directories(batch.outDir, error);
    if (error || !fs::is_directory(batch.outDir, error)) {
      ReportFailure(Named(batch.outDir), "the output folder cannot be made");
      return kExitUsage;
    }
  }

  const std::vector<BatchItem> items = BatchItems(batch);
  // Sized once, before any thread starts, and never resized: workers keep references to their own
  // elements while others are in use.
  std::vector<BatchOutcome> outcomes(items.size());
  std::mutex mutex;
  std::condition_variable finished;
  // Hands out the items: each increment gives a different index to exactly one worker, without a
  // lock.
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  const size_t toRender = size_t(std::count_if(
      items.begin(), items.end(),
      [](const BatchItem& item) { return item.problem.empty(); }));
  // hardware_concurrency may return 0 when the number is not known, hence the lower bound.
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  // A `jobs` of 0 means one worker per core, and there are never more workers than files to
  // render: 8 cores and 3 files give 3. At least one is kept even with nothing to render, since
  // items with problems must still be marked finished.
  const size_t workers = std::max<size_t>(
      1, std::min<size_t>(batch.jobs == 0 ? cores : batch.jobs, toRender));

  // The flag changes under the mutex the printer waits with, so the wake-up cannot slip in between
  // its test and its wait. The outcome must be complete before this call, as the printer may read
  // it right after.
  const auto finish = [&](size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    outcomes[i].finished = true;
    finished.notify_all();
  };
  const auto work = [&]() {
    // Each worker loads and sets up a session of its own, so no host is ever shared between
    // threads.
    EffectHost host(args.pluginPath);
    EffectSettings settings;
    std::vector<std::string> openReports;
    int code;
    {
      // Held back while the progress is being printed. They go to the first file this worker would
      // have rendered, or are printed when it ends.
      ReportCapture capture(&openReports);
      code = OpenEffect(args, parsed, &host, &settings);
    }
    // An index past the end means that no work is left for this worker; the counter runs on a
    // little past the size, which does no harm.
    for (size_t i = next++; i < items.size(); i = next++) {
      if (!items[i].problem.empty()) {
        finish(i);
        continue;
      }
      // After a stop the remaining files are still taken and finished, unwritten, so that the
      // printer lists them as failed instead of waiting for ever. Files already being rendered by
      // other workers run to their end.
      if (code != kExitDone || stopped) {
        outcomes[i].reports = std::move(openReports);
        // A moved-from vector has no promised content, and this one is filled again when the host
        // is closed.
        openReports.clear();
        stopped = true;
        finish(i);
        continue;
      }
      const int rendered = RenderBatchItem(
          host, parsed, settings, host.Declared(), items[i], &outcomes[i]);
      // Any other code concerns this file alone, and the worker goes on in the same session.
      if (rendered == kExitPluginFault) {
        stopped = true;
      }
      finish(i);
    }
    ReportCapture capture(&openReports);
    if (Finish(&host, code) == kExitPluginFault) {
      stopped = true;
    }
    if (!openReports.empty()) {
      // Printed once the progress is over (what setdown found).
      std::lock_guard<std::mutex> lock(mutex);
      for (const std::string& line : openReports) {
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
  };
  std::vector<std::thread> threads;
  // Counts from 1 because the calling thread is a worker as well: three workers are two new
  // threads and this one.
  for (size_t i = 1; i < workers; ++i) {
    threads.emplace_back(work);
  }
  // This thread prints the files in input order as they finish, and works
  // itself when there is one worker only.
  std::thread printer;
  Progress progress(items.size());
  std::vector<std::string> failed;
  std::vector<std::string> skipped;
  size_t written = 0;
  const auto print = [&]() {
    // Files are reported in list order whatever order they finish in: if the third is done before
    // the first, it waits its turn here.
    for (size_t i = 0; i < items.size(); ++i) {
      std::vector<std::string> reports;
      {
        // The reports are copied under the lock and printed after it is released, so a slow
        // terminal does not hold up the workers in finish().
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return outcomes[i].finished; });
        reports = outcomes[i].reports;
      }
      const BatchItem& item = items[i];
      const char* outcome = nullptr;
      // Tested first because a skipped item is also unwritten and has a problem, and would
      // otherwise be listed as failed.
      if (item.skipped) {
        skipped.push_back(item.input);
        outcome = "skipped, not a .png file";
      } else if (!outcomes[i].written) {
        if (!item.problem.empty()) {
          // A problem found while listing never went through the reporting functions, so its line
          // is put together here and placed before the others.
          reports.insert(reports.begin(),
                         "devhost: " + Named(item.input) + ": " + item.problem);
        }
        failed.push_back(item.input);
        outcome = "failed";
      } else {
        ++written;
      }
      // Not limited to failures: reports collected for a file that was written are printed too.
      // Both streams are flushed in turn, so that reports and progress appear in order when they
      // share a terminal.
      if (!reports.empty()) {
        progress.Interrupt();
        std::fflush(stdout);
        for (const std::string& line : reports) {
          std::fprintf(stderr, "%s\n", line.c_str());
        }
        std::fflush(stderr);
      }
      progress.Step(i + 1, item, outcome);
    }
  };
  // Printing has a thread of its own, so the calling thread is free to work beside the others,
  // whatever their number.
  printer = std::thread(print);
  work();
  // Once the workers have ended, every item is finished and the printer can reach the end of its
  // loop. After both joins the counts, the lists and the bar belong to this thread alone and are
  // read without a lock.
  for (std::thread& thread : threads) {
    thread.join();
  }
  printer.join();
  progress.End();

  std::printf("batch: %zu written to %s, %zu failed, %zu skipped%s\n", written,
              batch.outDir.c_str(), failed.size(), skipped.size(),
              stopped ? "; stopped, the plug-in misbehaved" : "");
  for (const std::string& input : failed) {
    std::printf("  failed: %s\n", input.c_str());
  }
  for (const std::string& input : skipped) {
    std::printf("  skipped: %s\n", input.c_str());
  }
  // A stop outranks the count of failures, so it gives the fault code even if every file was
  // written. Skipped files do not change the exit code.
  if (stopped) {
    return kExitPluginFault;
  }
  return failed.empty() ? kExitDone : kExitPluginError;
}

int RunDemoCommand(const EffectCommandArgs& args, const std::string& dir) {
  EffectHost host(args.pluginPath);
  EffectSettings settings;
  // Empty options are passed, so the demo shows the defaults even when the command line holds
  // effect options.
  int code = OpenEffect(args, ParsedEffectOptions{}, &host, &settings);
  const Image layer = MakeDemoLayer();
  CompositeParts parts;
  const CompositeSettings composite;
  Image preview;
  int32_t previewX = 0;
  int32_t previewY = 0;
  std::string settingsText;
  if (code == kExitDone) {
    code =
        RenderComposite(host, layer, settings, composite, "demo layer", &parts);
  }
  if (code == kExitDone) {
    code = RenderPreview(host, layer, settings, "demo layer", &preview,
                         &previewX, &previewY);
    settingsText = SettingsText(host.Declared(), settings, false);
  }
  // Closed before the folder is made, so a failing plug-in leaves nothing on disk. The images are
  // the host's results but live in local variables, so they can be written afterwards.
  code = Finish(&host, code);
  if (code != kExitDone) {
    return code;
  }
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir, error)) {
      ReportFailure(Named(dir), "the output folder cannot be made");
      return kExitUsage;
    }
  }
  struct DemoFile {
    const char* name;
    // Points at the local images above, which outlive the array, so no pixels are copied into it.
    const Image* image;
    PngNotes notes;
    const char* what;
    PendingPng pending;
  };
  PngNotes layerNotes;
  layerNotes.hasLayerOffset = true;  // the layer itself, at 0,0
  layerNotes.texts.emplace_back("Software", "devhost");
  layerNotes.texts.emplace_back("Comment", "devhost's built-in demo layer");
  DemoFile files[] = {
      {"demo-layer.png", &layer, layerNotes, "the built-in layer", {}},
      {"demo.png",
       &parts.composite,
       NotesFor(parts.layerX, parts.layerY,
                settingsText + " " + CompositeText(composite)),
       "the finished bevel with the defaults",
       {}},
      {"demo-preview.png",
       &preview,
       NotesFor(previewX, previewY, settingsText),
       "its preview",
       {}},
  };
  // Every file is written under a temporary name before any is put in
  // place; a failed rename leaves the files already renamed as they are,
  // each one whole.
  std::string why;
  for (DemoFile& file : files) {
    const std::string path = (fs::path(dir) / file.name).string();
    if (!file.pending.Prepare(path, *file.image, file.notes, &why)) {
      ReportFailure(path, why);
      return kExitUsage;
    }
  }
  for (DemoFile& file : files) {
    const std::string path = (fs::path(dir) / file.name).string();
    if (!file.pending.Commit(&why)) {
      ReportFailure(path, why);
      return kExitUsage;
    }
    // The layer is recognised by its address. It has no relief around it, so its line gives the
    // size without a position, unlike the other two.
    std::string line = file.image == &layer
                           ? "wrote " + path + " (" + SizeText(layer) + ")"
                           : WroteText(path, *file.image, file.notes);
    std::printf("%s, %s\n", line.c_str(), file.what);
  }
  return kExitDone;
}

}  // namespace devhost
