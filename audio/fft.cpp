/*
 * Binds one liquid-dsp plan to the object's own two buffers, so each Execute transforms whatever
 * In() holds at that moment and overwrites Out().
 */
#include "audio/fft.h"

#include <liquid/liquid.h>

namespace mrv::audio {

ForwardFft::ForwardFft(std::size_t size) : in_(size), out_(size) {
  plan_ = fft_create_plan(static_cast<unsigned>(size), reinterpret_cast<liquid_float_complex*>(in_.data()),
                          reinterpret_cast<liquid_float_complex*>(out_.data()), LIQUID_FFT_FORWARD, 0);
}

ForwardFft::~ForwardFft() { fft_destroy_plan(static_cast<fftplan>(plan_)); }

void ForwardFft::Execute() { fft_execute(static_cast<fftplan>(plan_)); }

}  // namespace mrv::audio
