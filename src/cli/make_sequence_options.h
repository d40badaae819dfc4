#pragma once

#include <string>

#include "synthetic/sequence_description.h"

// make-sequence OUT_DIR [--frames N] [--seed S] [--size WxH] [--leave F:N[:EVERY]] [--dark F:N]
//               [--period N]
// False on bad usage.
bool parseMakeSequenceOptions(int argc, char** argv, SyntheticSpec& spec, std::string& out);
