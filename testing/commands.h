// Programs nobody here wrote, run from a test to cross-check a file format:
// ImageMagick for pictures, sox for sounds.
#pragma once
#include <string>

namespace twl_testing {

// What a shell command writes to its standard output.
std::string command_output(const std::string& command);
// Whether ImageMagick's convert and identify, or sox, can be run.
bool have_imagemagick();
bool have_sox();

}  // namespace twl_testing
