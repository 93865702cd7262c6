// Text-taking forms: sprite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
