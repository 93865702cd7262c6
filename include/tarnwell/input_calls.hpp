// Text-taking forms: input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
