// What a toolkit call reports: twl::Status, one code for every call of the
// toolkit (files, fonts, pictures, blender maps, sounds). Failures are
// values, never exceptions: a missing file is Status::not_found.
//
//   std::vector<uint8_t> bytes;
//   if (twl::Status s = twl::read_file("SCORES.DAT", bytes); s != twl::Status::ok)
//       show(twl::describe(s));
//
// Device errors (drive not ready, write-protected) fail the call with
// Status::device_error; nobody is prompted. A call that needs the machine,
// made with no program running (in main, before twl::run), is
// Status::no_program.
#pragma once

#include <cstdint>

namespace twl {

enum class Status : uint8_t {
    ok = 0,
    not_found = 1,       // no file of that name
    no_path = 2,         // a folder on the way does not exist, or ".." leads above the drive's root
    denied = 3,          // a folder, a read-only file, a device, or the name is taken
    bad_drive = 4,       // no such drive
    device_error = 5,    // the drive is not ready or write-protected
    too_many_files = 6,  // every file handle is in use
    read_failed = 7,     // a read failed after the file was opened
    write_failed = 8,    // a write failed (a full disk): the file was not written whole
    bad_name = 9,        // not a name DOS takes (empty, a zero byte, not 8.3)
    bad_format = 10,     // not a file of the kind asked for, or a damaged one
    unsupported = 11,    // a kind of that format this toolkit does not read
    too_large = 12,      // more than the destination holds
    no_room = 13,        // the library has nowhere to put it (no slot, no blender map)
    bad_argument = 14,   // an argument outside what the call takes
    not_open = 15,       // a stream call on a file that is not open
    too_many_colours = 16,  // a picture of more than 256 colours, with no palette to map it onto
    no_program = 17,     // called with no program running (in main, before twl::run): no machine to work on
};

// A short English description of a status, e.g. "no such file".
const char* describe(Status status);

}  // namespace twl
