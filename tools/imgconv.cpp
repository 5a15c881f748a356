// Converts a picture to JPG or PNG (by the output's name) for the asset build.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: imgconv IN OUT.jpg|OUT.png\n");
    return 2;
  }
  SDL_Surface* s = IMG_Load(argv[1]);
  if (!s) {
    std::fprintf(stderr, "imgconv: %s: %s\n", argv[1], IMG_GetError());
    return 1;
  }
  const std::string out = argv[2];
  const bool jpg = out.size() > 4 && out.substr(out.size() - 4) == ".jpg";
  int rc = 0;
  if (jpg) {
    // JPG has no alpha: flatten onto black like the screen does.
    SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 0, 0, 0));
    SDL_BlitSurface(s, nullptr, flat, nullptr);
    rc = IMG_SaveJPG(flat, out.c_str(), 90);
    SDL_FreeSurface(flat);
  } else {
    rc = IMG_SavePNG(s, out.c_str());
  }
  SDL_FreeSurface(s);
  if (rc != 0) {
    std::fprintf(stderr, "imgconv: %s: %s\n", out.c_str(), IMG_GetError());
    return 1;
  }
  return 0;
}
