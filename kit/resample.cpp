// The change of rate, through libsamplerate's band-limited sinc converter
// (Debian's libsamplerate0-dev natively; in the browser build its source,
// when the build was given it).
#include <cmath>

#include "kit/sound_formats.h"

#if TWL_HAVE_SAMPLERATE
#include <samplerate.h>
#endif

namespace twl::kit {

Status resample(const std::vector<float>& in, double from, double to, std::vector<float>& out) {
    if (from == to || in.empty()) {
        out = in;
        return Status::ok;
    }
#if TWL_HAVE_SAMPLERATE
    const double ratio = to / from;
    out.assign(size_t(std::ceil(double(in.size()) * ratio)) + 16, 0.0f);
    SRC_DATA job{};
    job.data_in = in.data();
    job.input_frames = long(in.size());
    job.data_out = out.data();
    job.output_frames = long(out.size());
    job.src_ratio = ratio;
    job.end_of_input = 1;
    if (src_simple(&job, SRC_SINC_MEDIUM_QUALITY, 1) != 0) return Status::bad_argument;
    out.resize(size_t(job.output_frames_gen));
    return Status::ok;
#else
    (void)to;
    out.clear();
    return Status::unsupported;
#endif
}

}  // namespace twl::kit
