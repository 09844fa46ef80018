/*
 * Counts the sample frames written to it and plays nothing. write() adds to either the silenced
 * count or the heard totals, and every counter sits behind one mutex, so two getters called in
 * turn may straddle a write.
 */
#include "platform/av/NullAudioSink.h"

#include "platform/foundation/SingleInstances.h"

namespace av {

NullAudioSink& NullAudioSink::shared() {
  static NullAudioSink sink;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { sink.reset(); });
  return sink;
}

void NullAudioSink::reset() {
  std::lock_guard lock(mutex_);
  heard_ = 0;
  silenced_ = 0;
  secondsHeard_ = 0;
}

void NullAudioSink::write(std::int64_t frames, int sampleRate, bool silenced) {
  if (frames <= 0 || sampleRate <= 0) return;
  std::lock_guard lock(mutex_);
  if (silenced) {
    silenced_ += frames;
  } else {
    heard_ += frames;
    // Seconds are summed write by write because the rate may differ: 4800 frames at 48000 add 0.1,
    // and 4410 at 44100 add 0.1 too.
    secondsHeard_ += double(frames) / sampleRate;
  }
}

std::int64_t NullAudioSink::framesHeard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

std::int64_t NullAudioSink::framesSilenced() const {
  std::lock_guard lock(mutex_);
  return silenced_;
}

double NullAudioSink::secondsHeard() const {
  std::lock_guard lock(mutex_);
  return secondsHeard_;
}

}  // namespace av
