/*
 * Pairs each scene name with a function that constructs its class, then builds the map that owns
 * the resulting objects. Instantiating `make` per class gives these functions one signature, so a
 * constexpr array can hold them. `build` walks that array in order and passes the same App to
 * every constructor.
 */
#include "Controller/scenes.hpp"

#include "Controller/album.hpp"
#include "Controller/album_list.hpp"
#include "Controller/bonus.hpp"
#include "Controller/charge.hpp"
#include "Controller/play.hpp"
#include "Controller/profile.hpp"
#include "Controller/screen.hpp"
#include "Controller/shop.hpp"
#include "Controller/start.hpp"
#include "Controller/still.hpp"

namespace game::scenes {

namespace {
template <class T>
std::unique_ptr<Scene> make(App& app) {
  return std::make_unique<T>(app);
}

struct Row {
  const char* name;
  std::unique_ptr<Scene> (*factory)(App&);
};

constexpr Row kTable[] = {
    {start, make<game::start>},   {screen, make<game::screen>},         {play, make<game::play>},
    {charge, make<game::charge>}, {bonus, make<game::bonus>},           {album, make<game::album>},
    {album_list, make<game::album_list>}, {still, make<game::still>},   {profile, make<game::profile>},
    {shop, make<game::shop>},
};
}  // namespace

std::map<std::string, std::unique_ptr<Scene>> build(App& app) {
  std::map<std::string, std::unique_ptr<Scene>> built;
  // `emplace` keeps the first entry, so a repeated name would construct a second scene and drop
  // it.
  for (const Row& row : kTable) built.emplace(row.name, row.factory(app));
  return built;
}

}  // namespace game::scenes
