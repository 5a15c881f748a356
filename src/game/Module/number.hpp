#pragma once
// Rows of pictures centred on their group's origin: digit images (one picture per character
// of a value, from a folder such as "number" or "badge") and icon rows (one picture, repeated).
#include <memory>
#include <string>

#include "platform/Display.hpp"

namespace game {

struct App;

class PictureRow {
 public:
  // `spacing` is the gap after each picture beyond the base gap.
  PictureRow(App& app, platform::Group* parent, float x, float y, float baseGap, float spacing);
  const std::shared_ptr<platform::Group>& group() const { return group_; }

 protected:
  void draw(const std::vector<std::string>& pictures);

 private:
  App& app_;
  std::shared_ptr<platform::Group> group_;
  std::shared_ptr<platform::Group> row_;
  float gap_;
};

// A value drawn with the pictures folder + "/" + character + ".png".
class Digits : public PictureRow {
 public:
  Digits(App& app, platform::Group* parent, const std::string& value, std::string folder, float x = 0, float y = 0,
         float spacing = 0);
  void text(const std::string& value);

 private:
  std::string folder_;
};

// `num` copies of one picture, `width` apart.
class IconRow : public PictureRow {
 public:
  IconRow(App& app, platform::Group* parent, std::string image, int num = 0, float width = 3);
  void text(int num);

 private:
  std::string image_;
};

}  // namespace game
