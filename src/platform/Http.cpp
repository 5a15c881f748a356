/*
 * Runs HTTP requests without blocking the caller. In both transports send returns a handle, pump
 * completes requests and runs their callbacks, and cancel drops a request without calling back.
 * CurlTransport works through a libcurl multi handle, while ScriptedTransport takes answers from a
 * handler and holds them until the time given to pump reaches their due time. Finished answers
 * pass through deliver, so a download is on disk, or marked failed, before its callback runs.
 */
#include "Http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <map>

#include "Files.hpp"
#include "Trace.hpp"

namespace platform {

std::string urlPath(const std::string& url) {
  std::size_t start = url.find("://");
  start = start == std::string::npos ? 0 : url.find('/', start + 3);
  if (start == std::string::npos) return "/";
  return url.substr(start, url.find_first_of("?#", start) - start);
}

bool storeDownload(const std::filesystem::path& file, const std::string& body) {
  std::error_code ec;
  // An error here is ignored because the write below then fails and reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  return Files::writeAtomic(file, body);
}

namespace {
// A failed store overrides the server's status with -1, so the callback sees one kind of failure.
void deliver(const std::optional<std::filesystem::path>& downloadTo, HttpResponse& r) {
  if (downloadTo && !r.isError && !storeDownload(*downloadTo, r.body)) {
    r.status = -1;
    r.isError = true;
    r.error = "cannot write " + downloadTo->string();
  }
}
}  // namespace

struct CurlTransport::Impl {
  // curl holds pointers to the job and its request body, so a job must keep its address until
  // release. Nodes of a std::map do not move when others come or go.
  struct Job {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpRequest request;
    HttpCallback done;
    std::string body;
  };
  explicit Impl(Trace& t) : trace(t) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
  }
  ~Impl() {
    // Transfers have to leave the multi handle before it is cleaned up.
    for (auto& [h, job] : jobs) release(job);
    curl_multi_cleanup(multi);
    curl_global_cleanup();
  }
  // The order matters: the easy handle uses the header list until it is cleaned up, so the list is
  // freed last.
  void release(Job& job) {
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_cleanup(job.easy);
    curl_slist_free_all(job.headers);
  }
  static size_t write(char* data, size_t size, size_t n, void* user) {
    static_cast<Job*>(user)->body.append(data, size * n);
    // Returning any other count would make curl abort the transfer.
    return size * n;
  }
  Trace& trace;
  CURLM* multi = nullptr;
  std::map<HttpHandle, Job> jobs;
  HttpHandle next = 1;
};

CurlTransport::CurlTransport(Trace& trace) : impl_(std::make_unique<Impl>(trace)) {}
CurlTransport::~CurlTransport() = default;

HttpHandle CurlTransport::send(HttpRequest request, HttpCallback done) {
  const HttpHandle h = impl_->next++;
  auto& job = impl_->jobs[h];
  job.request = std::move(request);
  job.done = std::move(done);
  job.easy = curl_easy_init();
  CURL* e = job.easy;
  curl_easy_setopt(e, CURLOPT_URL, job.request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  // This limit covers the whole transfer, connecting included.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 120000L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &job);
  // Lets pump find the job again from curl's completion message.
  curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)));
  if (job.request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // curl does not copy these bytes, so they stay in the job. The explicit size allows zero bytes
    // in the body.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, job.request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.request.body.size()));
  } else if (job.request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, job.request.method.c_str());
  }
  // No "Expect: 100-continue" round trip; the app sets no User-Agent.
  job.headers = curl_slist_append(job.headers, "Expect:");
  for (auto& [k, v] : job.request.headers) job.headers = curl_slist_append(job.headers, (k + ": " + v).c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, job.headers);
  curl_multi_add_handle(impl_->multi, e);
  return h;
}

void CurlTransport::cancel(HttpHandle handle) {
  auto it = impl_->jobs.find(handle);
  if (it == impl_->jobs.end()) return;
  impl_->release(it->second);
  impl_->jobs.erase(it);
}

void CurlTransport::pump(double) {
  if (impl_->jobs.empty()) return;
  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  std::vector<std::pair<HttpCallback, HttpResponse>> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    const auto h = static_cast<HttpHandle>(reinterpret_cast<std::uintptr_t>(priv));
    auto it = impl_->jobs.find(h);
    if (it == impl_->jobs.end()) continue;
    Impl::Job& job = it->second;
    HttpResponse r;
    // OK means that the transfer completed, whatever the server said: a 404 arrives with status
    // 404 and isError false.
    if (msg->data.result == CURLE_OK) {
      long code = 0;
      curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
      r.status = static_cast<int>(code);
      r.isError = false;
      r.body = std::move(job.body);
    } else {
      r.status = -1;
      r.error = curl_easy_strerror(msg->data.result);
    }
    deliver(job.request.downloadTo, r);
    impl_->trace.line("http " + job.request.method + " " + urlPath(job.request.url) + " " + std::to_string(r.status));
    finished.emplace_back(std::move(job.done), std::move(r));
    // Nothing may read msg after this, as removing the handle invalidates it.
    impl_->release(job);
    impl_->jobs.erase(it);
  }
  // Callbacks run after the bookkeeping: they may send or cancel requests.
  for (auto& [done, r] : finished)
    if (done) done(r);
}

std::size_t CurlTransport::inFlight() const { return impl_->jobs.size(); }

// Only sleeps until there is network activity or the time is up; pump still has to do the work.
void CurlTransport::wait(int ms) {
  int fds = 0;
  curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, ms), &fds);
}

HttpHandle ScriptedTransport::send(HttpRequest request, HttpCallback done) {
  auto [response, delay] = handler_(request);
  const HttpHandle h = next_++;
  // Due time counts from the last pump: after pump(1000), a delay of 200 completes at the first
  // pump at 1200 or later. Even a delay of 0 waits for a pump, so callbacks do not run inside
  // send. downloadTo is copied before the request is moved away below.
  pending_.push_back({h, now_ + delay, std::move(response), std::move(done), request.downloadTo});
  sent_.push_back(std::move(request));
  return h;
}

void ScriptedTransport::cancel(HttpHandle handle) {
  std::erase_if(pending_, [&](const Pending& p) { return p.handle == handle; });
}

void ScriptedTransport::pump(double nowMs) {
  now_ = nowMs;
  // Due entries leave pending_ before any callback runs, because a callback may send and so change
  // the list. They complete in sending order, not by due time.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= nowMs) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    deliver(p.downloadTo, p.response);
    if (p.done) p.done(p.response);
  }
}

}  // namespace platform
