/*
 * Fetches the story table and turns it into the lines of one reading. Both ways of fetching pass
 * their body to `adopt`, which replaces the rows only when it decodes to a list. `set` then walks
 * the whole table, fills the three lists in step and sends the finish event. Rows should have
 * arrived before that: without them `set` leaves the lists empty and still sends the event.
 */
#include "Model/screen_model.hpp"

#include "App.hpp"
#include "Module/fatal.hpp"

namespace game {

namespace {
const char* const kStagingKeys[] = {"bg", "person1", "person2", "popup", "effect", "sound", "bgm"};
constexpr const char* kChoiceOrder = "choice_order";
constexpr const char* kRowId = "row_id";

std::optional<double> numberAt(const json& row, std::size_t i) {
  if (!row.is_array() || i >= row.size()) return std::nullopt;
  auto n = toNumber(row[i]);
  return n ? std::optional<double>(n->get<double>()) : std::nullopt;
}
}  // namespace

void screen_model::initialize() {
  app_.lib.showModal();
  platform::HttpRequest req;
  req.url = app_.config.urlBase + "/resource/story.php";
  app_.rt.http().send(std::move(req), [this](const platform::HttpResponse& r) {
    if (r.isError) return;
    adopt(r.body);
  });
}

void screen_model::adopt(const std::string& body) {
  json rows = decodeOutside(body);
  if (!rows.is_array()) {
    dprint(app_.print, "screen_model: story rows are not a list");
    return;
  }
  rows_ = std::move(rows);
  app_.lib.writeText("short_story_data.json", body, platform::Base::Temporary);
}

void screen_model::ensureRows(std::function<void()> ready, std::function<void()> gaveUp) {
  if (hasRows()) return ready();
  waiting_.emplace_back(std::move(ready), std::move(gaveUp));
  // Callers that come while a fetch is under way only join the queue, so one answer settles them
  // all.
  if (fetching_) return;
  fetching_ = true;
  auto settle = [this](bool arrived) {
    fetching_ = false;
    // The queue is moved out and the fetching flag cleared before any callback runs, so a callback
    // may call `ensureRows` again without disturbing this loop. An answer that `adopt` refused,
    // with no rows from elsewhere, counts as given up.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& [ok, fail] : waiting) {
      if (arrived && hasRows()) ok();
      else if (fail) fail();
    }
  };
  app_.fnetwork.get(
      app_.config.urlBase + "/resource/story.php",
      [this, settle](const Event& e) {
        adopt(e.text("response"));
        settle(true);
      },
      [settle] { settle(false); });
}

void screen_model::init() {
  name = json::array();
  story = json::array();
  image = json::array();
}

int screen_model::choiceOrder(const json& record) {
  if (!record.is_object() || !record.contains(kChoiceOrder) || !record[kChoiceOrder].is_number_integer()) return 0;
  return record[kChoiceOrder].get<int>();
}

std::optional<long long> screen_model::rowId(const json& record) {
  if (!record.is_object() || !record.contains(kRowId) || !record[kRowId].is_number_integer()) return std::nullopt;
  return record[kRowId].get<long long>();
}

void screen_model::set(const json& stageId, const json& shortStoryId) {
  auto stage = toNumber(stageId);
  if (!stage) fatal("Fatal error : not found id");
  id = stage->get<double>();
  const auto shortStory = toNumber(shortStoryId);
  init();
  int choices = 0;
  for (const json& row : hasRows() ? rows_ : json::array()) {
    const auto rowStage = numberAt(row, 1);
    const auto effect = row.is_array() && row.size() > 9 ? toNumber(row[9]) : std::nullopt;
    const bool isChoice = effect && effect->get<double>() == -1;
    // Counted before the stage filter, so the number is the place in the whole table: with two
    // choice rows in earlier stages, the first one of this stage gets 3.
    if (isChoice) ++choices;
    if (!rowStage || *rowStage != id) continue;
    // Without a numeric short story id the whole stage is taken. With one, a row that has no
    // number in column 2 is dropped, since an empty optional never equals a filled one.
    if (shortStory && numberAt(row, 2) != std::optional<double>(shortStory->get<double>())) continue;
    name.push_back(row.size() > 3 ? row[3] : json());
    story.push_back(row.size() > 4 ? row[4] : json());
    json record = json::object();
    // Columns 5 to 11 go to the keys in order, which makes column 9 the `effect` tested for -1
    // above. A null column leaves its key out.
    for (std::size_t k = 0; k < std::size(kStagingKeys); ++k)
      if (row.size() > 5 + k && !row[5 + k].is_null()) record[kStagingKeys[k]] = row[5 + k];
    if (isChoice) record[kChoiceOrder] = choices;
    if (row.is_array() && !row.empty() && row[0].is_number_integer()) record[kRowId] = row[0];
    image.push_back(std::move(record));
  }
  dispatchEvent({kSetFinishEvent, {{"id", id}}});
}

}  // namespace game
