#pragma once

#include "host/host_records.h"

// The render command: has the host clear the output and copy the input
// layer's content into it one pixel right of and below the input origin
// (trimmed to the output), builds the bevel job from the parameters scaled
// by the average downsample factor, and runs it. Returns the first non-zero
// code of the fill, the copy or the job, or 0.
HostError HandleRender(HostCallRecord* call, PluginReplyRecord* reply,
                       ParamList params, LayerImage* output);
