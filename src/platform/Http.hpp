#pragma once
// HTTP for the game thread: requests are started, pumped once per frame, and answered by
// callbacks on the same thread. A transport failure is reported as a negative status.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Trace;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, a completed answer's body is written here (through a temporary name).
  std::optional<std::filesystem::path> downloadTo;
};

struct HttpResponse {
  int status = -1;  // HTTP status, or below 0 for a transport failure
  std::string body;
  bool isError = true;
  std::string error;  // the transport's reason when isError
};

using HttpHandle = std::uint64_t;
using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpHandle send(HttpRequest request, HttpCallback done) = 0;
  // Drops a request in flight; its callback is never called.
  virtual void cancel(HttpHandle handle) = 0;
  // Delivers the answers that have arrived; called once per frame.
  virtual void pump(double nowMs) = 0;
  virtual std::size_t inFlight() const = 0;
  // Whether answers take real time, so a virtual clock must not outrun them.
  virtual bool realTime() const = 0;
  // Waits up to `ms` for network activity (real transports only).
  virtual void wait(int ms) { (void)ms; }
};

// libcurl's multi interface, no threads. Only http and https; certificates are checked.
class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(Trace& trace);
  ~CurlTransport() override;
  HttpHandle send(HttpRequest request, HttpCallback done) override;
  void cancel(HttpHandle handle) override;
  void pump(double nowMs) override;
  std::size_t inFlight() const override;
  bool realTime() const override { return true; }
  void wait(int ms) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Answers chosen by a test, at chosen virtual times: the handler gives the answer and how
// many milliseconds after sending it arrives.
class ScriptedTransport : public HttpTransport {
 public:
  using Handler = std::function<std::pair<HttpResponse, double>(const HttpRequest&)>;
  explicit ScriptedTransport(Handler handler) : handler_(std::move(handler)) {}
  HttpHandle send(HttpRequest request, HttpCallback done) override;
  void cancel(HttpHandle handle) override;
  void pump(double nowMs) override;
  std::size_t inFlight() const override { return pending_.size(); }
  bool realTime() const override { return false; }
  const std::vector<HttpRequest>& sent() const { return sent_; }

 private:
  struct Pending {
    HttpHandle handle;
    double due;
    HttpResponse response;
    HttpCallback done;
    std::optional<std::filesystem::path> downloadTo;
  };
  Handler handler_;
  std::vector<Pending> pending_;
  std::vector<HttpRequest> sent_;
  HttpHandle next_ = 1;
  double now_ = 0;
};

// The path of an address, without scheme, host, port or query, for the trace.
std::string urlPath(const std::string& url);
// Writes a completed download into place; false when it cannot be written.
bool storeDownload(const std::filesystem::path& file, const std::string& body);

}  // namespace platform
