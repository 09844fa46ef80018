#pragma once
// Every tunable number of the live player and the publishing session, in one
// place. Times the app's wrappers or tests change per instance live in the
// options structs (PlayerOptions, StreamingTunables); these are the fixed ones.

#include <cstddef>

namespace av {

// --- RTMP
// Chunk size the publisher announces; fewer chunk headers per video frame.
inline constexpr int kPublishChunkBytes = 4096;

// --- Synthetic camera and microphone
inline constexpr int kCameraWidth = 540;
inline constexpr int kCameraHeight = 960;
inline constexpr int kMicrophoneChannels = 2;
// The microphone stand-in's tone, in Hz, and its amplitude (of full scale).
inline constexpr double kToneFrequency = 440.0;
inline constexpr double kToneAmplitude = 0.2;

// --- Frame stamps: the frame number drawn as blocks in the picture
// Side of one block in pixels, blocks per row, rows; 24 bits of number and
// 8 bits of check.
inline constexpr int kStampBlockPixels = 32;
inline constexpr int kStampBlocksPerRow = 16;
inline constexpr int kStampRows = 2;

// --- Player
// Output format of the null audio sink.
inline constexpr int kSinkSampleRate = 44100;
inline constexpr int kSinkChannels = 2;
// Longest single wait for data, so a stop is seen at once (seconds).
inline constexpr double kPlayerReadSliceSeconds = 0.05;

// --- Publisher
// Threads x264 may use for one picture.
inline constexpr int kEncoderThreads = 2;
// Frames the send queue holds before queued video is dropped (and the next
// frame made a key frame), so a slow link shows as fewer frames sent
// instead of a growing delay.
inline constexpr std::size_t kSendQueueFrames = 30;
// Kernel send buffer of the publishing socket: small, so the frames sent per
// second feel a slow link within a few seconds.
inline constexpr int kPublishSendBufferBytes = 32 * 1024;
// Longest the sender waits for a packet before it answers the server's
// pings and acknowledgements (seconds).
inline constexpr double kIncomingCheckSeconds = 0.1;

}  // namespace av
