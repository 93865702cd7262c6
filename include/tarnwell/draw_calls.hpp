// Text-taking forms: draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
