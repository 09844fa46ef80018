#pragma once
// The explicit direction controls (embeddings, overrides, isolates, their
// closers and the marks) and runs of them, as the text tests feed them to
// labels and pages: the 375 in a row that broke the bidirectional library,
// and random runs.
//
// Thread safety: plain functions of their arguments.

#include <cstddef>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/Unicode.h"

namespace uikittest {

inline constexpr char32_t kLRE = U'\u202A', kRLE = U'\u202B', kPDF = U'\u202C', kLRO = U'\u202D', kRLO = U'\u202E';
inline constexpr char32_t kLRI = U'\u2066', kRLI = U'\u2067', kFSI = U'\u2068', kPDI = U'\u2069';
inline constexpr char32_t kLRM = U'\u200E', kRLM = U'\u200F', kALM = U'\u061C';
inline constexpr char32_t kControls[] = {kLRE, kRLE, kPDF, kLRO, kRLO, kLRI, kRLI, kFSI, kPDI, kLRM, kRLM, kALM};

// `length` controls drawn by `random`.
inline std::vector<char32_t> randomControls(std::mt19937& random, std::size_t length) {
  std::vector<char32_t> text(length);
  for (char32_t& c : text) c = kControls[random() % std::size(kControls)];
  return text;
}

// The 375 controls that broke the library (it fails on them from some 300 on).
inline std::vector<char32_t> crashSequence() {
  std::mt19937 random(1);
  return randomControls(random, 375);
}

inline std::string utf8(const std::vector<char32_t>& text) {
  std::string out;
  for (const char32_t c : text) foundation::UTF8::append(out, c);
  return out;
}

// A field in an isolate of its own, as a person means it.
inline std::string isolatedByHand(const std::string& field) { return utf8({kFSI}) + field + utf8({kPDI}); }

}  // namespace uikittest
