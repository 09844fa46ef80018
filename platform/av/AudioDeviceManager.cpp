/*
 * Decodes a voice clip in full, then treats playback as a delayed call to finish(). generation_
 * ties that call to its clip: starting, stopping and resetting raise it, so a late end from an
 * earlier clip is ignored. completion_ is moved out under mutex_ and run after the lock is
 * released, so a completion may start the next clip.
 */
#include "platform/av/AudioDeviceManager.h"

#include <opencore-amrnb/interf_dec.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/SingleInstances.h"

namespace av {
namespace {

constexpr char kAmrMagic[] = "#!AMR\n";
// Leaves out the terminating zero: 7 bytes in the array, 6 in the file.
constexpr std::size_t kAmrMagicLength = sizeof(kAmrMagic) - 1;
// Bytes that follow each frame's header byte, by frame type (speech modes
// 0-7, comfort noise 8, no data 15; the rest are not used by AMR-NB files).
constexpr std::array<int, 16> kFramePayloadBytes = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};

}  // namespace

AudioDeviceManager& AudioDeviceManager::sharedInstance() {
  static AudioDeviceManager manager;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { manager.reset(); });
  return manager;
}

bool AudioDeviceManager::decodeAmrFile(const std::string& path, std::vector<std::int16_t>& samples,
                                       std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "voice file not readable";
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < kAmrMagicLength || std::memcmp(bytes.data(), kAmrMagic, kAmrMagicLength) != 0) {
    error = "not an AMR-NB file";
    return false;
  }
  void* decoder = Decoder_Interface_init();
  if (!decoder) {
    error = "AMR decoder unavailable";
    return false;
  }
  std::size_t at = kAmrMagicLength;
  std::array<short, kAmrSamplesPerFrame> frame{};
  while (at < bytes.size()) {
    // The frame type sits in bits 3 to 6 of the header byte: 0x3C gives type 7, so 31 payload
    // bytes follow.
    const int payload = kFramePayloadBytes[(bytes[at] >> 3) & 0x0F];
    // The negative test must come first, as -1 cast to size_t would be huge. Leaving by break
    // still releases the decoder; samples decoded so far stay in the vector.
    if (payload < 0 || at + 1 + static_cast<std::size_t>(payload) > bytes.size()) {
      error = "damaged AMR frame";
      break;
    }
    // The decoder reads the frame type itself, so it is given the header byte, not the payload.
    // The final 0 marks the frame as good.
    Decoder_Interface_Decode(decoder, &bytes[at], frame.data(), 0);
    samples.insert(samples.end(), frame.begin(), frame.end());
    at += 1 + static_cast<std::size_t>(payload);
  }
  Decoder_Interface_exit(decoder);
  if (error.empty() && samples.empty()) error = "AMR file holds no frames";
  // The result is read from error, so the caller must pass it in empty.
  return error.empty();
}

void AudioDeviceManager::asyncPlayingWithPath(const std::string& path, Completion completion) {
  // Done first, so the earlier clip's stop report is queued before anything this clip reports.
  stopPlaying();
  std::vector<std::int16_t> samples;
  std::string error;
  const bool decoded = decodeAmrFile(path, samples, error);
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    completion_ = std::move(completion);
    playing_ = decoded;
    if (decoded) {
      // Counted in full at the start; stopping early takes nothing back.
      samples_ += static_cast<std::int64_t>(samples.size());
      ++clips_;
    }
  }
  if (!decoded) {
    // A failed clip also has its generation and completion stored, so finish() can report it
    // later, not from inside this call.
    foundation::DispatchQueue::main()->async(
        lifeline_.bind(this, [this, generation, error] { finish(generation, error); }));
    return;
  }
  // 50 frames of 160 samples make 8000, which lasts 1 s.
  const double seconds = static_cast<double>(samples.size()) / kAmrSampleRate;
  lifeline_.after(this, seconds, [this, generation] { finish(generation, ""); });
}

void AudioDeviceManager::finish(std::uint64_t generation, const std::string& error) {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !completion_) return;
    playing_ = false;
    completion = std::move(completion_);
    // A moved-from std::function has an unspecified state; nulling it keeps the test above
    // reliable.
    completion_ = nullptr;
  }
  completion(error);
}

void AudioDeviceManager::stopPlaying() {
  Completion completion;
  {
    std::lock_guard lock(mutex_);
    ++generation_;  // the running clip's end no longer counts
    playing_ = false;
    completion = std::move(completion_);
    completion_ = nullptr;
  }
  if (completion) {
    foundation::DispatchQueue::main()->async([completion = std::move(completion)] { completion(kStoppedError); });
  }
}

bool AudioDeviceManager::isPlaying() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

void AudioDeviceManager::enableProximitySensor() {
  std::lock_guard lock(mutex_);
  proximitySensor_ = true;
}

void AudioDeviceManager::disableProximitySensor() {
  std::lock_guard lock(mutex_);
  proximitySensor_ = false;
}

bool AudioDeviceManager::isProximitySensorEnabled() const {
  std::lock_guard lock(mutex_);
  return proximitySensor_;
}

std::int64_t AudioDeviceManager::samplesPlayed() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

int AudioDeviceManager::clipsPlayed() const {
  std::lock_guard lock(mutex_);
  return clips_;
}

void AudioDeviceManager::reset() {
  std::lock_guard lock(mutex_);
  // Raised, not zeroed: starting again from 0 could let a pending end match a new clip's number.
  ++generation_;
  playing_ = false;
  completion_ = nullptr;
  proximitySensor_ = false;
  samples_ = 0;
  clips_ = 0;
}

}  // namespace av
