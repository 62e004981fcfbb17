// Building the main window: its controls at their design positions, its menus and tool buttons,
// and the connection of every control to its handler.

#include "main/tovra_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

#include "imageset/batch_loading.h"
#include "main/globals.h"
#include "platform/interval_timer.h"
#include "platform/resources.h"
#include "widgets/application.h"
#include "widgets/image_canvas.h"
#include "widgets/image_list_box.h"
#include "widgets/key_preview.h"
#include "widgets/load_progress.h"

namespace {

// Builds the main window once and routes its events. The constructor creates the controls, then
// the menus, then connects both to the handlers, and hands over to FormCreate last, so that
// start-up code finds every widget made here in place. A click or menu choice mostly runs through
// on(), which calls a handler of the form inside tovra::guarded; commands that only change the
// zoom go straight to the canvas. Resizing and moving reach the form through eventFilter, and
// closing and destruction run FormClose and FormDestroy.
constexpr const char* window_caption = "Tovra Comparator. Version 0.1.2";

// Connects `signal` of `sender` to a handler of the form.  A failure raised by the handler goes
// to the default error box and the program goes on.
template <typename Sender, typename Signal>
void on(Ttovra_form* form, Sender* sender, Signal signal, void (Ttovra_form::*handler)()) {
  // The lambda takes no parameters, so Qt drops what the signal carries: clicked(bool),
  // toggled(bool) and textChanged(QString) all fit a handler without arguments, which has to read
  // the new state from the control. The form is also the context object, so the connection ends
  // with it.
  QObject::connect(sender, signal, form, [form, handler] { tovra::guarded([&] { (form->*handler)(); }); });
}

// The frame line of width 1 is drawn inside the given geometry, so a child that should leave it
// visible has to start at (1, 1) and be two pixels smaller each way. The parent owns the panel.
QFrame* make_panel(QWidget* parent, QRect geometry) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  panel->setGeometry(geometry);
  // A panel paints its own face, so that where it covers the image panel (the lower panel lies
  // over its bottom) neither the picture nor the image panel's edge shows through.
  panel->setAutoFillBackground(true);
  return panel;
}

QPushButton* make_button(QWidget* parent, const QString& caption, QRect geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

Ttovra_form::Ttovra_form(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  // Set before anything else is built, so that code reached during construction can already use
  // the global pointer. The form behind it is still incomplete then, and most of its control
  // pointers are null.
  tovra_form = this;
  // Comes before the first icon is asked for, here by window_icon and later by button_icon in
  // create_tool_buttons.
  tovra::init_resources();
  setWindowTitle(window_caption);
  setWindowIcon(tovra::window_icon());
  // The font is set before the controls exist; they inherit it from the window unless they set
  // their own, as the interval label does.
  QFont form_font = font();
  form_font.setPointSize(8);
  setFont(form_font);
  // This size is more than a first guess: load_settings takes the current frame size as the
  // default for a missing width or height. Without stored values and before the frame is known, it
  // starts from 696 by 534.
  resize(696, 534);
  move(11, 114);
  setAcceptDrops(true);
  create_controls();
  create_menus();
  connect_handlers();
  create_help_keys();
  // Key presses and releases carry the key as an argument, which on() cannot pass, so each is
  // wrapped in tovra::guarded by hand.
  key_preview = new tovra::KeyPreviewFilter(
      this, [this](int key) { tovra::guarded([&] { FormKeyDown(key); }); },
      [this](int key) { tovra::guarded([&] { FormKeyUp(key); }); });
  // Runs last because the settings it leads to touch check boxes, menu items and the interval
  // field, and the handlers of those controls must be connected by then.
  FormCreate(arguments);
}

Ttovra_form::~Ttovra_form() {
  // The child widgets are deleted by the base class after this body has ended, so FormDestroy can
  // still reach them.
  FormDestroy();
  // Cleared only if it still points here: a form constructed later has put itself in the global,
  // and destroying this one must not take that away.
  if (tovra_form == this) tovra_form = nullptr;
}

void Ttovra_form::create_controls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  client->installEventFilter(this);  // the client area's size drives the layout
  installEventFilter(this);          // the window frame, once known, settles the stored geometry

  // Created from bottom to top of the stacking order: where two overlap, the later covers.
  image_panel = make_panel(client, QRect(0, 24, 529, 425));
  Image_canvas = new tovra::ImageCanvas(image_panel);
  load_progress = new tovra::LoadProgress(image_panel);
  loader = new ProgressiveLoad(this);
  // Progress goes from the loader to the strip directly, while a click on Cancel goes back through
  // the form, whose cancel_load ends the load.
  connect(loader, &ProgressiveLoad::progressed, load_progress, &tovra::LoadProgress::report);
  connect(load_progress, &tovra::LoadProgress::cancel_clicked, this, [this] { cancel_load(); });
  // Fills the panel inside its one-pixel frame: 529 - 2 = 527 wide and 425 - 2 = 423 high.
  Image_canvas->setGeometry(1, 1, 527, 423);
  // A fitted copy suits one canvas size, so a change of the fitted size has the copies of the
  // whole set brought up to date.
  connect(Image_canvas, &tovra::ImageCanvas::fitted_size_changed, this, [this] { keep_display_copies(); });

  image_list_box = new tovra::ImageListBox(client);
  // Starts on the last pixel column of the image panel, which spans 0 to 528, so the two edges
  // share it. The right end, 528 + 160 = 688, is that of the upper panel.
  image_list_box->setGeometry(528, 24, 160, 457);

  create_playback_controls();

  upper_panel = make_panel(client, QRect(0, 0, 688, 25));
  create_tool_buttons();

  image_timer = new tovra::IntervalTimer(this);
}

void Ttovra_form::create_playback_controls() {
  lower_panel = make_panel(centralWidget(), QRect(0, 448, 521, 40));
  interval_label = new QLabel("Interval", lower_panel);
  interval_label->setGeometry(6, 11, 42, 14);
  QFont label_font = interval_label->font();
  label_font.setPixelSize(11);  // fits the label's place before the check box
  interval_label->setFont(label_font);
  msec_check = new QCheckBox("msecs", lower_panel);
  // The text is given before textChanged is connected, so it starts no handler. It agrees with the
  // unchecked unit box, for which load_settings also defaults to 1.
  interval_edit = new QLineEdit("1", lower_panel);
  interval_edit->setAcceptDrops(false);  // files dropped on it go to the window
  // The check box and the field have no geometry of their own until this call, which needs the
  // label, the box and the field to exist.
  place_interval_controls();
  // The six buttons are 40 wide and stand edge to edge, from 176 to 376 + 40 = 416.
  animate_left_button = make_button(lower_panel, "<<", QRect(176, 7, 40, 25));
  picture_left_button = make_button(lower_panel, "<", QRect(216, 7, 40, 25));
  stop_button = make_button(lower_panel, "stop", QRect(256, 7, 40, 25));
  picture_right_button = make_button(lower_panel, ">", QRect(296, 7, 40, 25));
  animate_right_button = make_button(lower_panel, ">>", QRect(336, 7, 40, 25));
  hide_button = make_button(lower_panel, "hide", QRect(376, 7, 40, 25));
  // Tab order as designed: the playback buttons first, then the field and the check box.
  setTabOrder(animate_left_button, picture_left_button);
  // Each call puts its second widget directly behind its first, so the chain has to be built from
  // front to back; another order of calls would give another tab order.
  setTabOrder(picture_left_button, stop_button);
  setTabOrder(stop_button, picture_right_button);
  setTabOrder(picture_right_button, animate_right_button);
  setTabOrder(animate_right_button, interval_edit);
  setTabOrder(interval_edit, msec_check);
  setTabOrder(msec_check, hide_button);
}

void Ttovra_form::create_tool_buttons() {
  // Holds the address of the form's member rather than a button, so that the loop below can create
  // the button and store it in that member.
  struct Spec {
    QToolButton** button;
    int left;
    const char* hint;  // empty for the two buttons that show no tool tip
    const char* picture;
  };
  // Buttons are 23 wide on a step of 24, and a new group starts 8 pixels further on: after 72 the
  // next place would be 96, but the delete button stands at 104. A button added in the middle
  // means moving all those to its right.
  const Spec specs[] = {
      {&open_images_button, 0, "Load Images", "open_images"},
      {&open_tva_button, 24, "Open image set alignment file", "open_tva"},
      {&save_tva_button, 48, "Save alignment configuration", "save_tva"},
      {&export_images_button, 72, "Export cropped images", "export_images"},
      {&delete_image_button, 104, "Delete selected images", "delete_image"},
      {&chain_images_button, 136, "Start setting image alignment points", "chain_images"},
      {&accept_frame_button, 160, "", "accept_frame"},
      {&cursor_button, 184, "", "cursor"},
      {&align_images_button, 208, "Align images", "align_images"},
      {&move_image_up_button, 240, "Move selected images up", "move_image_up"},
      {&move_image_down_button, 264, "Move selected images down", "move_image_down"},
  };
  for (const Spec& spec : specs) {
    auto* button = new QToolButton(upper_panel);
    button->setGeometry(spec.left, 0, 23, 22);
    button->setIcon(tovra::button_icon(spec.picture));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(spec.hint);
    // A click leaves the keyboard focus where it was, and the tool buttons stay out of the tab
    // order.
    button->setFocusPolicy(Qt::NoFocus);
    *spec.button = button;
  }
  // The cursor button shows the 23 x 23 glyphs of the two cursors, as large as the button allows.
  cursor_button->setIconSize(QSize(20, 20));
}

void Ttovra_form::create_menus() {
  main_menu = menuBar();
  file_menu = main_menu->addMenu("&File");
  open_files_item = file_menu->addAction("&Open images");
  open_files_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  open_tva_file_item = file_menu->addAction("Open &alignment file");
  // Stays empty here; update_recent_menu adds its items on the first call and from then on only
  // relabels, shows or hides them.
  recent_menu = file_menu->addMenu("&Recent alignment files");
  export_images_item = file_menu->addAction("&Export cropped images");
  export_animation_item = file_menu->addAction("Export a&nimation...");
  export_animation_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  export_view_animation_item = file_menu->addAction("Export animation of the &view...");
  export_view_animation_item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  save_project_item = file_menu->addAction("&Save alignment file");
  save_project_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  exit_item = file_menu->addAction("E&xit");

  edit_menu = main_menu->addMenu("&Edit");
  delete_images_item = edit_menu->addAction("&Delete selected");
  move_image_up_item = edit_menu->addAction("Move image &up");
  move_image_down_item = edit_menu->addAction("Move image &down");

  create_view_menu();

  align_menu = main_menu->addMenu("Align");
  select_align_points_item = align_menu->addAction("&Select alignment points");
  find_points_item = align_menu->addAction("&Find the other points");
  find_points_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  extended_cursor_item = align_menu->addAction("Toggle point/extended Cursor");
  accept_frame_item = align_menu->addAction("Accept frame");
  align_images_item = align_menu->addAction("&Align images");
  align_menu->addSeparator();
  mark_object_item = align_menu->addAction("&Mark moving object");
  mark_object_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  align_menu->addSeparator();
  snap_to_star_item = align_menu->addAction("Snap to star");
  snap_to_star_item->setCheckable(true);
  // Shows the initial state of the setting. Later changes from code go through set_snap_to_star,
  // which keeps the setting and the check mark together.
  snap_to_star_item->setChecked(capture.snap_to_star);
  subpixel_registration_item = align_menu->addAction("Sub-pixel registration");
  subpixel_registration_item->setCheckable(true);
  subpixel_registration_item->setChecked(capture.subpixel_registration);

  // Called once the View and Align menus exist, since these items belong there, and before Help is
  // added, so that Help remains behind any menu made here.
  create_review_items();
  create_sky_items();

  help_menu = main_menu->addMenu("&Help");
  about_item = help_menu->addAction("&About");
  contents_item = help_menu->addAction("Contents");
  morvane_menu_item = help_menu->addAction("What is Morvane");
  morvane_website_item = help_menu->addAction("Morvane Website");

  // Not part of the menu bar: connect_handlers pops it up over the image list. Its two items run
  // the same handlers as opening images and deleting the selected ones.
  item_list_menu = new QMenu(this);
  insert_item = item_list_menu->addAction("&Insert");
  delete_item = item_list_menu->addAction("&Delete");
}

// The View menu: how closely the canvas shows the picture.  Each command acts on the canvas's
// view alone, so its items go straight to the canvas.
void Ttovra_form::create_view_menu() {
  view_menu = main_menu->addMenu("&View");
  fit_to_window_item = view_menu->addAction("&Fit to window");
  fit_to_window_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  actual_size_item = view_menu->addAction("&Actual size");
  actual_size_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
  zoom_in_item = view_menu->addAction("Zoom &in");
  // On many keyboards the plus sign needs Shift; the second shortcut lets Ctrl with the unshifted
  // key zoom in too.
  zoom_in_item->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  zoom_out_item = view_menu->addAction("Zoom &out");
  zoom_out_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
  view_menu->addSeparator();
  stretch_item = view_menu->addAction("&Stretch...");
  stretch_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  same_stretch_item = view_menu->addAction("Same stretch for all &images");
  same_stretch_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  same_stretch_item->setCheckable(true);
  difference_item = view_menu->addAction("&Difference from reference");
  difference_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  difference_item->setCheckable(true);
  show_time_item = view_menu->addAction("Show &time");
  show_time_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  show_time_item->setCheckable(true);
  using C = tovra::ImageCanvas;
  // The canvas must exist by now, which is why create_controls runs before create_menus; with a
  // null receiver Qt would make no connection and merely print a warning.
  connect(fit_to_window_item, &QAction::triggered, Image_canvas, &C::fit_to_window);
  connect(actual_size_item, &QAction::triggered, Image_canvas, &C::actual_size);
  connect(zoom_in_item, &QAction::triggered, Image_canvas, &C::zoom_in);
  connect(zoom_out_item, &QAction::triggered, Image_canvas, &C::zoom_out);
}

void Ttovra_form::connect_handlers() {
  using F = Ttovra_form;
  // A command offered in several places has one handler, so a button, its menu item and the list's
  // own menu behave alike. A new way to reach a command needs just one more line here.
  on(this, open_images_button, &QToolButton::clicked, &F::add_buttonClick);
  on(this, open_files_item, &QAction::triggered, &F::add_buttonClick);
  on(this, insert_item, &QAction::triggered, &F::add_buttonClick);
  on(this, open_tva_button, &QToolButton::clicked, &F::read_buttonClick);
  on(this, open_tva_file_item, &QAction::triggered, &F::read_buttonClick);
  on(this, save_tva_button, &QToolButton::clicked, &F::write_buttonClick);
  on(this, save_project_item, &QAction::triggered, &F::write_buttonClick);
  on(this, export_images_button, &QToolButton::clicked, &F::export_buttonClick);
  on(this, export_images_item, &QAction::triggered, &F::export_buttonClick);
  on(this, exit_item, &QAction::triggered, &F::exit_itemClick);

  on(this, delete_image_button, &QToolButton::clicked, &F::delete_buttonClick);
  on(this, delete_images_item, &QAction::triggered, &F::delete_buttonClick);
  on(this, delete_item, &QAction::triggered, &F::delete_buttonClick);
  on(this, move_image_up_button, &QToolButton::clicked, &F::up_buttonClick);
  on(this, move_image_up_item, &QAction::triggered, &F::up_buttonClick);
  on(this, move_image_down_button, &QToolButton::clicked, &F::down_buttonClick);
  on(this, move_image_down_item, &QAction::triggered, &F::down_buttonClick);

  on(this, chain_images_button, &QToolButton::clicked, &F::chain_buttonClick);
  on(this, select_align_points_item, &QAction::triggered, &F::chain_buttonClick);
  on(this, find_points_item, &QAction::triggered, &F::find_points_itemClick);
  on(this, cursor_button, &QToolButton::clicked, &F::cursor_buttonClick);
  on(this, extended_cursor_item, &QAction::triggered, &F::cursor_buttonClick);
  on(this, accept_frame_button, &QToolButton::clicked, &F::accept_frame_buttonClick);
  on(this, accept_frame_item, &QAction::triggered, &F::accept_frame_buttonClick);
  on(this, align_images_button, &QToolButton::clicked, &F::align_buttonClick);
  on(this, align_images_item, &QAction::triggered, &F::align_buttonClick);
  // QAction::triggered comes from the user's choice and not from setChecked, so set_snap_to_star
  // can update the check mark without running this handler again. Qt has already flipped the mark
  // when the handler runs.
  on(this, snap_to_star_item, &QAction::triggered, &F::snap_to_star_itemClick);
  on(this, subpixel_registration_item, &QAction::triggered, &F::subpixel_registration_itemClick);

  on(this, about_item, &QAction::triggered, &F::about_itemClick);
  on(this, contents_item, &QAction::triggered, &F::contents_itemClick);
  on(this, morvane_menu_item, &QAction::triggered, &F::morvane_menu_itemClick);
  on(this, morvane_website_item, &QAction::triggered, &F::morvane_website_itemClick);

  on(this, animate_left_button, &QPushButton::clicked, &F::animate_left_buttonClick);
  on(this, picture_left_button, &QPushButton::clicked, &F::picture_left_buttonClick);
  on(this, stop_button, &QPushButton::clicked, &F::stop_buttonClick);
  on(this, picture_right_button, &QPushButton::clicked, &F::picture_right_buttonClick);
  on(this, animate_right_button, &QPushButton::clicked, &F::animate_right_buttonClick);
  on(this, hide_button, &QPushButton::clicked, &F::hide_buttonClick);
  // Unlike a menu item's triggered, toggled is also sent when code changes the box. load_settings
  // therefore runs this handler when it checks the box, and sets the interval text afterwards so
  // that the stored number stands.
  on(this, msec_check, &QCheckBox::toggled, &F::msec_checkClick);
  // textChanged follows setText as well as typing, so the handler also runs when load_settings
  // fills in the field, and it sees half-typed and empty text.
  on(this, interval_edit, &QLineEdit::textChanged, &F::interval_editChange);
  on(this, image_timer, &tovra::IntervalTimer::timeout, &F::image_timerTimer);

  on(this, image_list_box, &tovra::ImageListBox::user_click, &F::image_list_boxClick);
  // Signals whose arguments the handler needs bypass on() and call tovra::guarded themselves.
  connect(image_list_box, &tovra::ImageListBox::mouse_down, this, [this](Qt::MouseButton button, QPoint at) {
    tovra::guarded([&] { image_list_boxMouseDown(button, at); });
  });
  // The list reports the position relative to its viewport, while popup wants screen coordinates.
  // popup returns at once, and the chosen item acts through its own connection.
  connect(image_list_box, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { item_list_menu->popup(image_list_box->viewport()->mapToGlobal(at)); });

  connect(Image_canvas, &tovra::ImageCanvas::mouse_pressed, this, [this](Qt::MouseButton button, QPoint at) {
    tovra::guarded([&] { Image_canvasMouseDown(button, at); });
  });
  connect(Image_canvas, &tovra::ImageCanvas::mouse_moved, this,
          [this](QPoint at) { tovra::guarded([&] { Image_canvasMouseMove(at); }); });
  on(this, Image_canvas, &tovra::ImageCanvas::clicked, &F::Image_canvasClick);
  // The canvas gets a function rather than a value, because the answer changes with what a left
  // click means at the moment.
  Image_canvas->set_left_drag_rule([this] { return left_drag_pans(); });
  // The tests run in this order for a reason: a null record ends them at once, and the serial
  // shows whether the canvas still holds the picture that was shown for the record, so that the
  // marks of one image are not drawn over another. paint_overlays gets the record only after
  // in_set has found it.
  Image_canvas->set_overlay([this](QPainter& painter, const tovra::CanvasView& view) {
    // A record deleted while its picture still shows has no marks to draw.
    if (display.shown_record && display.shown_serial == Image_canvas->picture_serial() &&
        in_set(display.shown_record))
      paint_overlays(painter, view, display.shown_record);
  });
  connect_display_handlers();
  connect_review_handlers();
  connect_object_handlers();
  connect_sky_handlers();
  create_solve_items();
}

// Closing is separate from destruction: the destructor sends no close event, so work that must
// happen on closing belongs in FormClose.
void Ttovra_form::closeEvent(QCloseEvent* event) {
  // A failure while closing is shown, and the window closes all the same.
  tovra::guarded([&] { FormClose(); });
  event->accept();
}

bool Ttovra_form::eventFilter(QObject* watched, QEvent* event) {
  // The client area is watched rather than the window because its size is what remains for the
  // controls beside the menu bar.
  if (watched == centralWidget() && event->type() == QEvent::Resize) tovra::guarded([&] { FormResize(); });
  // settle_outer_geometry returns at once while the frame is unknown or nothing is pending. With a
  // frame adding 16 by 39, a stored outer size of 800 by 600 is first applied to the inside and
  // then corrected here to 784 by 561. That correction raises further move and resize events,
  // which end at once because the pending geometry is cleared before it is applied.
  if (watched == this &&
      (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize))
    settle_outer_geometry();
  // Neither case above consumes the event, so the client area and the window still handle it
  // themselves.
  return QMainWindow::eventFilter(watched, event);
}
