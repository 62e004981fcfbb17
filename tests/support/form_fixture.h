#pragma once
// A main window holding a small set of pictures loaded through the open command, with the
// dialogs answered by the test.  Picture i is named after the i-th letter ("a.bmp", "b.bmp", ...)
// and is 10 + i pixels wide, so the canvas tells which picture it shows.

#include <QTemporaryDir>

#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"

struct FormFixture {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  Ttovra_form form;

  explicit FormFixture(int images) {
    QStringList files;
    for (int i = 0; i < images; ++i)
      files << write_picture(dir.filePath(QString(QChar('a' + i)) + ".bmp"), 10 + i, 8);
    if (images == 0) return;
    dialogs.open_answers << files;
    form.add_buttonClick();
    form.finish_loading();
    dialogs.requests.clear();
  }

  // Makes entry `index` current, as a click on the list does.
  void click_entry(int index) {
    form.image_list_box->setCurrentRow(index);
    form.image_list_boxClick();
  }
  // Selects exactly the entries `rows`.
  void select(const QList<int>& rows) {
    form.image_list_box->clearSelection();
    for (int row : rows) form.image_list_box->item(row)->setSelected(true);
  }
  // Which picture the canvas shows, by its width; -1 or less for none of the set.
  int shown_picture() const { return form.Image_canvas->picture().width() - 10; }
  QList<int> selected_rows() const {
    QList<int> rows;
    for (int i = 0; i < form.image_list_box->count(); ++i)
      if (form.image_list_box->item(i)->isSelected()) rows << i;
    return rows;
  }
  // The list as letters, a selected entry in upper case: "aBCd".
  QString list_letters() const {
    QString letters;
    for (int i = 0; i < form.image_list_box->count(); ++i) {
      const QChar letter = form.image_list_box->item(i)->text().at(0);
      letters += form.image_list_box->item(i)->isSelected() ? letter.toUpper() : letter;
    }
    return letters;
  }
  // The record named `letter`.
  t_picture* record(char letter) const {
    for (t_picture* r = form.set.first_picture; r; r = r->next)
      if (r->name.at(0) == QChar(letter)) return r;
    return nullptr;
  }
  // The load-order chain as letters, checking the back links on the way.
  QString load_order() const {
    QString letters;
    const t_picture* before = nullptr;
    for (const t_picture* r = form.set.first_picture; r; before = r, r = r->next) {
      if (r->prev != before) return "broken at " + r->name;
      letters += r->name.at(0);
    }
    return letters;
  }
  // The aligned chain as letters, checking the back links and the last end on the way.
  QString aligned_order() const {
    QString letters;
    const t_picture* before = nullptr;
    for (const t_picture* r = form.set.first_aligned; r; before = r, r = r->next_aligned) {
      if (r->prev_aligned != before) return "broken at " + r->name;
      letters += r->name.at(0);
    }
    if (before != form.set.last_aligned) return "last end misplaced";
    return letters;
  }
  // Puts the records named by `letters` on the aligned chain in that order.
  void align(const char* letters) {
    t_picture* before = nullptr;
    for (const char* l = letters; *l; ++l) {
      t_picture* r = record(*l);
      r->aligned = true;
      r->prev_aligned = before;
      if (before) before->next_aligned = r;
      before = r;
    }
    form.set.first_aligned = record(letters[0]);
    form.set.last_aligned = before;
  }
};
