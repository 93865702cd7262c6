// Text-taking forms: text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
