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
// The camera's scene, in capture slots (pictures): one pan across the
// panorama and back, and one turn of the time of day.
inline constexpr int kScenePanPeriodSlots = 1800;
inline constexpr int kSceneDaySlots = 5400;

// --- Frame stamps: the frame number drawn as blocks in the picture
// Side of one block in pixels on a picture kCameraWidth wide (narrower
// pictures get proportionally smaller blocks), blocks per row, rows; 24 bits
// of number and 8 bits of check.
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
// Media time (seconds) the send queue holds of each kind. Past it the oldest
// audio frames are dropped, and the oldest whole groups of video (a key
// frame and the frames that depend on it), so a stall never makes the queue
// grow and what is sent afterwards is fresh and decodable.
inline constexpr double kSendQueueSeconds = 1.0;
// Kernel send buffer of the publishing socket: small, so the publisher sees
// a slow link (as bytes waiting) soon and the viewer's delay stays short.
inline constexpr int kPublishSendBufferBytes = 16 * 1024;
// Longest the sender waits for a packet before it answers the server's
// pings and acknowledgements (seconds).
inline constexpr double kIncomingCheckSeconds = 0.1;
// The link is behind when, through a whole kLinkWindowSeconds, what waits
// to be sent would take it more than kLinkBehindSeconds to pass on at the
// pace it kept. A key frame on a link that carries the stream takes less
// and then the wait falls again.
inline constexpr double kLinkWindowSeconds = 0.5;
inline constexpr double kLinkBehindSeconds = 0.2;
// After a bit-rate change (and at the start) the link is judged only once
// this long has passed: the backlog of the step before, and the encoder's
// catch-up on the bits it left unspent while thinned, pass meanwhile.
inline constexpr double kLinkSettleSeconds = 2.0;
// A link that, while bytes wait, passes them on at kLinkHeadroom times the
// full stream's nominal rate (the encoders' bit rates) carries the stream:
// what waits is a backlog it works off, such as the encoder's catch-up on
// bits it left unspent while thinned. Above 1 by what the encoder
// overshoots and the framing adds, and by how high a link's measured rate
// may read; a stream this much below what a link passed on while full is
// one it carries.
inline constexpr double kLinkHeadroom = 1.15;
// A link behind is released when, through a whole kLinkReleaseWindowSeconds
// of being behind, it stood idle (less waiting than it passes on, or the
// full stream brings, in kLinkIdleSeconds) for kLinkIdleShare of the time,
// as a link that came back does. Longer than the quality rule needs to step
// down (two 3 s reports), so a link that carries only the thinned stream
// stays behind until the bit rate steps.
inline constexpr double kLinkReleaseWindowSeconds = 8.0;
inline constexpr double kLinkIdleShare = 0.9;
inline constexpr double kLinkIdleSeconds = 0.1;
// Until its rate is known, the link behind is fed more than the full stream
// (kThinnedMeasureBoost), in large pictures that wait a while on any link.
// It is also released when, through the release window, it stood idle for
// kLinkDrainIdleShare of the time and passed on what waited at a pace that
// carries the full stream with kLinkHeadroom: a link that drains the larger
// stream that fast and then waits for more has come back. A link too slow for
// it stays full, and its rate is taken instead.
inline constexpr double kLinkDrainIdleShare = 0.5;
// A link's rate is taken over at least this long (seconds) while it stays
// busy: a receiver opens its window in lumps, so a shorter span reads it
// high or low by a lump.
inline constexpr double kLinkMeasureSeconds = 1.0;
// What a full link passed on stays known this long (seconds): the bit rate
// is not raised past it meanwhile, as the link would only show it can carry
// more by being overrun again. Longer than a cut of a phone's link commonly
// lasts; a link that came back waits it out once.
inline constexpr double kLinkMemorySeconds = 60.0;
// While the link is behind, once its rate is known, the stream (audio
// included) takes at most this share of it, so that what waits drains while
// the bit rate walks down and nothing queued ages into a dropped group.
inline constexpr double kThinnedLinkShare = 0.9;
// Until the rate of a link behind is known, the thinned stream's encoder
// runs at this many times the bit rate the link fell behind at: x264 spends
// only about three quarters of its rate on one picture in
// kThinnedSlotSpacing, and the link must stay busy to show what it carries.
inline constexpr double kThinnedMeasureBoost = 1.3;
// The camera also thins once the send queue holds more than this share of
// its limit, until it has emptied: the frame rate falls before a group of
// video must go.
inline constexpr double kQueueThinShare = 0.5;
// While the link is behind the camera keeps one picture in this many
// capture slots (3.75 a second at 30): the pictures left out are ones nothing
// depends on (never encoded), and it stays so until the bit rate steps down
// to one the link carries, so the frame rate that reaches the network stays
// low meanwhile. Under a fifth of the camera's rate, the share at which the
// quality rule lowers, whatever that rate is.
inline constexpr int kThinnedSlotSpacing = 8;
// Longest stream time between two key frames (seconds), whatever frames the
// camera skipped. A viewer starts at a key frame and a room rebuilds a
// player that shows nothing 3 s after the server started its stream; the
// margin covers delivering and decoding the key frame.
inline constexpr double kMaxKeyFrameSpacingSeconds = 2.8;

}  // namespace av
