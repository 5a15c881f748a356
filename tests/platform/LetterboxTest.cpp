// The window's letterbox: where the content sits at any window size, and copies of changed parts
// that come out exactly as a copy of the whole would.
#include <gtest/gtest.h>

#include "platform/sdl/Letterbox.hpp"
#include "support/Screen.hpp"

using namespace platform;

namespace {

// A picture whose every pixel differs from its neighbours, so that any shift or blur shows.
void noise(SDL_Surface* s, Uint32 seed) {
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
          0xff000000u | ((static_cast<Uint32>(x * 7 ^ y * 13) + seed) * 2654435761u >> 8);
}

}  // namespace

TEST(Letterbox, TheContentFitsWholeCentredWithBarsWhereTheShapesDiffer) {
  struct Case {
    int w, h;
    SDL_Rect view;
  } cases[] = {
      {640, 1136, {0, 0, 640, 1136}},     // its own size
      {1280, 1136, {320, 0, 640, 1136}},  // bars left and right
      {640, 1400, {0, 132, 640, 1136}},   // bars above and below
      {320, 1136, {0, 284, 320, 568}},    // half the size
      {551, 978, {0, 0, 551, 978}},       // a screen a little short for it
      {1280, 2272, {0, 0, 1280, 2272}},   // twice the size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Letterbox box(640, 1136, c.w, c.h);
    EXPECT_EQ(box.view.x, c.view.x);
    EXPECT_EQ(box.view.y, c.view.y);
    EXPECT_EQ(box.view.w, c.view.w);
    EXPECT_EQ(box.view.h, c.view.h);
    for (Point p : {Point{0, 0}, Point{640, 1136}, Point{123.5f, 777}}) {
      const Point back = box.toContent(box.toWindow(p));
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
    }
  }
}

// What the window does after a frame: copy only the parts that changed. At any scale, and into a
// window of another pixel layout, the result is what copying the whole new content gives.
TEST(Letterbox, CopyingTheChangedPartsGivesTheSameWindowAsCopyingAll) {
  SDL_Surface* content = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
  const Bounds changed[] = {{100, 100, 212, 214}, {0, 1000, 40, 1136}, {633, 0, 640, 9}, {301, 517, 302, 518}};
  for (const Uint32 layout : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888})
    for (const SDL_Point size : {SDL_Point{640, 1136}, SDL_Point{700, 950}, SDL_Point{900, 1557}}) {
      SCOPED_TRACE(std::string(SDL_GetPixelFormatName(layout)) + " " + std::to_string(size.x) + "x" +
                   std::to_string(size.y));
      const Letterbox box(640, 1136, size.x, size.y);
      SDL_Surface* parts = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, layout);
      SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, layout);
      noise(content, 1);
      box.copy(content, parts, box.view);
      for (const Bounds& area : changed) {
        const SDL_Rect r{static_cast<int>(area.xMin), static_cast<int>(area.yMin), static_cast<int>(area.width()),
                         static_cast<int>(area.height())};
        SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
        noise(fresh, 99);
        SDL_Rect to = r;
        SDL_BlitSurface(fresh, nullptr, content, &to);
        SDL_FreeSurface(fresh);
      }
      for (const Bounds& area : changed) box.copy(content, parts, box.windowArea(area));
      box.copy(content, whole, box.view);
      EXPECT_EQ(testing_support::pixelDifference(parts, whole), "");
      SDL_FreeSurface(parts);
      SDL_FreeSurface(whole);
    }
  SDL_FreeSurface(content);
}
