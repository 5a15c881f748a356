// Checks the shipped content as the game will read it: every picture and sound the code and the
// story name exists, and no record is one the game would misread.
// Usage: content_check RESOURCE_DIR SERVER_CONTENT_DIR
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Findings gather here instead of stopping the run, so one pass shows as many as possible. Any
// entry turns the exit code from 0 to 1, whatever its kind; there are no mere warnings.
std::vector<std::string> problems;

void problem(const std::string& what) { problems.push_back(what); }

// Gives back null for a file that cannot be opened or parsed, after noting the reason. The section
// check that receives the null then reports a wrong type too, so one missing file shows up as two
// problems.
json load(const fs::path& file) {
  std::ifstream in(file);
  if (!in) {
    problem(file.string() + ": missing");
    return nullptr;
  }
  // The false argument turns exceptions off: broken JSON comes back as a discarded value, which
  // the next lines report and swap for a plain null, and the other files still get their turn.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) problem(file.string() + ": not JSON");
  return j.is_discarded() ? json() : j;
}

// The pictures and sounds the game's code names itself (and its scenes to come).
const char* const kFixedFiles[] = {
    "Images/bg/1.jpg",
    "Images/bg/21.jpg",
    "Images/story/name.png",
    "Images/story/popup.png",
    "Images/story/next.png",
    "Images/story/select/select1.png",
    "Images/story/select/select2.png",
    "Images/story/select/select3.png",
    "Images/story/select/confirm.png",
    "Images/story/response/1.png",
    "Images/story/response/2.png",
    "Images/story/response/3.png",
    "Images/story/end/1.jpg",
    "Images/profile/profile.png",
    "Images/profile/save.png",
    "Images/play/cover.png",
    "Images/play/recover.png",
    "Images/play/item.png",
    "Images/play/story.png",
    "Images/play/mission.png",
    "Images/play/effect.png",
    "Images/play/footer.png",
    "Images/play/pushed/home.png",
    "Images/play/pushed/charge.png",
    "Images/play/pushed/album.png",
    "Images/play/pushed/shop.png",
    "Images/play/pushed/play.png",
    "Images/play/recover/bg.png",
    "Images/play/recover/1.png",
    "Images/play/recover/2.png",
    "Images/play/recover/3.png",
    "Images/play/recover/4.png",
    "Images/play/recover/5.png",
    "Images/avatar/1-1.png",
    "Images/avatar/1-2.png",
    "Images/avatar/2-1.png",
    "Images/avatar/2-2.png",
    "Images/avatar/comment.png",
    "Images/tutorial/1.png",
    "Images/tutorial/2.png",
    "Images/tutorial/3.png",
    "Images/tutorial/bg1.png",
    "Images/tutorial/bg2.png",
    "Images/tutorial/bg3.png",
    "Images/tutorial/bg4.png",
    "Images/tutorial/finger.png",
    "Images/profile/bg.png",
    "Images/bg.png",
    "Images/charge/video.png",
    "Images/charge/limit.png",
    "Images/charge/roulette.png",
    "Images/charge/recover.png",
    "Images/charge/effect.png",
    "Images/charge/helper/move1.png",
    "Images/charge/helper/move2.png",
    "Images/charge/helper/wait1.png",
    "Images/charge/helper/wait2.png",
    "Images/charge/player/1/1.png",
    "Images/charge/player/1/2.png",
    "Images/charge/player/1/3.png",
    "Images/shop/popup.png",
    "Images/share/base.jpg",
    "Images/ads/close.png",
    "Images/ads/popup.jpg",
    "Images/ads/ads.png",
    "Images/album/still/mask_large.png",
    "Images/album/chapter.png",
    "Images/album/frame.png",
    "Images/album/header.png",
    "Images/album/list/footer.png",
    "Images/album/still/frame.png",
    "Images/album/story.png",
    "Images/album/tab/still.png",
    "Images/album/tab/story.png",
    "Images/still/bar.png",
    "Images/still/corners.png",
    "Plugin/ads/Images/closeIcon.png",
    "Module/roulette/Images/popup.png",
    "Module/roulette/Images/wheel.png",
    "Module/roulette/Images/pointer.png",
    "Module/roulette/Images/stop.png",
    "Audio/push.mp3",
    "Audio/home.mp3",
    "Audio/album.mp3",
    "Audio/charge.mp3",
    "Audio/potion.mp3",
    "Audio/tutorial.mp3",
    "Audio/roulette.mp3",
    "Audio/avatar/1.mp3",
    "Audio/avatar/2.mp3",
    "Audio/avatar/3.mp3",
    "Audio/avatar/4.mp3",
    "Audio/avatar/5.mp3",
    "Audio/avatar/6.mp3",
};

// The height a PNG file's header gives, or -1 when it is not a PNG.
long pngHeight(const fs::path& file) {
  // A PNG starts with an 8-byte signature, then the first chunk's length and name (4 bytes each),
  // its width (bytes 16-19) and its height (bytes 20-23), so 24 bytes are enough.
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  // A file that is missing or shorter than 24 bytes fails the read and also ends in -1; the read
  // must come first, since the letters are compared only once the buffer is filled.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return -1;
  // The height is stored with its high byte first: 00 00 04 70 gives 4 * 256 + 112 = 1136.
  return (long{head[20]} << 24) | (long{head[21]} << 16) | (long{head[22]} << 8) | long{head[23]};
}

// The reader centres portraits on the 1136-high screen: one at least as high runs on past the
// screen's bottom edge, so no cut-off end of the figure shows.
constexpr long kScreenHeight = 1136;

// Holds the two content roots and one piece of state shared between checks: staging() fills
// `portraits` while story() and choices() run, and resourceList() compares the set with the
// portrait series. resourceList() must therefore come after both, or portraits would go unchecked.
struct Checker {
  fs::path resources, server;
  std::set<std::string> portraits;  // every portrait name the story uses

  // `who` names the record or part that asks for the file, so the message leads back to the
  // reference. A directory of that name does not count as the file.
  void exists(const fs::path& file, const std::string& who) {
    // With an error code the test does not throw on a file system error; such a path simply counts
    // as not existing.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) problem(who + ": " + file.string() + " does not exist");
  }

  // Brings a name to text so that 21 and "21" lead to the same file. Null, a fraction or another
  // type becomes "?", which is not empty, so the callers treat it as a name and look for a file
  // such as "?.jpg" rather than passing over it.
  static std::string text(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return "?";
  }

  // The pictures and music one staging record names.
  void staging(const json& r, const std::string& who) {
    // This guard has to come first: value() throws when it is called on something other than an
    // object.
    if (!r.is_object()) return problem(who + ": staging is not a record");
    // Looks at presence alone. The value of `effect` is judged by the callers, because a choice
    // point is allowed in the main story but not in a branch.
    for (const char* key : {"bg", "person1", "person2", "popup", "effect", "sound", "bgm"})
      if (!r.contains(key)) problem(who + ": no " + key + " (the game would show its default)");
    // An empty string means that no picture is wanted, and is skipped; the same holds for the
    // portraits, the popup and the music below. A bg of 21 asks for Images/bg/21.jpg.
    const std::string bg = text(r.value("bg", json()));
    if (!bg.empty()) exists(resources / "Images/bg" / (bg + ".jpg"), who);
    for (const char* key : {"person1", "person2"}) {
      const std::string p = text(r.value(key, json()));
      if (p.empty()) continue;
      // Portraits come from the server's assets, unlike the backgrounds, popups and music, which
      // lie in the game's resources.
      exists(server / "assets" / (p + ".png"), who);
      // Remembered even if the file is missing, so that resourceList() can still tell whether the
      // series reaches this name.
      portraits.insert(p);
    }
    const std::string popup = text(r.value("popup", json()));
    if (!popup.empty()) exists(resources / "Images/story/popup" / (popup + ".png"), who);
    const std::string bgm = text(r.value("bgm", json()));
    if (!bgm.empty()) exists(resources / "Audio/bgm" / (bgm + ".mp3"), who);
    // Just the empty string passes. A 0 becomes "0" and is reported as a named sound.
    if (text(r.value("sound", json())) != "") problem(who + ": a story sound is named, but the game ships none");
  }

  // Turns elements 5-11 of a story row into a keyed record, so that rows and branch images go
  // through the same staging(). The order of the keys is the order of the columns: row[5] is bg,
  // row[9] effect, row[11] bgm. The row must have 12 elements, which story() checks beforehand.
  static json record(const json& row) {
    static const char* const keys[] = {"bg", "person1", "person2", "popup", "effect", "sound", "bgm"};
    json r = json::object();
    for (std::size_t k = 0; k < 7; ++k) r[keys[k]] = row[5 + k];
    return r;
  }

  // Returns the number of choice points, in reading order.
  int story(const json& rows) {
    if (!rows.is_array()) {
      problem("story.json: not a list");
      return 0;
    }
    // Lines counted by stage and short story. Stage 0 goes under the single key (0, 0), whatever
    // its short story number.
    std::map<std::pair<int, int>, int> lines;
    // The keys met so far, which tells whether a row is the first of its short story.
    std::set<std::pair<int, int>> started;
    int choices = 0, index = 0;
    for (const json& row : rows) {
      // The number goes up before any `continue`, so it stays the row's 1-based place in the file
      // even after bad rows.
      const std::string who = "story.json row " + std::to_string(++index);
      // The fixed indexes below rely on this size. A row dropped here or by the next test counts
      // neither as a line nor as a choice point, so it can bring on further messages about too few
      // lines or a wrong number of choice entries.
      if (!row.is_array() || row.size() != 12) {
        problem(who + ": not a row of 12 elements");
        continue;
      }
      // Tested before the conversion to int, which would throw on text.
      if (!row[1].is_number_integer() || !row[2].is_number_integer()) {
        problem(who + ": stage and short story must be numbers");
        continue;
      }
      const int stage = row[1], ss = row[2];
      // The row is still checked further and counted under its own key, but the totals at the end
      // do not look at keys out of range.
      if (stage < 0 || stage > 15 || ss < 1 || ss > 10) problem(who + ": stage or short story out of range");
      if (!row[3].is_string()) problem(who + ": speaker is not text");
      if (!row[4].is_string() || row[4].get<std::string>().empty()) problem(who + ": empty text");
      const json r = record(row);
      staging(r, who);
      const json& effect = row[9];
      if (!effect.is_number_integer() || (effect != 0 && effect != 1 && effect != -1)) problem(who + ": unknown effect");
      // Runs for rows of any effect, because a plain first line must also mark its short story as
      // started. `second` is true on the first insertion only: the first row of stage 3, short
      // story 2 gives true, the next one false. Stage 0 gives true just once, as its short stories
      // share a key.
      const bool first = started.insert({stage, stage == 0 ? 0 : ss}).second;
      // An effect of -1 marks a choice point. The count becomes the number of entries that
      // select_action.json must have.
      if (effect == -1) {
        ++choices;
        if (first) problem(who + ": a choice point on the first line opens no choice");
      }
      ++lines[{stage, stage == 0 ? 0 : ss}];
    }
    // Walks the expected keys, not those found: one for stage 0 and 10 for each of stages 1-15,
    // 151 together. Indexing the map creates a missing key with 0, so a short story without rows
    // is reported as having 0 lines.
    for (int stage = 0; stage <= 15; ++stage) {
      // The prologue is read in one piece: its lines count together.
      const int last = stage == 0 ? 0 : 10;
      for (int ss = stage == 0 ? 0 : 1; ss <= last; ++ss)
        if (lines[{stage, ss}] < 6)
          problem("story.json: stage " + std::to_string(stage) + " short story " + std::to_string(ss) + " has " +
                  std::to_string(lines[{stage, ss}]) + " lines (at least 6)");
    }
    return choices;
  }

  // `points` is the result of story(). Entries are tied to choice points by position alone, so a
  // wrong count or id would attach options to another point in the story.
  void choices(const json& entries, int points) {
    if (!entries.is_array()) return problem("select_action.json: not a list");
    // A wrong count does not end the check; the entries that are there are still examined. If
    // story.json could not be read, `points` is 0 and any entry at all leads to this message.
    if (static_cast<int>(entries.size()) != points)
      problem("select_action.json: " + std::to_string(entries.size()) + " entries for " + std::to_string(points) +
              " choice points");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const json& e = entries[i];
      const std::string who = "choice entry " + std::to_string(i + 1);
      // The order of the conditions matters: the key's presence is tested before e["id"] reads it,
      // since reading an absent key of a const object is undefined.
      if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() || e["id"] != static_cast<int>(i) + 1) {
        problem(who + ": id must be the number " + std::to_string(i + 1) + " (reading order)");
        continue;
      }
      if (!e.contains("select") || !e["select"].is_array() || e["select"].size() != 3) {
        problem(who + ": needs three options");
        continue;
      }
      // Being a set, it drops duplicates. With exactly three options it can equal {1, 2, 3} only
      // if each grade occurs once; grades 1, 2, 2 leave {1, 2} and are reported after the loop.
      std::set<int> grades;
      for (const json& o : e["select"]) {
        if (!o.value("action", json()).is_string() || o["action"].get<std::string>().empty())
          problem(who + ": an option without text");
        // An option without a branch adds no grade, so its entry is also reported for its grades.
        const json b = o.value("additional_data", json());
        if (!b.is_object()) {
          problem(who + ": an option without its branch");
          continue;
        }
        const json r = b.value("response", json());
        // A grade that is missing or out of range is left out without a message here; the
        // comparison after the loop catches it. It is taken before the lists are tested, so uneven
        // lists do not cause a false message about grades.
        if (r.is_number_integer() && r >= 1 && r <= 3) grades.insert(r.get<int>());
        // Three parallel lists: index k in each belongs to the same branch line. A missing list
        // becomes null and fails the array test below, which must pass before the loop indexes
        // `texts` by the size of `images`.
        const json names = b.value("name", json()), texts = b.value("story", json()), images = b.value("image", json());
        if (!names.is_array() || !texts.is_array() || !images.is_array() || names.size() != texts.size() ||
            texts.size() != images.size()) {
          problem(who + ": branch lists are not parallel");
          continue;
        }
        for (std::size_t k = 0; k < images.size(); ++k) {
          // Also records the branch's portraits, so those shown only after a choice must be in the
          // series too.
          staging(images[k], who + " branch line " + std::to_string(k + 1));
          // Choice points in a branch would have no entry of their own, since story() counts them
          // in the main rows alone.
          if (images[k].is_object() && images[k].value("effect", json()) == -1) problem(who + ": a choice point in a branch");
          if (!texts[k].is_string() || texts[k].get<std::string>().empty()) problem(who + ": an empty branch line");
        }
      }
      if (grades != std::set<int>{1, 2, 3}) problem(who + ": the options must have the grades 1, 2 and 3");
    }
  }

  void stages(const json& list) {
    // Returning here also guarantees that list[0] exists for the prologue test at the end.
    if (!list.is_array() || list.size() != 17) return problem("story_data.json: needs 17 stage records (stages 0-16)");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& r = list[i];
      const std::string who = "story_data.json record " + std::to_string(i + 1);
      // Stage ids start at 0, so record 1 has id 0; the dolls and stills below start at 1.
      if (!r.is_object() || !r.contains("id") || !r["id"].is_number_integer() || r["id"] != static_cast<int>(i))
        problem(who + ": id must be the number " + std::to_string(i));
      for (const char* key : {"unlock", "ss_id"})
        if (!r.is_object() || !r.contains(key) || !r[key].is_number()) problem(who + ": " + key + " must be a number");
    }
    // The prologue is read at the first start, so its chapter and both its short stories are open.
    if (list[0].is_object() && (list[0].value("unlock", json()) != 1 || list[0].value("ss_id", json()) != 2))
      problem("story_data.json record 1: the prologue must start open (unlock 1, ss_id 2)");
  }

  void missions(const json& list) {
    if (!list.is_array() || list.empty()) return problem("mission_data.json: needs a list of missions");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& m = list[i];
      const std::string who = "mission_data.json record " + std::to_string(i + 1);
      // value() gives null for a missing key, which fails the integer test before the comparisons
      // read m["story"].
      if (!m.is_object() || !m.value("story", json()).is_number_integer() || m["story"] < 1 || m["story"] > 15)
        problem(who + ": story must be a stage 1-15 (number)");
      // Fractions are accepted here, while 0 is not.
      if (!m.is_object() || !m.value("point", json()).is_number() || m["point"] <= 0)
        problem(who + ": point must be a positive number");
    }
  }

  void dolls(const json& list) {
    if (!list.is_array() || list.size() != 15) return problem("doll_data.json: needs 15 dolls");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& d = list[i];
      const int id = static_cast<int>(i) + 1;
      const std::string who = "doll_data.json record " + std::to_string(id);
      if (!d.is_object() || d.value("id", json()) != id) problem(who + ": id must be the number " + std::to_string(id));
      for (const char* key : {"rate", "rarity", "point", "additional"})
        if (!d.is_object() || !d.value(key, json()).is_number()) problem(who + ": " + key + " must be a number");
      // The names come from the position, not from the record's id, so the pictures are checked
      // even if the record is bad: record 3 needs 3-1.png and 3-2.png.
      for (const char* frame : {"-1.png", "-2.png"}) exists(resources / "Images/doll" / (std::to_string(id) + frame), who);
    }
  }

  // Every stage 1-16 has something for the avatar to say.
  void comments(const json& rows) {
    if (!rows.is_array()) return problem("avatar.json: not a list");
    std::set<int> covered;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const json& r = rows[i];
      const std::string who = "avatar.json row " + std::to_string(i + 1);
      // The size is tested before the elements are indexed, and the type of the third before it is
      // read as a string.
      if (!r.is_array() || r.size() != 3 || !r[0].is_number_integer() || !r[1].is_number_integer() || !r[2].is_string() ||
          r[2].get<std::string>().empty()) {
        problem(who + ": must be [first stage, end stage, comment]");
        continue;
      }
      // The end stage is not included: [1, 4, "..."] covers stages 1, 2 and 3. Covering stage 16
      // thus takes an end of at least 17, and a row whose two stages are equal covers nothing.
      for (int s = r[0]; s < r[1].get<int>(); ++s) covered.insert(s);
    }
    for (int s = 1; s <= 16; ++s)
      if (!covered.count(s)) problem("avatar.json: no comment for stage " + std::to_string(s));
  }

  void stills(const json& list) {
    if (!list.is_array()) return problem("still_data.json: not a list");
    std::set<int> stagesSeen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& r = list[i];
      const std::string who = "still_data.json record " + std::to_string(i + 1);
      const int id = static_cast<int>(i) + 1;
      if (!r.is_object() || r.value("id", json()) != id) problem(who + ": id must be the number " + std::to_string(id));
      // A record that is not an object gives null here, because value() would throw on it; the
      // next line then reports the stage.
      const json stage = r.is_object() ? r.value("story_id", json()) : json();
      // Only a valid stage reaches the set of those seen, so a bad one is not reported a second
      // time as a duplicate.
      if (!stage.is_number_integer() || stage < 1 || stage > 13) problem(who + ": story_id must be a stage 1-13 (number)");
      else if (!stagesSeen.insert(stage.get<int>()).second) problem(who + ": a second still for one stage");
      for (const char* picture : {"1.jpg", "2.jpg"}) exists(resources / "Images/still" / std::to_string(id) / picture, who);
    }
  }

  // The portrait series the game fetches at start covers every portrait the story shows.
  void resourceList(const json& list) {
    static const std::set<std::string> kTypes = {"image", "documentsImage", "colorScheme", "id", "action"};
    if (!list.is_array() || list.empty()) return problem("res.json: needs a non-empty list");
    // Stays 0 until an element with a usable `num` is found, which the test after the loop relies
    // on.
    int series = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const json& e = list[i];
      const std::string who = "res.json element " + std::to_string(i + 1);
      // An element of another type is never ready and would hold the start back for good.
      if (!e.is_object() || !kTypes.count(e.value("type", ""))) {
        problem(who + ": type must be one of image, documentsImage, colorScheme, id, action");
        continue;
      }
      // The remaining tests concern the portrait series; elements of other allowed types or
      // folders need nothing more than their type.
      if (e["type"] != "documentsImage" || e.value("subDir", "") != "person") continue;
      if (e.value("base_url", "") != "{base}assets/") problem(who + ": base_url must be \"{base}assets/\"");
      if (!e.value("num", json()).is_number_integer() || e["num"] < 1) {
        problem(who + ": num must be a whole number above 0");
        continue;
      }
      series = e["num"];
      // The series is numbered without gaps: a `num` of 3 requires 1.png, 2.png and 3.png.
      for (int n = 1; n <= series; ++n) {
        const fs::path portrait = server / "assets" / (std::to_string(n) + ".png");
        exists(portrait, who);
        // A height of -1 is passed over, so a missing file is not reported twice. 1135 is
        // reported, 1136 is accepted.
        if (const long h = pngHeight(portrait); h >= 0 && h < kScreenHeight)
          problem(portrait.string() + ": " + std::to_string(h) + " high, lower than the screen (" +
                  std::to_string(kScreenHeight) + ")");
      }
    }
    // Without this return, the numbered portraits above 0 would each be reported as outside a
    // series that does not exist.
    if (series == 0) return problem("res.json: no portrait series (documentsImage for \"person\")");
    for (const std::string& p : portraits)
      if (p.find_first_not_of("0123456789") != std::string::npos || std::stoi(p) > series)
        problem("story portrait " + p + ": not in the portrait series of res.json");
  }

  // Share templates: texts the share module can post, with only the placeholders it fills.
  void shares(const json& table) {
    static const std::set<std::string> kTypes = {"still", "charge", "recover", "login", "clear"};
    static const std::set<std::string> kPlaceholders = {"@name", "@rarity", "@action", "@response"};
    if (!table.is_object()) return problem("share.json: not an object");
    // Checks one text, whether it stands alone or in a list, and returns early on an empty one.
    const auto message = [&](const json& t, const std::string& who) {
      if (!t.is_string() || t.get<std::string>().empty()) return problem(who + ": an empty or non-text comment");
      const std::string text = t.get<std::string>();
      // Takes each "@" with the run of letters behind it as a placeholder. "@name, @rarity" yields
      // two known ones, but "@names" is unknown since the run goes on to the "s", and a lone "@"
      // is unknown as well.
      for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        auto end = at + 1;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        if (!kPlaceholders.count(text.substr(at, end - at))) problem(who + ": unknown placeholder " + text.substr(at, end - at));
      }
    };
    for (const auto& [type, entry] : table.items()) {
      const std::string who = "share.json " + type;
      // An unknown type is noted, yet its entry is still examined for other mistakes.
      if (!kTypes.count(type)) problem(who + ": not a share type");
      if (!entry.is_object()) {
        problem(who + ": not an object");
        continue;
      }
      // The comment may be a list, a single text or absent; null, the value for a missing key,
      // passes without a message.
      const json comment = entry.value("comment", json());
      if (comment.is_array()) {
        if (comment.empty()) problem(who + ": an empty comment list");
        for (std::size_t k = 0; k < comment.size(); ++k) message(comment[k], who + " comment " + std::to_string(k + 1));
        // The tap game's shares pick their comment by stage.
        if ((type == "charge" || type == "recover") && !entry.value("random", false) && comment.size() < 15)
          problem(who + ": a comment list picked by stage needs one text for each stage 1-15");
      } else if (!comment.is_null()) {
        message(comment, who);
      }
      // The address is optional, but once present it must start with the placeholder.
      if (entry.contains("url") && !entry.value("url", "").starts_with("{base}")) problem(who + ": url must start with {base}");
    }
  }

  // The ad settings' cross-promotion pictures are the server's own.
  void adSettings(const json& settings) {
    if (!settings.is_object()) return problem("ads.json: not an object");
    // This setting is required: if it is absent, value() gives null, which is not a boolean. The
    // lists below default to an empty array and may be left out.
    if (!settings.value("hidden_wall", json()).is_boolean()) problem("ads.json: hidden_wall must be true or false");
    if (!settings.value("ads", json::array()).is_array()) problem("ads.json: ads must be a list");
    for (const char* list : {"ads_native_icon", "ads_native_chara"}) {
      for (const json& e : settings.value(list, json::array())) {
        // An element that is not an object gets an empty name, which fails the prefix test, so it
        // is reported without a separate case.
        const std::string image = e.is_object() ? e.value("image", "") : "";
        constexpr std::string_view kAssets = "{base}assets/";
        if (!image.starts_with(kAssets)) problem(std::string("ads.json ") + list + ": image must be {base}assets/NAME");
        else exists(server / "assets" / image.substr(kAssets.size()), std::string("ads.json ") + list);
      }
    }
  }
};

}  // namespace

// Exits with 2 for wrong usage, 1 if there are problems and 0 if there are none. The fixed files
// come first, then the JSON files, in an order that matters in part: story() supplies the count
// for choices(), and both fill the portraits for resourceList().
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: content_check RESOURCE_DIR SERVER_CONTENT_DIR\n";
    return 2;
  }
  Checker c{argv[1], argv[2], {}};
  for (const char* f : kFixedFiles) c.exists(c.resources / f, "the game");
  for (int n = 1; n <= 9; ++n) c.exists(c.resources / "Images/still" / std::to_string(n) / "1.jpg", "the start view");
  for (int n = 1; n <= 13; ++n)
    c.exists(c.resources / "Images/album/still/list" / (std::to_string(n) + ".jpg"), "the album's still list");
  // Two folders with the digits 0-9, 20 pictures in total.
  for (const char* folder : {"number", "badge"})
    for (int d = 0; d <= 9; ++d) c.exists(c.resources / "Images" / folder / (std::to_string(d) + ".png"), "digit images");
  c.exists(c.server / "assets/1.png", "the default portrait");
  for (const char* asset : {"solvane_review.jpg", "reward.png", "brinelle_icon.png", "brinelle_chara.png"})
    c.exists(c.server / "assets" / asset, "the server's pictures");
  c.stages(load(c.resources / "Json/story_data.json"));
  c.stills(load(c.resources / "Json/still_data.json"));
  c.missions(load(c.resources / "Json/mission_data.json"));
  c.dolls(load(c.resources / "Json/doll_data.json"));
  // Kept for the next call and for the summary line.
  const int points = c.story(load(c.server / "story.json"));
  c.choices(load(c.server / "select_action.json"), points);
  c.comments(load(c.server / "avatar.json"));
  c.resourceList(load(c.server / "res.json"));
  c.shares(load(c.server / "share.json"));
  c.adSettings(load(c.server / "ads.json"));
  for (const char* page : {"sc.html", "store.html"}) c.exists(c.server / "pages" / page, "the shared link's pages");
  c.exists(c.server / "pages" / "video.html", "the browser video's watch page");
  // Details go to the error stream and the one-line verdict to standard output, so the two can be
  // separated.
  for (const auto& p : problems) std::cerr << "content: " << p << '\n';
  std::cout << (problems.empty() ? "content check passed" : "content check failed") << " (" << points
            << " choice points)\n";
  return problems.empty() ? 0 : 1;
}
