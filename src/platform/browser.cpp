/*
 * Turns a document name into a URL and hands it to the desktop through a replaceable pointer.
 */
#include "platform/browser.h"

#include <QDesktopServices>

namespace tovra {

QUrl document_url(const QString& document) {
  const QUrl url(document);
  if (url.scheme() == "http" || url.scheme() == "https") return url;
  return QUrl::fromLocalFile(document);
}

namespace {

class DesktopBrowser final : public Browser {
 public:
  bool open(const QString& document) override { return QDesktopServices::openUrl(document_url(document)); }
};

DesktopBrowser desktop_browser;
// Not owned: an installed replacement must outlive its use.
Browser* current = &desktop_browser;

}  // namespace

Browser& browser() {
  return *current;
}

void set_browser(Browser* replacement) {
  current = replacement ? replacement : &desktop_browser;
}

}  // namespace tovra
