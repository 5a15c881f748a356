/*
 * Finds PostgreSQL's programs, builds a cluster with shell commands and hands it out through
 * shared, which runs start once and keeps its result or its reason for failing. Callers then ask
 * freshDatabase for an empty database and pass its address to rows to read it back through psql.
 * The folder dir_ ties the steps together: it holds the data, the logs and the socket, and the
 * destructor stops the server before removing it.
 */
#pragma once
// A throwaway PostgreSQL cluster for the storage tests: initdb in a temporary folder, a server
// listening only on a Unix socket there, stopped and removed when the test process ends. Run as
// root, the cluster belongs to the "postgres" user, since PostgreSQL refuses to run as root.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

class PostgresCluster {
 public:
  // The cluster of this process, started on first use; null when it cannot run here, with the
  // reason in whyNot.
  static PostgresCluster* shared(std::string& whyNot) {
    static std::string reason;
    // A failed start is kept too: later calls get the same null and the same reason. reason is
    // declared first, so it exists when start writes to it.
    static std::unique_ptr<PostgresCluster> cluster = start(reason);
    whyNot = reason;
    return cluster.get();
  }

  ~PostgresCluster() {
    // Also runs when start gives up after building the object; the stop may then fail, and the
    // folder's removal is what matters. -w waits for the server to end before its files go.
    run(tool("pg_ctl") + " -D " + (dir_ / "data").string() + " -m immediate -w stop >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A new empty database, as the address the server takes.
  std::string freshDatabase() {
    const std::string name = "t" + std::to_string(++databases_);
    if (run(tool("createdb") + " -h " + dir_.string() + " -p " + kPort + " -U solvane " + name) != 0)
      throw std::runtime_error("createdb failed");
    // The host part stays empty and the socket's folder goes in as the host parameter; libpq reads
    // a host that starts with a slash as a folder.
    return "postgresql:///" + name + "?host=" + dir_.string() + "&port=" + kPort + "&user=solvane";
  }

  // The rows a query answers, one line each, columns joined by '|' (psql's unaligned output).
  std::vector<std::string> rows(const std::string& database, const std::string& sql) const {
    // Runs as the calling user even under root, since the address names the database user and the
    // cluster trusts local connections.
    const std::string command = bin_ + "/psql -X -A -t -q \"" + database + "\" -c \"" + sql + "\"";
    std::vector<std::string> out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), pipe)) {
      std::string text(line.data());
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      out.push_back(text);
    }
    ::pclose(pipe);
    return out;
  }

 private:
  // Names the socket file inside dir_, so clusters of parallel processes share the number without
  // colliding.
  static constexpr const char* kPort = "5432";

  static std::string binaries() {
    std::string dir;
    if (FILE* pipe = ::popen("pg_config --bindir 2>/dev/null", "r")) {
      std::array<char, 512> line{};
      if (std::fgets(line.data(), line.size(), pipe)) dir = line.data();
      ::pclose(pipe);
    }
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
    std::error_code ec;
    // pg_config may name a folder without the server programs, so initdb is looked for there
    // before the Debian folders are tried.
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "initdb", ec)) return dir;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
      if (std::filesystem::exists(entry.path() / "bin" / "initdb", ec)) return (entry.path() / "bin").string();
    return {};
  }

  static std::unique_ptr<PostgresCluster> start(std::string& whyNot) {
    const std::string bin = binaries();
    if (bin.empty()) {
      whyNot = "PostgreSQL's server programs are not installed (Debian package postgresql)";
      return nullptr;
    }
    std::string asUser;
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    if (owner == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (!pg) {
        whyNot = "running as root and there is no postgres user to run the cluster as";
        return nullptr;
      }
      owner = pg->pw_uid;
      group = pg->pw_gid;
      asUser = "runuser -u postgres -- ";
    }
    std::random_device rd;
    const auto dir = std::filesystem::temp_directory_path() / ("solvane-pg-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    if (::chown(dir.c_str(), owner, group) != 0) {
      whyNot = "cannot give the cluster's folder to its user";
      return nullptr;
    }
    // From here on an early return destroys the object and so removes the folder. The constructor
    // is private, hence new instead of make_unique.
    std::unique_ptr<PostgresCluster> cluster(new PostgresCluster(dir, bin, asUser));
    const std::string data = (dir / "data").string();
    if (run(cluster->tool("initdb") + " -D " + data + " -U solvane -A trust --no-sync -E UTF8 --locale=C >" + (dir / "initdb.log").string() + " 2>&1") != 0) {
      whyNot = "initdb failed: " + tail(dir / "initdb.log");
      return nullptr;
    }
    const std::string options = "-c listen_addresses='' -k " + dir.string() + " -p " + kPort + " -c fsync=off";
    // -w returns once the server accepts connections, so freshDatabase can follow at once.
    if (run(cluster->tool("pg_ctl") + " -D " + data + " -o \"" + options + "\" -l " + (dir / "server.log").string() + " -w start >/dev/null") != 0) {
      whyNot = "the cluster did not start: " + tail(dir / "server.log");
      return nullptr;
    }
    return cluster;
  }

  PostgresCluster(std::filesystem::path dir, std::string bin, std::string asUser)
      : dir_(std::move(dir)), bin_(std::move(bin)), asUser_(std::move(asUser)) {}

  static std::string tail(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // A log of 1000 bytes is cut to the part from byte 400 on.
    return all.size() > 600 ? all.substr(all.size() - 600) : all;
  }

  std::string tool(const char* name) const { return asUser_ + bin_ + "/" + name; }
  static int run(const std::string& command) { return std::system(command.c_str()); }

  std::filesystem::path dir_;
  std::string bin_, asUser_;
  int databases_ = 0;
};

}  // namespace testing_support
