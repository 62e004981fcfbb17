#pragma once
// Dialogs answered by the test: file dialogs return queued answers (an empty answer is a
// cancel), every message box is recorded instead of shown, and progress boxes record what they
// are told and cancel where the test says.

#include <QList>
#include <QStringList>

#include "widgets/dialogs.h"

struct ShownMessage {
  QString text;
  QString caption;
  tovra::MessageIcon icon;
  bool over_progress = false;  // shown while a progress box was still open
};

class ScriptedDialogs : public tovra::UserDialogs {
 public:
  ScriptedDialogs() { tovra::set_dialogs(this); }
  ~ScriptedDialogs() override { tovra::set_dialogs(nullptr); }

  QList<QStringList> open_answers;
  QStringList save_answers;
  QList<tovra::FileRequest> requests;        // every file dialog asked for, in order
  QList<std::optional<int>> number_answers;  // an empty queue takes the proposed number
  QList<tovra::NumberRequest> number_requests;
  QList<ShownMessage> messages;
  QStringList progress_texts;  // every distinct text a progress box was given, in order
  int cancel_at = -1;          // a progress box cancels once this many steps are done; -1 never
  int open_progress = 0;       // progress boxes not yet closed

  QStringList open_files(QWidget*, const tovra::FileRequest& request) override;
  QString save_file(QWidget*, const tovra::FileRequest& request) override;
  std::optional<int> number(QWidget*, const tovra::NumberRequest& request) override;
  void message(QWidget*, const QString& text, const QString& caption, tovra::MessageIcon icon) override;
  std::unique_ptr<tovra::Progress> progress(QWidget*, const QString& title, int steps) override;
};
