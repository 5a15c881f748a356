#pragma once
// The desktop's web view laid over the game. It renders no page: it is a panel in the UI kit's
// look (cream, a sakura stroke) at the rectangle its caller gives, showing the page's title and
// address and the links the page names as buttons. A page is fetched (http or https, through the
// runtime's transport) only when its caller allows it, to read its title and its links; otherwise
// the title is the address's host. Every navigation — a tap on a link, a tap on the panel (the
// page's first link, else its own address), a script's `webview-navigate`, a failed load — is
// reported to the view's listeners as { url, kind, error }.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Connection.hpp"
#include "Display.hpp"
#include "Http.hpp"

namespace platform {

class Trace;

struct Navigation {
  std::string url;
  std::string kind = "link";  // "link" when the player tapped a link, else "other"
  int error = 0;              // 0, or the failed load's HTTP status (-1 when none came)
};

struct PageLink {
  std::string url, text;
};

// What a page says of itself: its title and its http(s) links, resolved against its address.
struct PageSummary {
  std::string title;
  std::vector<PageLink> links;
};
PageSummary summarisePage(const std::string& html, const std::string& pageUrl);
// `href` as the page at `pageUrl` means it; empty when it is not an http(s) address.
std::string resolveLink(const std::string& pageUrl, const std::string& href);
// The address's host in lower case (without user information or port); empty for none.
std::string hostOf(const std::string& url);

class WebViews;

class WebView : public std::enable_shared_from_this<WebView> {
 public:
  using Listener = std::function<void(const Navigation&)>;
  struct Options {
    std::string tag;     // how callers and scripts find it
    bool fetch = false;  // whether the page may be fetched (the caller's own server)
  };
  // Made by `WebViews::create`.
  WebView(WebViews& owner, Group* parent, Options options, float width, float height);
  ~WebView();

  const std::string& tag() const { return options_.tag; }
  const std::string& url() const { return url_; }
  const std::string& title() const { return title_; }
  const std::vector<PageLink>& links() const { return links_; }
  float width() const { return width_; }
  float height() const { return height_; }
  // What is drawn. Its origin is the rectangle's centre, so that a scale grows it from there.
  const std::shared_ptr<Group>& group() const { return group_; }
  float left() const { return group_->x - width_ / 2; }
  float top() const { return group_->y - height_ / 2; }
  void moveTo(float left, float top);

  // Shows `url` (title, address, links) and fetches it when allowed; a failed fetch is reported
  // as a navigation of kind "other" carrying its error.
  void load(const std::string& url);
  // Tells the listeners of a navigation (what a tap on a link does).
  void navigate(const Navigation& n);
  Connection addNavigationListener(Listener fn) { return listeners_.add(std::move(fn)); }
  // Takes the view off screen for good: no more navigations, a fetch in flight is dropped.
  void remove();
  bool removed() const { return group_->removed(); }

 private:
  void draw();
  void fetched(const std::string& url, const HttpResponse& r);
  WebViews& owner_;
  Options options_;
  float width_, height_;
  std::shared_ptr<Group> group_;
  std::shared_ptr<Group> content_;  // the title, address and links, drawn anew with each page
  std::string url_, title_;
  std::vector<PageLink> links_;
  std::optional<HttpHandle> fetching_;
  Connections taps_;
  ListenerList<Listener> listeners_;
};

// Makes the web views and knows the live ones, so that a script can reach one by its tag.
class WebViews {
 public:
  WebViews(Display& display, Trace& trace, std::function<HttpTransport&()> transport)
      : display_(display), trace_(trace), transport_(std::move(transport)) {}
  // A view of the given rectangle (top-left corner, size) in `parent`.
  std::shared_ptr<WebView> create(Group* parent, float left, float top, float width, float height,
                                  WebView::Options options);
  // The newest live view carrying `tag`, or null.
  std::shared_ptr<WebView> find(const std::string& tag) const;
  std::vector<std::shared_ptr<WebView>> live() const;

 private:
  friend class WebView;
  Display& display_;
  Trace& trace_;
  std::function<HttpTransport&()> transport_;
  std::vector<std::weak_ptr<WebView>> views_;
};

}  // namespace platform
