// The toolkit: what a game needs beyond the TWL routines, in namespace twl,
// one header per subject. Link Tarnwell::kit (it comes with Tarnwell::run).
#pragma once

#include <tarnwell/kit/status.hpp>
#include <tarnwell/kit/files.hpp>
#include <tarnwell/kit/fonts.hpp>
#include <tarnwell/kit/blend.hpp>
#include <tarnwell/kit/pictures.hpp>
#include <tarnwell/kit/sounds.hpp>
#include <tarnwell/kit/presses.hpp>
