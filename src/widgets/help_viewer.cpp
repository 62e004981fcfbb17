/*
 * Turns a help context number into an anchor name and shows the help document there in a reused
 * text browser, or a plain note if the file is missing.
 */
#include "widgets/help_viewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tovra {

QString help_anchor(int context) {
  return context == 0 ? QString("contents") : QString::number(context);
}

// Qt::Window makes this a separate top-level window although it has a parent, which still deletes
// it.
HelpViewer::HelpViewer(QWidget* owner) : QWidget(owner, Qt::Window), text_(new QTextBrowser(this)) {
  setWindowTitle("Tovra Comparator Help");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  text_->setOpenExternalLinks(false);
  resize(640, 560);
}

void HelpViewer::show_topic(const QString& help_file, int context) {
  if (QFileInfo(help_file).isFile()) {
    QUrl url = QUrl::fromLocalFile(help_file);
    url.setFragment(help_anchor(context));
    // The document is HTML whatever its name ends in.
    text_->setSource(url, QTextDocument::HtmlResource);
    text_->scrollToAnchor(help_anchor(context));
  } else {
    // Drops any earlier document's address, so the browser's source doesn't name a file while the
    // note is shown.
    text_->setSource(QUrl());
    text_->setPlainText("The help file " + help_file + " could not be found.");
  }
  // For a window already open behind others show() changes nothing; raise() and activateWindow()
  // bring it forward.
  show();
  raise();
  activateWindow();
}

}  // namespace tovra
