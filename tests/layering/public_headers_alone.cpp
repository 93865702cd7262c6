// Every public C++ header with include/ as the only root: none of them may
// need the machine's headers or the library's own.
#include <tarnwell/program.hpp>
#include <tarnwell/run.h>
#include <tarnwell/run.hpp>
#include <tarnwell/tarnwell.hpp>

// The machine is only named: a definition of our own does not clash.
namespace pc {
class Machine {};
}  // namespace pc
