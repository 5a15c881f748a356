/*
 * Runs the shop overlay from opening to closing, with a modal up while its list is fetched.
 * `enter` listens before it creates the view, because the view's create-finish event is what
 * starts the request. Either outcome takes the modal down before the view changes.
 */
#include "Controller/shop.hpp"

#include <utility>

#include "App.hpp"
#include "Module/utils.hpp"

namespace game {

void openShop(App& app) {
  app.ads.hide();
  app.sceneFlow.openOverlay(scenes::shop);
}

shop::shop(App& app) : Scene(app, scenes::shop), view_(app) {}

void shop::enter(Visit& v, const json&) {
  app_.avatar.stopComment();
  v.listen(view_, [this](const Event& e) {
    if (e.name == shop_view::kCreateFinishEvent) fetchContents();
    else if (e.name == shop_view::kTapEvent && e.text("value") == "back") back();
  });
  view_.create(v.view);
  app_.lib.showModal();
  loading_ = true;
}

void shop::fetchContents() {
  app_.fnetwork.get(
      app_.config.urlBase + "resource/reward.php", visit()->guard([this](const Event& e) {
        loaded();
        view_.createContents(decodeOutside(e.text("response")));
      }),
      visit()->guard([this] {
        loaded();
        view_.showFailure(kUnreachable);
      }));
}

// Clears the flag as it reads it, so a reply followed by `leave` hides the modal once, and leaving
// before the reply still hides it.
void shop::loaded() {
  if (std::exchange(loading_, false)) app_.lib.hideModal();
}

void shop::back() {
  app_.ads.display();
  app_.sceneFlow.closeOverlay();
}

void shop::leave() {
  loaded();
  app_.avatar.resumeComment();
  view_.destroy();
}

}  // namespace game
