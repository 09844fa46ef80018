// resource_maker: makes the app's resource files from their text sources, as
// one build step.
//
//   resource_maker MANIFEST SOURCE_FOLDER OUT_FOLDER
//
// Each line of MANIFEST names one file to make (blank lines and lines
// starting with "#" are skipped):
//
//   png OUTPUT SOURCE.svg WIDTH HEIGHT [KEY=VALUE ...]
//   gif OUTPUT SOURCE.svg WIDTH HEIGHT FRAMES DELAY_CS [KEY=VALUE ...]
//   wav OUTPUT HZ:SECONDS[,HZ:SECONDS ...]
//
// An SVG source may hold "{{KEY}}" places that the line's values fill, so
// one drawing serves several pictures (the hearts in their colours). In a
// gif line a value "A:B" runs from A on the first frame to B on the last,
// and "A,B,C" takes its pieces in turn frame by frame. Pictures are drawn
// with librsvg over the whole WIDTH x HEIGHT pixels; gif frames share one
// palette (giflib's quantiser) with index 255 kept for transparent pixels.
// A wav is a chime of the given notes, each a soft bell tone fading out.
//
// Any error (unreadable source, a place left unfilled, bad numbers) names
// the line and ends the program with status 1, so the build stops.
#include <cairo.h>
#include <gif_lib.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMaxSide = 4096;
constexpr int kMaxFrames = 120;
constexpr int kPaletteSize = 256;
constexpr int kTransparentIndex = kPaletteSize - 1;
// Pixels at least this opaque keep their colour in a gif; the rest vanish.
constexpr int kOpaqueAlpha = 128;
constexpr int kSampleRate = 22050;
constexpr double kChimeVolume = 0.45;
// How fast a bell tone fades, per second, and how strong its octave is.
constexpr double kBellDecayPerSecond = 7.0;
constexpr double kOvertoneShare = 0.3;
// The first milliseconds of a tone rise from silence, avoiding a click.
constexpr double kAttackSeconds = 0.004;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int number(const std::string& text, int low, int high, const char* what) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < low || value > high) throw Failure(std::string("bad ") + what + " " + text);
  return value;
}

double decimal(const std::string& text) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !std::isfinite(value)) throw Failure("bad number " + text);
  return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

std::string formatted(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The value of KEY=VALUE on frame `frame` of `frames`.
std::string valueOnFrame(const std::string& value, int frame, int frames) {
  if (value.find(',') != std::string::npos) {
    const auto pieces = split(value, ',');
    return pieces[static_cast<std::size_t>(frame) % pieces.size()];
  }
  const auto ends = split(value, ':');
  if (ends.size() != 2) return value;
  const double share = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0;
  const double from = decimal(ends[0]);
  return formatted(from + (decimal(ends[1]) - from) * share);
}

std::string filled(std::string svg, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    const std::string place = "{{" + key + "}}";
    for (std::size_t at = svg.find(place); at != std::string::npos; at = svg.find(place, at + value.size())) {
      svg.replace(at, place.size(), value);
    }
  }
  const std::size_t left = svg.find("{{");
  if (left != std::string::npos) throw Failure("no value for " + svg.substr(left, svg.find("}}", left) - left + 2));
  return svg;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Draws the filled SVG text of the source file `path`; references to other
// drawings of its folder ("glyph.svg#camera") resolve next to it.
Surface drawn(const std::string& svg, const std::string& path, int width, int height) {
  GError* error = nullptr;
  GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
  GFile* base = g_file_new_for_path(path.c_str());
  RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(base);
  g_object_unref(stream);
  if (!handle) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw Failure("bad SVG: " + message);
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!ok) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw Failure("cannot draw SVG: " + message);
  }
  cairo_surface_flush(surface.get());
  return surface;
}

// Straight (not premultiplied) RGBA of one pixel of an ARGB32 surface.
struct Pixel {
  uint8_t r, g, b, a;
};

Pixel pixelAt(cairo_surface_t* surface, int x, int y) {
  const uint8_t* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  uint32_t argb = 0;
  std::memcpy(&argb, row + x * 4, sizeof argb);
  Pixel p{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
          static_cast<uint8_t>(argb >> 24)};
  if (p.a > 0 && p.a < 255) {
    p.r = static_cast<uint8_t>(std::min(255, p.r * 255 / p.a));
    p.g = static_cast<uint8_t>(std::min(255, p.g * 255 / p.a));
    p.b = static_cast<uint8_t>(std::min(255, p.b * 255 / p.a));
  }
  return p;
}

void makePng(const std::string& out, const std::string& svg, const std::string& path, int width, int height) {
  const Surface surface = drawn(svg, path, width, height);
  if (cairo_surface_write_to_png(surface.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
    throw Failure("cannot write " + out);
  }
}

void makeGif(const std::string& out, const std::string& svg, const std::string& path,
             const std::map<std::string, std::string>& values, int width, int height, int frames,
             int delayCentiseconds) {
  const std::size_t framePixels = static_cast<std::size_t>(width) * height;
  const std::size_t total = framePixels * frames;
  std::vector<GifByteType> red(total), green(total), blue(total);
  std::vector<bool> clear(total);
  for (int frame = 0; frame < frames; ++frame) {
    std::map<std::string, std::string> frameValues;
    for (const auto& [key, value] : values) frameValues[key] = valueOnFrame(value, frame, frames);
    const Surface surface = drawn(filled(svg, frameValues), path, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t i = framePixels * frame + static_cast<std::size_t>(y) * width + x;
        const Pixel p = pixelAt(surface.get(), x, y);
        red[i] = p.r;
        green[i] = p.g;
        blue[i] = p.b;
        clear[i] = p.a < kOpaqueAlpha;
      }
    }
  }
  // One palette for every frame; the last entry stays free for transparency.
  int colours = kPaletteSize - 1;
  std::vector<GifColorType> palette(kPaletteSize);
  std::vector<GifByteType> indices(total);
  if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height * frames), &colours, red.data(),
                        green.data(), blue.data(), indices.data(), palette.data()) != GIF_OK) {
    throw Failure("cannot choose the palette of " + out);
  }
  for (std::size_t i = 0; i < total; ++i) {
    if (clear[i]) indices[i] = kTransparentIndex;
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(out.c_str(), false, &error);
  if (!gif) throw Failure("cannot write " + out);
  bool ok = true;
  ColorMapObject* map = GifMakeMapObject(kPaletteSize, palette.data());
  EGifSetGifVersion(gif, true);
  ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  // Play for ever (the application extension every viewer reads).
  static const unsigned char kLoopApp[] = "NETSCAPE2.0";
  static const unsigned char kLoopForever[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, kLoopApp) == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoopForever) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (int frame = 0; ok && frame < frames; ++frame) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = kTransparentIndex;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y) {
      ok = EGifPutLine(gif, &indices[framePixels * frame + static_cast<std::size_t>(y) * width], width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) throw Failure("cannot write " + out);
}

void putLittleEndian(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void makeWav(const std::string& out, const std::string& notes) {
  std::vector<int16_t> samples;
  for (const std::string& note : split(notes, ',')) {
    const auto parts = split(note, ':');
    if (parts.size() != 2) throw Failure("bad note " + note);
    const double hz = decimal(parts[0]);
    const double seconds = decimal(parts[1]);
    if (hz <= 0 || hz >= kSampleRate / 2 || seconds <= 0 || seconds > 5) throw Failure("bad note " + note);
    const int count = static_cast<int>(seconds * kSampleRate);
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      const double envelope = std::min(1.0, t / kAttackSeconds) * std::exp(-kBellDecayPerSecond * t);
      const double tone = std::sin(2 * M_PI * hz * t) + kOvertoneShare * std::sin(4 * M_PI * hz * t);
      samples.push_back(static_cast<int16_t>(32767 * kChimeVolume * envelope * tone / (1 + kOvertoneShare)));
    }
  }
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  std::string bytes = "RIFF";
  putLittleEndian(bytes, 36 + dataBytes, 4);
  bytes += "WAVEfmt ";
  putLittleEndian(bytes, 16, 4);
  putLittleEndian(bytes, 1, 2);  // PCM
  putLittleEndian(bytes, 1, 2);  // mono
  putLittleEndian(bytes, kSampleRate, 4);
  putLittleEndian(bytes, kSampleRate * 2, 4);
  putLittleEndian(bytes, 2, 2);
  putLittleEndian(bytes, 16, 2);
  bytes += "data";
  putLittleEndian(bytes, dataBytes, 4);
  for (int16_t sample : samples) putLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
  std::ofstream file(out, std::ios::binary);
  if (!(file << bytes)) throw Failure("cannot write " + out);
}

void makeLine(const std::vector<std::string>& words, const std::string& sources, const std::string& outFolder) {
  const std::string& kind = words[0];
  if (words.size() < 3 || words[1].find('/') != std::string::npos) throw Failure("bad line");
  const std::string out = outFolder + "/" + words[1];
  if (kind == "wav") {
    if (words.size() != 3) throw Failure("bad line");
    makeWav(out, words[2]);
    return;
  }
  const std::size_t fixedWords = kind == "gif" ? 7 : 5;
  if ((kind != "png" && kind != "gif") || words.size() < fixedWords) throw Failure("bad line");
  const std::string path = sources + "/" + words[2];
  const std::string svg = readFile(path);
  const int width = number(words[3], 1, kMaxSide, "width");
  const int height = number(words[4], 1, kMaxSide, "height");
  std::map<std::string, std::string> values;
  for (std::size_t i = fixedWords; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    if (equals == std::string::npos || equals == 0) throw Failure("bad value " + words[i]);
    values[words[i].substr(0, equals)] = words[i].substr(equals + 1);
  }
  if (kind == "png") {
    makePng(out, filled(svg, values), path, width, height);
  } else {
    makeGif(out, svg, path, values, width, height, number(words[5], 1, kMaxFrames, "frame count"),
            number(words[6], 1, 1000, "delay"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MANIFEST SOURCE_FOLDER OUT_FOLDER\n", argv[0]);
    return 2;
  }
  std::ifstream manifest(argv[1]);
  if (!manifest) {
    std::fprintf(stderr, "resource_maker: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(manifest, line); ++number) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty() || words[0][0] == '#') continue;
    try {
      makeLine(words, argv[2], argv[3]);
    } catch (const Failure& failure) {
      std::fprintf(stderr, "%s:%d: %s\n", argv[1], number, failure.what());
      return 1;
    }
  }
  return 0;
}
