// Frame costs of the busiest scenes, with and without drawing the screen in software (what the
// window does without a GPU): the tap game, twenty icons drifting under the physics, and the
// roulette, its 500-unit wheel turning.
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

// The roulette opened over the tap game and turning (developed mode: the spin needs no video).
struct Roulette : TapGame {
  Roulette() {
    app.flags.isDeveloped = true;
    app.sceneFlow.changeScene("Controller.bonus");
    clock.advance(600);
    rt.pointerDown(app.config.W / 2, app.config.H - 200);
    rt.pointerUp(app.config.W / 2, app.config.H - 200);
    rt.native.answerAlert(1);
    clock.advance(500);
  }
};

void RouletteTurningDrawn(benchmark::State& state) {
  Roulette game;
  for (auto _ : state) {
    game.clock.frame();
    game.clock.draw();
  }
}

}  // namespace

BENCHMARK(TapGameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(TapGameFrameDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(RouletteTurningDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
