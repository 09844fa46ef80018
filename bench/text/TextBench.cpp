// The toolkit's text: measuring and drawing labels as screens do.
//   BM_MeasureLabel / BM_DrawLabel: a one-line label's size and a drawing of
//   it at twice the points (into one context, so the figure is the text's),
//   for a Latin and CJK title, a chat line with emoji sequences, and an
//   Arabic name.
//   BM_HugeText: measuring and drawing a label holding a hostile text (a word
//   of a million letters, ten thousand emoji), which must stay bounded.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/ViewRenderer.h"

namespace uikit {
namespace {

constexpr double kScale = 2;
const CGRect kFrame = CGRectMake(0, 0, 300, 40);
constexpr int kHugeEmoji = 10000;

const std::string& sample(int which) {
  static const std::string samples[] = {
      "成都 Chengdu 直播 live tonight at the lake",
      "Wei 🇫🇷 👨\u200D👩\u200D👧 👍🏽 sent you a heart ❤️",
      "محمد علي · Muhammad Ali",
  };
  return samples[which];
}

std::string hugeText(int which) {
  if (which == 0) return std::string(1 << 20, 'w');
  std::string emoji;
  for (int i = 0; i < kHugeEmoji; ++i) emoji += "😀";
  return emoji;
}

std::shared_ptr<UILabel> labelWith(const std::string& text, long lines) {
  auto label = std::make_shared<UILabel>(kFrame);
  label->setNumberOfLines(lines);
  label->setText(text);
  return label;
}

void BM_MeasureLabel(benchmark::State& state) {
  auto label = labelWith(sample(static_cast<int>(state.range(0))), 1);
  for (auto _ : state) benchmark::DoNotOptimize(label->sizeThatFits({kFrame.size.width, 0}));
}
BENCHMARK(BM_MeasureLabel)->DenseRange(0, 2);

void BM_DrawLabel(benchmark::State& state) {
  auto label = labelWith(sample(static_cast<int>(state.range(0))), 1);
  CGContext context(kFrame.size, kScale);
  for (auto _ : state) renderView(*label, context);
}
BENCHMARK(BM_DrawLabel)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Arguments: the text (0: a million-letter word, 1: ten thousand emoji) and
// the label's line count (1, or 0 for any number).
void BM_HugeText(benchmark::State& state) {
  auto label = labelWith(hugeText(static_cast<int>(state.range(0))), static_cast<long>(state.range(1)));
  CGContext context(kFrame.size, kScale);
  for (auto _ : state) {
    benchmark::DoNotOptimize(label->sizeThatFits({kFrame.size.width, 0}));
    renderView(*label, context);
  }
}
BENCHMARK(BM_HugeText)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace uikit
