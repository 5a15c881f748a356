// Frame costs of the busiest scene, the tap game: twenty icons drifting under the physics, with
// and without drawing the screen in software (what the window does without a GPU).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "game/App.hpp"
#include "platform/headless/Headless.hpp"

namespace {

namespace fs = std::filesystem;

struct TapGame {
  fs::path root = fs::temp_directory_path() / ("solvane-bench-" + std::to_string(std::random_device{}()));
  platform::Settings settings = make(root);
  platform::Runtime rt{settings};
  platform::Headless clock{rt};
  game::App app{rt, ""};

  TapGame() {
    app.playerInfo.init();
    app.doll_model.init();
    app.sceneFlow.changeScene("Controller.charge");
    clock.advance(1000);
  }
  ~TapGame() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static platform::Settings make(const fs::path& root) {
    platform::Settings s;
    s.documents = root / "documents";
    s.temporary = root / "temporary";
    s.resources = SOLVANE_RESOURCE_DIR;
    s.fontRegular = fs::path(SOLVANE_FONT_DIR) / "NotoSansCJK-Regular.ttc";
    s.fontBold = fs::path(SOLVANE_FONT_DIR) / "NotoSansCJK-Bold.ttc";
    s.headless = true;
    fs::create_directories(s.documents);
    fs::create_directories(s.temporary);
    return s;
  }
};

void TapGameFrame(benchmark::State& state) {
  TapGame game;
  for (auto _ : state) game.clock.frame();
}

void TapGameFrameDrawn(benchmark::State& state) {
  TapGame game;
  for (auto _ : state) {
    game.clock.frame();
    game.clock.draw();
  }
}

}  // namespace

BENCHMARK(TapGameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(TapGameFrameDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
