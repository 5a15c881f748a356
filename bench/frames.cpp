// Frame costs of the busiest scene, the tap game: twenty icons drifting under the physics, with
// and without drawing the screen in software (what the window does without a GPU).
#include <benchmark/benchmark.h>

#include "game/App.hpp"
#include "platform/headless/Headless.hpp"
#include "support/Dirs.hpp"

namespace {

struct TapGame {
  testing_support::TempDir dir;
  platform::Settings settings = testing_support::testSettings(dir.path());
  platform::Runtime rt{settings};
  platform::Headless clock{rt};
  game::App app{rt, ""};

  TapGame() {
    app.playerInfo.init();
    app.doll_model.init();
    app.sceneFlow.changeScene("Controller.charge");
    clock.advance(1000);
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
