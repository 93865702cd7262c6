// Text-taking forms: sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
