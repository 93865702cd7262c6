// Text-taking forms: palette.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
