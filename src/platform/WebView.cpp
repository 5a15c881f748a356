/*
 * Stands in for a web page with a drawn panel showing its title, address and first links. load
 * draws the panel at once with the host as title, then may fetch the page; fetched summarises the
 * HTML and draws again. A tap does not load anything: navigate traces the target and tells the
 * listeners, who decide what follows. WebViews creates the views and remembers them weakly, so a
 * view lives only as long as someone else holds it, and the owner must outlive its views because
 * they use its transport, trace and display.
 */
#include "WebView.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Trace.hpp"
#include "Utf8.hpp"

namespace platform {

namespace {

// The UI kit's panel: cream fill, 2-unit sakura stroke, radius up to 28; the title in twilight
// violet, the address in night navy, the first link a coral button and the others cream ones.
constexpr float kRadius = 28, kStroke = 2;
constexpr std::size_t kMostPage = 256 * 1024;  // what of a page is read for its title and links
constexpr std::size_t kMostLinks = 3;          // buttons drawn; a short panel draws none
constexpr std::size_t kMostTitleChars = 40, kMostAddressChars = 56;
constexpr float kLinkRowHeight = 48;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool web(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Entities a title or a link's text commonly holds; others stay as written.
std::string decodeEntities(std::string s) {
  // The ampersand comes last, so that "&amp;lt;" ends as the written text "&lt;" and is not
  // decoded a second time.
  for (const auto& [from, to] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                 std::pair{"&#39;", "'"}, std::pair{"&nbsp;", " "}, std::pair{"&amp;", "&"}}) {
    // The search goes on after the replaced character, so a new ampersand cannot form another
    // match with what follows it.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
  }
  return s;
}

// Text between tags, its runs of white space made one space, trimmed.
std::string plainText(const std::string& html) {
  std::string out;
  bool inTag = false, space = false;
  for (const char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) {
      // A space is only noted here and written before the next visible character. Leading white
      // space is dropped because out is still empty, and trailing white space is never written: "
      // A <b> B </b> " gives "A B".
      if (std::isspace(static_cast<unsigned char>(c))) space = !out.empty();
      else {
        if (space) out += ' ';
        space = false;
        out += c;
      }
    }
  }
  // Decoded after the tags are gone, so an escaped "&lt;b&gt;" stays as visible text.
  return decodeEntities(out);
}

// Counts code points, the ellipsis included: 45 characters with a limit of 40 become 39 and the
// "…".
std::string shortened(const std::string& s, std::size_t most) {
  const auto chars = utf8::split(s);
  if (chars.size() <= most) return s;
  std::string out;
  for (std::size_t i = 0; i + 1 < most; ++i) out += chars[i];
  return out + "…";
}

// The address as the panel and the trace show it: without its query, which may carry a session.
std::string shownAddress(const std::string& url) {
  const auto scheme = url.find("://");
  std::string rest = scheme == std::string::npos ? url : url.substr(scheme + 3);
  const auto query = rest.find('?');
  if (query == std::string::npos) return rest;
  // The fragment is kept: "host/a?s=1#top" is shown as "host/a#top".
  const auto fragment = rest.find('#', query);
  return rest.substr(0, query) + (fragment == std::string::npos ? std::string() : rest.substr(fragment));
}

std::string tracedPath(const std::string& url) {
  const std::string shown = shownAddress(url);
  const auto slash = shown.find('/');
  // A bare host is traced as the root path.
  return slash == std::string::npos ? "/" : shown.substr(slash);
}

// A path with its "." and ".." segments worked out, as a browser does; its query and fragment stay.
std::string withoutDots(const std::string& target) {
  // Expects a target that starts with a slash. "/a/b/../c/./d?x=.." becomes "/a/c/d?x=..", since
  // only the part before the query or fragment is worked on.
  const auto tail = target.find_first_of("?#");
  const std::string path = target.substr(0, tail), rest = tail == std::string::npos ? "" : target.substr(tail);
  std::vector<std::string> kept;
  std::size_t at = 1;
  // The bound includes the size itself, so a path ending in a slash yields a last empty segment
  // and keeps that slash.
  while (at <= path.size()) {
    const auto next = std::min(path.find('/', at), path.size());
    const std::string segment = path.substr(at, next - at);
    if (segment == "..") {
      // A ".." above the root is ignored: "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    // A final dot segment names a directory, so "/a/b/.." becomes "/a/" and not "/a".
    if (next == path.size() && (segment == "." || segment == "..")) kept.push_back("");
    at = next + 1;
  }
  std::string out;
  for (const auto& segment : kept) out += "/" + segment;
  return (out.empty() ? "/" : out) + rest;
}

}  // namespace

std::string hostOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  // When nothing follows the authority, the count is merely huge and substr stops at the end of
  // the text.
  std::string authority = url.substr(scheme + 3, url.find_first_of("/?#", scheme + 3) - scheme - 3);
  // Drops user information, up to the last "@": "user:pw@Host:8080" ends as "host".
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 host is cut at its bracket, because the colons inside it do not start a port:
  // "[::1]:80" gives "[::1]".
  if (authority.starts_with('[')) return lower(authority.substr(0, authority.find(']') + 1));
  return lower(authority.substr(0, authority.find(':')));
}

// Returns an absolute address, or an empty string for a link that cannot be followed as a web
// page; summarisePage leaves those out.
std::string resolveLink(const std::string& pageUrl, const std::string& href) {
  if (href.empty()) return {};
  if (web(href)) return href;
  // Takes over the scheme of the page, colon included.
  if (href.starts_with("//")) return web(pageUrl) ? pageUrl.substr(0, pageUrl.find(':') + 1) + href : std::string();
  // A colon counts as the end of a scheme only before any slash, query or fragment, so "mailto:x"
  // is refused while "a/b:c" is a path.
  const auto colon = href.find(':');
  if (colon != std::string::npos && colon < href.find_first_of("/?#")) return {};  // another scheme
  if (!web(pageUrl)) return {};
  const std::size_t authority = pageUrl.find("://") + 3;
  // A page address without a path ends at its authority; the origin is then the whole address.
  const std::size_t pathStart = std::min(pageUrl.find_first_of("/?#", authority), pageUrl.size());
  const std::string origin = pageUrl.substr(0, pathStart);
  const std::string withoutFragment = pageUrl.substr(0, pageUrl.find('#'));
  if (href.starts_with('#')) return withoutFragment + href;
  if (href.starts_with('?')) return withoutFragment.substr(0, withoutFragment.find('?')) + href;
  if (href.starts_with('/')) return origin + withoutDots(href);
  // Relative to the page's directory: on a page at "/a/b.html?x", "../c" is joined to "/a/../c"
  // and becomes "/c". A page without a path counts as being in "/".
  const std::string path = pageUrl.substr(pathStart, pageUrl.find_first_of("?#", pathStart) - pathStart);
  const auto dir = path.rfind('/');
  return origin + withoutDots((dir == std::string::npos ? "/" : path.substr(0, dir + 1)) + href);
}

PageSummary summarisePage(const std::string& html, const std::string& pageUrl) {
  PageSummary out;
  const std::string page = html.substr(0, kMostPage);
  // Lower-casing keeps every byte in its place, so offsets found in low are used on page, which
  // still has the original case.
  const std::string low = lower(page);
  if (const auto open = low.find("<title"); open != std::string::npos) {
    const auto start = low.find('>', open);
    const auto end = start == std::string::npos ? start : low.find("</title", start);
    if (end != std::string::npos) out.title = plainText(page.substr(start + 1, end - start - 1));
  }
  for (std::size_t at = low.find("<a"); at != std::string::npos; at = low.find("<a", at + 2)) {
    // White space must follow the "a", which keeps out tags such as "<abbr" and "<article".
    if (at + 2 >= low.size() || !std::isspace(static_cast<unsigned char>(low[at + 2]))) continue;
    const auto tagEnd = low.find('>', at);
    if (tagEnd == std::string::npos) break;
    const auto href = low.find("href=", at);
    // An href beyond this tag's end belongs to a later tag.
    if (href == std::string::npos || href > tagEnd) continue;
    const char quote = page[href + 5];
    std::string value;
    if (quote == '"' || quote == '\'') {
      const auto close = page.find(quote, href + 6);
      // A quoted address has to close before the tag's first ">"; otherwise the link is passed
      // over.
      if (close == std::string::npos || close > tagEnd) continue;
      value = page.substr(href + 6, close - href - 6);
    } else {
      value = page.substr(href + 5, page.find_first_of(" \t\r\n>", href + 5) - href - 5);
    }
    // Without a closing tag the link's text runs to the end of what was read.
    const auto textEnd = low.find("</a", tagEnd);
    const std::string text = plainText(page.substr(tagEnd + 1, (textEnd == std::string::npos ? low.size() : textEnd) - tagEnd - 1));
    // Entities are decoded before resolving, so "&amp;" in a query becomes a plain "&".
    if (const std::string url = resolveLink(pageUrl, decodeEntities(value)); !url.empty()) out.links.push_back({url, text});
  }
  return out;
}

WebView::WebView(WebViews& owner, Group* parent, Options options, float width, float height)
    : owner_(owner),
      options_(std::move(options)),
      width_(width),
      height_(height),
      group_(owner.display_.newGroup(parent)) {}

WebView::~WebView() {
  if (fetching_) owner_.transport_().cancel(*fetching_);
}

void WebView::moveTo(float left, float top) {
  // The group's origin is the centre of the panel: left 100 with a width of 300 puts x at 250.
  group_->x = left + width_ / 2;
  group_->y = top + height_ / 2;
}

void WebView::load(const std::string& url) {
  if (removed()) return;
  // A new load replaces the one in progress, and the title and links of the old page go before the
  // first draw.
  if (fetching_) owner_.transport_().cancel(*fetching_);
  fetching_.reset();
  url_ = url;
  title_ = hostOf(url);
  links_.clear();
  owner_.trace_.line("webview load " + tag() + " " + tracedPath(url));
  draw();
  if (!options_.fetch || !web(url)) return;
  HttpRequest request;
  request.url = url;
  // The callback holds the view weakly, so a pending request does not keep it alive, and it
  // carries its address so that fetched can tell an answer to an earlier load.
  fetching_ = owner_.transport_().send(std::move(request), [weak = weak_from_this(), url](const HttpResponse& r) {
    if (auto self = weak.lock()) self->fetched(url, r);
  });
}

void WebView::fetched(const std::string& url, const HttpResponse& r) {
  fetching_.reset();
  if (removed() || url != url_) return;
  // Anything but status 200 is reported to the listeners as an error, with -1 when there is no
  // status; the panel keeps its host title.
  if (r.isError || r.status != 200) return navigate({url, "other", r.status > 0 ? r.status : -1});
  PageSummary page = summarisePage(r.body, url);
  if (!page.title.empty()) title_ = page.title;
  links_ = std::move(page.links);
  draw();
}

void WebView::navigate(const Navigation& n) {
  if (removed()) return;
  owner_.trace_.line("webview navigate " + tag() + " " + tracedPath(n.url) + " " + n.kind +
                     (n.error ? " " + std::to_string(n.error) : std::string()));
  // A copy: a listener may remove this view, and with it the list being called.
  auto keep = shared_from_this();
  listeners_.each([&](Listener& fn) { fn(n); });
}

void WebView::remove() {
  if (removed()) return;
  if (fetching_) owner_.transport_().cancel(*fetching_);
  fetching_.reset();
  taps_.clear();
  listeners_.clear();
  group_->removeSelf();
}

void WebView::draw() {
  // The old tap connections go before the shapes they belong to are replaced.
  taps_.clear();
  if (content_) content_->removeSelf();
  auto& display = owner_.display_;
  content_ = display.newGroup(group_.get());
  const float w = width_, h = height_;
  auto panel = display.newRoundedRect(content_.get(), -w / 2, -h / 2, w, h, std::min(kRadius, std::min(w, h) / 4));
  panel->setFillColor(0xFF, 0xF6, 0xEA);
  panel->setStrokeColor(0xF6, 0xB8, 0xC8);
  panel->strokeWidth = kStroke;
  panel->value = "webview-" + tag();
  // The button row needs a height of at least 3 * 48 + 40 = 184 and at least one link, so the
  // division by n below is never by zero.
  const bool linkRow = h >= 3 * kLinkRowHeight + 40 && !links_.empty();
  // A height of 100 gives a title of 20; at 200 both sizes reach their upper limits, 30 and 18.
  const float titleSize = std::clamp(h / 5, 16.f, 30.f), addressSize = std::clamp(h / 7, 12.f, 18.f);
  const float textTop = linkRow ? -kLinkRowHeight : 0;
  // Each text keeps to one line of the panel: as many characters as fit (a wide character is
  // about a size wide, the address's mostly half as wide).
  const float inner = w - 2 * std::min(kRadius, w / 8);
  const auto fitting = [&](float charWidth, std::size_t most) {
    // At least one character is allowed even on a very narrow panel. A width of 320 leaves 264
    // inside, which holds 8 title characters of size 30.
    return std::min(most, static_cast<std::size_t>(std::max(1.f, inner / charWidth)));
  };
  auto title = display.newText(content_.get(), shortened(title_, fitting(titleSize, kMostTitleChars)), 0, 0, titleSize, true);
  title->setFillColor(0x7E, 0x6F, 0xA8);
  title->x = 0;
  title->y = textTop - addressSize * .8f;
  title->isHitTestable = false;
  auto address = display.newText(content_.get(), shortened(shownAddress(url_), fitting(addressSize * .56f, kMostAddressChars)),
                                 0, 0, addressSize);
  address->setFillColor(0x1E, 0x25, 0x46);
  address->x = 0;
  address->y = textTop + titleSize * .8f;
  address->isHitTestable = false;
  // The panel itself follows the page's first link, as a banner's picture does, else its own address.
  const std::string panelTarget = links_.empty() ? url_ : links_.front().url;
  taps_ += panel->addTapListener([this, panelTarget](const TapEvent&) {
    navigate({panelTarget, "link", 0});
    return true;
  });
  if (!linkRow) return;
  const std::size_t n = std::min(links_.size(), kMostLinks);
  const float gap = 16, row = w - 2 * 24;
  // Shares the row equally after taking out the gaps: a width of 428 with three links gives (380 -
  // 32) / 3 = 116 each.
  const float each = (row - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float left = -w / 2 + 24 + static_cast<float>(i) * (each + gap), top = h / 2 - 24 - kLinkRowHeight;
    auto button = display.newRoundedRect(content_.get(), left, top, each, kLinkRowHeight, i == 0 ? kLinkRowHeight / 2 : 16);
    if (i == 0) {
      button->setFillColor(0xE8, 0x57, 0x6E);
    } else {
      button->setFillColor(0xFF, 0xF6, 0xEA);
      button->setStrokeColor(0xB9, 0xA6, 0xD6);
      button->strokeWidth = kStroke;
    }
    button->value = "webview-" + tag() + "-link" + std::to_string(i + 1);
    // A link without text, such as one around a picture, is labelled with its address.
    const std::string label = links_[i].text.empty() ? shownAddress(links_[i].url) : links_[i].text;
    auto text = display.newText(content_.get(), shortened(label, 12), 0, 0, 22, true, each - 16, Align::Center);
    i == 0 ? text->setFillColor(0xFF, 0xF6, 0xEA) : text->setFillColor(0x7E, 0x6F, 0xA8);
    text->x = left + each / 2;
    text->y = top + kLinkRowHeight / 2;
    text->isHitTestable = false;
    // The target is copied, because a later load clears links_.
    taps_ += button->addTapListener([this, target = links_[i].url](const TapEvent&) {
      navigate({target, "link", 0});
      return true;
    });
  }
}

std::shared_ptr<WebView> WebViews::create(Group* parent, float left, float top, float width, float height,
                                          WebView::Options options) {
  auto view = std::make_shared<WebView>(*this, parent, std::move(options), width, height);
  view->moveTo(left, top);
  // Entries of dead or removed views are dropped here, each time a view is created.
  std::erase_if(views_, [](const std::weak_ptr<WebView>& v) { return v.expired() || v.lock()->removed(); });
  views_.push_back(view);
  return view;
}

std::shared_ptr<WebView> WebViews::find(const std::string& tag) const {
  // Searches from the newest, so when a tag is used again the latest view is found.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it)
    if (auto view = it->lock(); view && !view->removed() && view->tag() == tag) return view;
  return nullptr;
}

// The returned pointers keep the views alive while the caller goes through them, in order of
// creation.
std::vector<std::shared_ptr<WebView>> WebViews::live() const {
  std::vector<std::shared_ptr<WebView>> out;
  for (const auto& v : views_)
    if (auto view = v.lock(); view && !view->removed()) out.push_back(view);
  return out;
}

}  // namespace platform
