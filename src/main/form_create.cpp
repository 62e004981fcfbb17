// The main window's creation, closing and destruction, and the About and Exit commands.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

#include "about/about_box.h"
#include "codecs/picture_codec.h"
#include "imageset/batch_loading.h"
#include "imaging/picture.h"
#include "main/globals.h"
#include "main/tovra_form.h"
#include "pictures/pictures.h"
#include "platform/install_paths.h"
#include "platform/interval_timer.h"
#include "platform/resources.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"

void Ttovra_form::FormCreate(const QStringList& arguments) {
  Image_canvas->setCursor(Qt::ArrowCursor);
  point_glyph = tovra::load_glyph("cross");
  frame_glyph = tovra::load_glyph("frame");
  set = ImageSetState{};
  frame.frame_index = -1;
  playback.slide_show = false;
  set.clear_aligned();
  image_timer->set_enabled(false);
  playback.play_backwards = false;
  playback.interval_scale = msec_check->isChecked() ? 1 : 1000;
  resizing = false;
  controls_hidden = false;
  centre_on_primary_screen();
  capture = CaptureState{};
  const QString program = QCoreApplication::applicationFilePath();
  places.exe_dir = program.isEmpty() ? QString() : QFileInfo(program).absolutePath() + "/";
  // The documents lie beside the program, or in share/tovra/ when it is installed.
  places.documents_dir = tovra::documents_dir(places.exe_dir);
  help_file = places.documents_dir + "tovra.hlp";
  frame.cursor_mode = 1;
  frame.frame_fixed = true;
  frame.dragging = false;
  frame.grabbed_edges = 0;
  frame.hover_edges = 0;
  frame.key_up = true;
  // The canvas starts with the splash picture.
  try {
    Image_canvas->set_picture(tovra::decode_picture(tovra::PictureKind::jpeg, tovra::splash_jpeg()).raster());
  } catch (const tovra::PictureError&) {
  }
  update_cursor_controls();
  update_find_points_enabled();
  load_settings();
  default_x = 320;
  default_y = 240;
  if (!arguments.isEmpty()) tovra::guarded([&] { open_command_line(arguments); });
}

void Ttovra_form::centre_on_primary_screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize outer = frameGeometry().size();
  const QRect area = screen->geometry();
  move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void Ttovra_form::FormClose() {
  // A load under way ends with the window: what it loaded stays until the window goes.
  cancel_load();
  if (playback.slide_show) stop_slide_show();
  save_settings();
}

void Ttovra_form::FormDestroy() {
  // A load under way is given up first, so that nothing joins the set while it is released.
  delete loader;
  loader = nullptr;
  // The records are released with their pictures along the load-order chain.
  while (t_picture* record = set.first_picture) {
    set.first_picture = record->next;
    delete record;
  }
  set.clear_aligned();
}

void Ttovra_form::about_itemClick() {
  if (AboutBox && AboutBox->about_open) return;
  delete AboutBox;
  AboutBox = new TAboutBox(this);
}

void Ttovra_form::exit_itemClick() {
  close();
}
