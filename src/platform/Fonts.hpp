#pragma once
// The Japanese system font at any pixel size, shared by rendering and text layout.
#include <filesystem>
#include <map>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace platform {

class Fonts {
 public:
  Fonts(std::filesystem::path regular, std::filesystem::path bold);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Null when the font file cannot be opened (text then measures and draws as nothing).
  TTF_Font* font(int px, bool bold);
  float measure(std::string_view utf8, int px, bool bold);
  float lineHeight(int px, bool bold);

 private:
  std::filesystem::path regular_, bold_;
  std::map<std::pair<int, bool>, TTF_Font*> open_;
};

}  // namespace platform
