/*
 * Changes the tempo of 16-bit audio through a SoundTouch instance reached by run-time function
 * pointers. Make opens the library, creates the instance and sets its format before its speed; the
 * object then owns both. Input enters through Put, Ready counts the finished frames and Receive
 * copies them out; Flush is for the end of the input.
 */
#include "synth/stretcher.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "synth/shared_library.h"

namespace scorlane {

namespace {

// SoundTouch counts frames in an unsigned int: larger calls go in pieces.
constexpr size_t kMostFramesPerCall = size_t{1} << 20;

}  // namespace

Stretcher* Stretcher::Make(const StretcherSettings& settings, char (&reason)[kReasonSize]) noexcept {
  // Gives nullptr, so each failure is a single return; snprintf cuts a reason longer than the
  // buffer and still ends it with a zero.
  const auto fail = [&reason](const char* text) {
    std::snprintf(reason, kReasonSize, "%s", text);
    return nullptr;
  };
  try {
    SoundTouchApi api{};
    std::string why;
    void* library = LoadSoundTouchApi(settings.library, &api, &why);
    if (library == nullptr) return fail(why.c_str());
    Stretcher* stretcher = new (std::nothrow) Stretcher(library, api);
    if (stretcher == nullptr) {
      // No object exists yet whose destructor would close the handle.
      CloseSharedLibrary(library);
      return fail("not enough memory");
    }
    stretcher->touch_ = api.createInstance();
    if (stretcher->touch_ == nullptr) {
      // The destructor skips the null instance and closes the library, so closing it here too
      // would release it twice.
      delete stretcher;
      return fail("not enough memory");
    }
    stretcher->channels_ = settings.channels;
    stretcher->rate_ = settings.rate;
    api.setChannels(stretcher->touch_, static_cast<unsigned int>(settings.channels));
    api.setSampleRate(stretcher->touch_, static_cast<unsigned int>(settings.rate));
    stretcher->SetSpeed(settings.speed);
    return stretcher;
  } catch (...) {
    return fail("not enough memory");
  }
}

Stretcher::~Stretcher() {
  // The instance goes first, since destroyInstance is code inside the library.
  if (touch_ != nullptr) api_.destroyInstance(touch_);
  CloseSharedLibrary(library_);
}

void Stretcher::SetSpeed(double speed) {
  speed_ = speed;
  api_.setTempo(touch_, static_cast<float>(speed));
}

void Stretcher::Put(const int16_t* samples, size_t frames) {
  while (frames > 0) {
    // 2,500,000 frames go as two calls of 1,048,576 and one of 402,848.
    const size_t count = std::min(frames, kMostFramesPerCall);
    api_.putSamples(touch_, samples, static_cast<unsigned int>(count));
    // The pointer moves by samples, not frames: a stereo frame is two.
    samples += count * static_cast<size_t>(channels_);
    frames -= count;
  }
}

void Stretcher::Flush() { api_.flush(touch_); }

void Stretcher::Clear() { api_.clear(touch_); }

size_t Stretcher::Ready() const { return api_.numSamples(touch_); }

size_t Stretcher::Receive(size_t frames, const int16_t** out) {
  // Bounded by what is ready, so a huge request does not grow the buffer for nothing.
  frames = std::min({frames, Ready(), kMostFramesPerCall});
  const size_t samples = frames * static_cast<size_t>(channels_);
  // The buffer never shrinks; growing can move it, which voids the pointer given out before.
  if (output_.size() < samples) output_.resize(samples);
  const size_t given = api_.receiveSamples(touch_, output_.data(), static_cast<unsigned int>(frames));
  *out = output_.data();
  return given;
}

}  // namespace scorlane
