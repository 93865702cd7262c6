// Text-taking forms: core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
