// Feeds arbitrary text to the engine's JSON readers of outside input: the
// reader itself, a REST reply's refusal text, the server-list document and
// the configuration file (read at start and written back). Nothing may
// crash, and whatever the engine writes back must read again: no value it
// took in may be one a JSON writer cannot write.

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQRestReply.h"

namespace {

using namespace velquo;

// A work folder for the configuration file, made once per fuzzing process.
const std::string& workFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz-engine-json-XXXXXX";
    return std::string(::mkdtemp(pattern));
  }();
  return folder;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parsed standard JSON always writes back (RapidJSON's writer refuses NaN
// and infinities, and a refusal here is the fault under test).
void readerWritesBack(const std::string& text) {
  for (const auto literals : {VQJsonLiterals::kStandard, VQJsonLiterals::kNanAndInf}) {
    rapidjson::Document doc;
    if (!parseJson(doc, text, literals) || literals != VQJsonLiterals::kStandard) continue;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!doc.Accept(writer)) std::abort();
  }
}

// The file as the engine found it, then as it wrote it back: that must be
// an object again. Text that is no JSON object is skipped (the engine takes
// the file as missing), which keeps the slow start-up for inputs that reach
// the writer.
void configFileRoundTrip(const std::string& text) {
  rapidjson::Document found;
  if (!parseJson(found, text) || !found.IsObject()) return;
  const std::string path = workFolder() + "/" + kConfigFileName;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  auto options = std::make_shared<VQChatConfigs>("", workFolder(), "org#app", 0);
  auto manager = std::make_shared<VQConfigManager>(nullptr, options);
  manager->init(options);
  manager->dnsManager()->parseDnsServer(text, false);
  manager->saveConfigs();
  rapidjson::Document written;
  if (!parseJson(written, readFile(path)) || !written.IsObject()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Lines go to a file (which rotates) rather than piling up in memory.
  VQLog::getInstance().setLogLevel(1);
  VQLog::getInstance().setLogPath(workFolder() + "/log");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  readerWritesBack(text);
  VQRestReply::errorOf(text);
  configFileRoundTrip(text);
  return 0;
}
