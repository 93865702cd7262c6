// Output files of the front ends: captures, text dumps, recordings, frame
// hashes, sound, recorded scripts. Each is opened without blocking and only
// as a regular file, new or emptied: a name that is anything else (a FIFO, a
// device, a folder) or cannot be created fails at once, instead of waiting
// for a FIFO's reader or writing into a device.
#pragma once
#include <cstdio>
#include <string>

namespace host {

// Opens `path` for writing as above: a descriptor, or -1 (errno set).
int open_output(const std::string& path);

// The same for `name` inside the folder `dir`, resolved as a drive's paths
// are (pc::open_beneath): -1 for an absolute name, or one that leads out of
// `dir` through ".." or a link.
int open_output_in(const std::string& dir, const std::string& name);

// A stream on a descriptor from the above (closed on failure); nullptr for -1.
std::FILE* output_stream(int fd);
// Closes such a stream: whether every write reached the file.
bool close_output(std::FILE* f);

// Why `path` cannot be an output file, "" when it can: an existing regular
// file, or a new name in a folder that exists. For checking options before
// a run, without creating anything.
std::string output_problem(const std::string& path);

// Whether a script's output name stays inside its folder: relative, and no
// ".." leading out of it (links are for open_output_in to refuse).
bool names_a_file_inside(const std::string& name);

}  // namespace host
