// One file of a batch, in a worker's own session: read, rendered (or
// composed), written, in memory the worker keeps from file to file and
// takes from the batch's memory gate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/tool/commands/batch_inputs.h"
#include "devhost/tool/commands/batch_memory.h"
#include "devhost/tool/commands/batch_plan.h"
#include "devhost/tool/effect/session.h"
#include "devhost/tool/effect/sides.h"
#include "devhost/tool/image/tiles.h"

namespace devhost {

// What became of one file of a batch.
struct BatchOutcome {
  bool finished = false;  // its work is over (done or not)
  bool written = false;
  bool opaque = false;               // its layer has no transparency
  std::vector<std::string> reports;  // its one-line reports, in order
};

// Memory taken from the gate for one file, given back however it ends.
class GateTicket {
 public:
  explicit GateTicket(MemoryGate* gate) : gate_(gate) {}
  ~GateTicket() {
    if (bytes_ != 0) {
      gate_->Give(bytes_);
    }
  }
  GateTicket(const GateTicket&) = delete;
  GateTicket& operator=(const GateTicket&) = delete;
  void Take(uint64_t bytes) {
    gate_->Take(bytes);
    bytes_ = bytes;
  }
  void Give() {
    if (bytes_ != 0) {
      gate_->Give(bytes_);
      bytes_ = 0;
    }
  }
  uint64_t Bytes() const { return bytes_; }

 private:
  MemoryGate* gate_;
  uint64_t bytes_ = 0;
};

// What a worker keeps from file to file, so that the frames of a sequence
// (one size) are decoded, rendered, composed and cut in the same memory,
// and the kernel zeroes no fresh pages for each: the gate's bytes for it
// (held while it is kept), the layer and every image made of it.
struct WorkerImages {
  explicit WorkerImages(MemoryGate* gate) : ticket(gate) {}

  // The memory given back: after a file that failed (it may have failed
  // for memory), and before a file of another size.
  void Drop() {
    layer = Image{};
    render = RenderRequest{};
    result = RenderResult{};
    composite = CompositeWork{};
    cut = Image{};
    ticket.Give();
  }

  GateTicket ticket;
  Image layer;
  RenderRequest render;  // the layer lent to it while the side renders
  RenderResult result;
  CompositeWork composite;
  Image cut;  // --keep-size
};

// One file in the worker's own session: read, rendered (or composed),
// written. A file whose memory runs out fails alone.
int RenderBatchItem(EffectSession& session, const ParsedEffectOptions& parsed,
                    const FrameLook& look, const BatchPlan& plan,
                    WorkerImages* work, const BatchItem& item,
                    BatchOutcome* outcome);

}  // namespace devhost
