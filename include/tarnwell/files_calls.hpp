// Text-taking forms: files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
