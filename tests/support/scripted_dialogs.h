#pragma once
// Dialogs answered by the test: file dialogs return queued answers (an empty answer is a
// cancel), and every message box is recorded instead of shown.

#include <QList>
#include <QStringList>

#include "widgets/dialogs.h"

struct ShownMessage {
  QString text;
  QString caption;
  tovra::MessageIcon icon;
};

class ScriptedDialogs : public tovra::UserDialogs {
 public:
  ScriptedDialogs() { tovra::set_dialogs(this); }
  ~ScriptedDialogs() override { tovra::set_dialogs(nullptr); }

  QList<QStringList> open_answers;
  QStringList save_answers;
  QList<tovra::FileRequest> requests;  // every file dialog asked for, in order
  QList<ShownMessage> messages;

  QStringList open_files(QWidget*, const tovra::FileRequest& request) override;
  QString save_file(QWidget*, const tovra::FileRequest& request) override;
  void message(QWidget*, const QString& text, const QString& caption, tovra::MessageIcon icon) override;
};
