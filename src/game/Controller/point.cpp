#include "Controller/point.hpp"

#include "Controller/playerInfo.hpp"

namespace game {

void point::init() {
  const json& data = record_.playerInfoData;
  if (data.is_object() && data.contains(key_) && toNumber(data[key_])) {
    point_ = toNumber(data[key_])->get<double>();
    return;
  }
  point_ = limit;
  record_.set(key_, limit);
}

}  // namespace game
