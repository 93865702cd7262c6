// Debian's stb_vorbis (libstb-dev), compiled in: the Ogg Vorbis decoder of
// sound_ogg.cpp. Its own code is not ours to warn about (no -W for this file).
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
