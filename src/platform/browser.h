#pragma once
// The user's default web browser, reached through the desktop's own opener
// (QDesktopServices::openUrl, which goes through xdg-open): no shell, and no reading of desktop
// entries, so a handler of any form ("env VAR=1 browser %u" included) starts as the desktop
// starts it.  Behind an interface so that tests can stand in for the desktop.

#include <QString>
#include <QUrl>

namespace tovra {

// The address that opens `document`: a web address (http, https) as it stands, anything else as
// a local file (a path with spaces stays one document).
QUrl document_url(const QString& document);

class Browser {
 public:
  virtual ~Browser() = default;
  // Hands `document` to the browser; false when the desktop has no way to open it.
  virtual bool open(const QString& document) = 0;
};

// The browser in use: the desktop's unless a test has installed another.
Browser& browser();
// Installs `replacement` (not owned); nullptr restores the desktop's.
void set_browser(Browser* replacement);

}  // namespace tovra
