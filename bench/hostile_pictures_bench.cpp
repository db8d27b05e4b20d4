// What hostile catalogue pictures cost: the decoder on each of them (and on the dearest pictures
// its work limits let through), and a headless run of the game whose demo catalogue lists them
// beside its own games, against the same run without them.
//
// The catalogue with the hostile pictures is a copy of the content folder made for the run (the
// game's own content never holds them): a PNG that declares 1x1 pixels and carries a mebibyte of
// image data inflating to a gibibyte, and a 1024x1024 SVG of one path of 150,000 segments.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/images/picture_checks.hpp"
#include "backend/images/sdl_picture_decoder.hpp"
#include "support/hostile_pictures.hpp"

namespace {

namespace fs = std::filesystem;
using heelwell::engine::Str;

constexpr int kRunFrames = 6000;

const std::string& HostilePng() {
  static const std::string bytes = heelwell::testing::InflatingPngBytes(1, 1000);
  return bytes;
}
const std::string& HostileSvg() {
  static const std::string bytes = heelwell::testing::ManySegmentSvgBytes(1024, 150000);
  return bytes;
}
std::string DemoPicture() {
  std::ifstream in(
      fs::path(HEELWELL_TEST_CONTENT_DIR) / "crosspromo" / "games" / "com.heelwell.toothclinic_5",
      std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Decode(benchmark::State& state, const std::string& bytes) {
  heelwell::backend::SdlPictureDecoder decoder;
  bool shown = false;
  for (auto _ : state) {
    std::string error;
    shown = decoder.Decode(bytes, &error).has_value();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["shown"] = shown ? 1 : 0;
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_DecodeDemoPicture(benchmark::State& state) {
  Decode(state, DemoPicture());
}
void BM_DecodeInflatingPng(benchmark::State& state) {
  Decode(state, HostilePng());
}
void BM_DecodeManySegmentSvg(benchmark::State& state) {
  Decode(state, HostileSvg());
}
// The dearest SVGs the budget lets through at the largest size: as many elements as it allows,
// each filling the whole picture (0), or as many path segments, each crossing every row (1).
std::string SvgAtItsBudget(bool segments) {
  std::string body;
  if (!segments) {
    for (size_t n = 1; n < heelwell::backend::kSvgMaxElements *
                               heelwell::backend::kSvgFullElementsPixels / (1024 * 1024);
         ++n)
      body += "<rect width=\"1024\" height=\"1024\" fill=\"#336699\" fill-opacity=\"0.5\"/>";
  } else {
    body = "<path fill=\"#336699\" d=\"M0 0";
    for (size_t n = 2; n < heelwell::backend::kSvgMaxPathSegments; n += 2)
      body += Str(" L", n * 7919 % 1024, " ", n % 4 == 0 ? 1023 : 1);
    body += "\"/>";
  }
  return Str("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">", body,
             "</svg>");
}
void BM_DecodeSvgAtItsBudget(benchmark::State& state) {
  Decode(state, SvgAtItsBudget(state.range(0) != 0));
}

BENCHMARK(BM_DecodeDemoPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeInflatingPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeManySegmentSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSvgAtItsBudget)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("segments")
    ->Unit(benchmark::kMillisecond);

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of the content folder whose demo catalogue also lists the two hostile pictures, in this
// game's category so that the game requests them.
fs::path HostileContent(const fs::path& scratch) {
  fs::path content = scratch / "content";
  fs::copy(HEELWELL_TEST_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path folder = content / "crosspromo";
  const char* lines[] = {"com.example.inflating_5", "com.example.manysegments_5"};
  std::ofstream(folder / "catalogue.txt", std::ios::app) << "\n" << lines[0] << "\n" << lines[1];
  WriteFile(folder / "games" / lines[0], HostilePng());
  WriteFile(folder / "games" / lines[1], HostileSvg());
  return content;
}

// Wall time of `heelwell --headless --frames 6000` in a fresh data folder, in seconds.
double HeadlessRun(const fs::path& content, const fs::path& dataDir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const std::string frames = std::to_string(kRunFrames);
    execl(HEELWELL_BINARY, HEELWELL_BINARY, "--headless", "--frames", frames.c_str(),
          "--content-dir", content.c_str(), "--data-dir", dataDir.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arg 0: the game's own content; arg 1: the catalogue with the hostile pictures.
void BM_HeadlessRun(benchmark::State& state) {
  const fs::path scratch = fs::temp_directory_path() / Str("heelwell-hostile-", getpid());
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path content =
      state.range(0) ? HostileContent(scratch) : fs::path(HEELWELL_TEST_CONTENT_DIR);
  int run = 0;
  for (auto _ : state) {
    const double seconds = HeadlessRun(content, scratch / Str("data-", run++));
    if (seconds < 0) {
      state.SkipWithError("the game did not exit with 0");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["frames"] = kRunFrames;
  fs::remove_all(scratch);
}
BENCHMARK(BM_HeadlessRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("hostile")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
