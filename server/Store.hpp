#pragma once
// Where accounts live. The endpoints see only this interface so the backend can change
// (SQLite now); every implementation must be safe to call from several threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace server {

// What the game reports about itself at registration; a field left out is stored as absent.
struct DeviceInfo {
  std::optional<std::string> app_ver, platform, model, platform_ver, device_id;
};

struct User {
  std::int64_t uid = 0;
  std::string token_hash;
  std::int64_t login_num = 0;
  std::int64_t item = 0;
  std::int64_t story_id = 0;  // 0 until the player picks a story
  std::int64_t created = 0;   // seconds since the epoch
  DeviceInfo device;
};

class Store {
 public:
  virtual ~Store() = default;
  // Adds a user and answers its fresh uid.
  virtual std::int64_t createUser(const std::string& tokenHash, const DeviceInfo& device, std::int64_t created) = 0;
  virtual std::optional<User> findUser(std::int64_t uid) = 0;
  // Counts one more login and answers the user as it now stands.
  virtual std::optional<User> recordLogin(std::int64_t uid) = 0;
  virtual void setStory(std::int64_t uid, std::int64_t storyId) = 0;
};

// Opens (creating when missing) a SQLite database in WAL mode; throws std::runtime_error.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file);

}  // namespace server
