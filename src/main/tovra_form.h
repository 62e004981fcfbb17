#pragma once
// The main window: every control of the program, the state of each subsystem, and the handlers
// through which the subsystems are reached.  Each handler is defined in the folder of the
// subsystem that owns it (src/playback/ defines the playback handlers, and so on).

#include <QMainWindow>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "alignment/alignment_state.h"
#include "imageset/image_set_state.h"
#include "imaging/object_motion.h"
#include "main/places_state.h"
#include "objects/object_state.h"
#include "playback/playback_state.h"
#include "review/review_state.h"
#include "sky/sky_state.h"
#include "stretch/display_state.h"

namespace tovra {
class Picture;
struct PixelMap;
}  // namespace tovra

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QPushButton;
class QToolButton;
class QAction;
class TAboutBox;
class t_picture;
class ProgressiveLoad;

namespace tovra {
class HelpViewer;
class Picture;
class ImageCanvas;
class IniFile;
class ImageListBox;
class IntervalTimer;
class KeyPreviewFilter;
class LoadProgress;
struct CanvasView;
class StretchWindow;
}  // namespace tovra

class Ttovra_form : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window with its controls and runs FormCreate.  `arguments` are the command-line
  // arguments after the program's own path; the first names an alignment file to read.
  explicit Ttovra_form(const QStringList& arguments = {}, QWidget* parent = nullptr);
  ~Ttovra_form() override;

  // Controls.  Public so that tests can drive them as a user would.
  QFrame* upper_panel = nullptr;
  QFrame* image_panel = nullptr;
  tovra::ImageCanvas* Image_canvas = nullptr;
  tovra::ImageListBox* image_list_box = nullptr;
  QFrame* lower_panel = nullptr;
  QLabel* interval_label = nullptr;
  QCheckBox* msec_check = nullptr;
  QLineEdit* interval_edit = nullptr;
  QPushButton* animate_left_button = nullptr;
  QPushButton* picture_left_button = nullptr;
  QPushButton* stop_button = nullptr;
  QPushButton* picture_right_button = nullptr;
  QPushButton* animate_right_button = nullptr;
  QPushButton* hide_button = nullptr;
  tovra::IntervalTimer* image_timer = nullptr;

  QToolButton* open_images_button = nullptr;
  QToolButton* open_tva_button = nullptr;
  QToolButton* save_tva_button = nullptr;
  QToolButton* export_images_button = nullptr;
  QToolButton* delete_image_button = nullptr;
  QToolButton* chain_images_button = nullptr;
  QToolButton* accept_frame_button = nullptr;
  QToolButton* cursor_button = nullptr;
  QToolButton* align_images_button = nullptr;
  QToolButton* move_image_up_button = nullptr;
  QToolButton* move_image_down_button = nullptr;

  QMenuBar* main_menu = nullptr;
  QMenu* file_menu = nullptr;
  QAction* open_files_item = nullptr;
  QAction* open_tva_file_item = nullptr;
  QMenu* recent_menu = nullptr;  // the alignment files opened or saved last
  QAction* export_images_item = nullptr;
  QAction* save_project_item = nullptr;
  QAction* exit_item = nullptr;
  QMenu* edit_menu = nullptr;
  QAction* delete_images_item = nullptr;
  QAction* move_image_up_item = nullptr;
  QAction* move_image_down_item = nullptr;
  QMenu* view_menu = nullptr;
  QAction* fit_to_window_item = nullptr;
  QAction* actual_size_item = nullptr;
  QAction* zoom_in_item = nullptr;
  QAction* zoom_out_item = nullptr;
  QMenu* align_menu = nullptr;
  QAction* select_align_points_item = nullptr;
  QAction* find_points_item = nullptr;
  QAction* extended_cursor_item = nullptr;
  QAction* accept_frame_item = nullptr;
  QAction* align_images_item = nullptr;
  QAction* snap_to_star_item = nullptr;
  QAction* subpixel_registration_item = nullptr;  // Align, Sub-pixel registration (checked)
  // Items of the set's review: the stretch, the difference view, the times, object marks and the
  // animated export.
  QAction* stretch_item = nullptr;           // View, Stretch... (Ctrl+H)
  QAction* same_stretch_item = nullptr;      // View, Same stretch for all images (Ctrl+L)
  QAction* difference_item = nullptr;        // View, Difference from reference (Ctrl+D)
  QAction* show_time_item = nullptr;         // View, Show time (Ctrl+T)
  QAction* mark_object_item = nullptr;       // Align, Mark moving object (Ctrl+M)
  QAction* export_animation_item = nullptr;  // File, Export animation... (Ctrl+G)
  QAction* header_item = nullptr;            // View, Header (Ctrl+I)
  QAction* report_item = nullptr;            // Align, Report observations...
  QAction* report_details_item = nullptr;    // Align, Observer and object...
  QMenu* help_menu = nullptr;
  QAction* about_item = nullptr;
  QAction* contents_item = nullptr;
  QAction* morvane_menu_item = nullptr;
  QAction* morvane_website_item = nullptr;
  QMenu* item_list_menu = nullptr;
  QAction* insert_item = nullptr;
  QAction* delete_item = nullptr;

  // State, grouped by the subsystem that owns it.
  ImageSetState set;
  PlaybackState playback;
  CaptureState capture;
  CropState crop;
  FrameState frame;
  PlacesState places;
  DisplayState display;
  ReviewState review;
  ObjectState objects;
  SkyState sky;
  bool resizing = false;
  bool controls_hidden = false;
  int default_x = 320;
  int default_y = 240;
  QPixmap point_glyph;
  QPixmap frame_glyph;
  QString help_file;  // the window's own help document, with its full path
  TAboutBox* AboutBox = nullptr;

  // Start-up, closing (main/).
  void FormCreate(const QStringList& arguments);
  void FormClose();
  void FormDestroy();
  void about_itemClick();
  void exit_itemClick();

  // Settings (main/settings.cpp).
  void load_settings();
  void save_settings();
  void set_outer_size(QSize outer);      // the size including the window frame
  void place_outer(const QRect& outer);  // size and position including the window frame
  void settle_outer_geometry();          // once the frame is known, places the stored geometry again
  std::optional<QRect> pending_outer;    // the stored geometry, until the frame is known
  void set_cursor_mode(int mode);        // mode 2 the extended cursor, any other the point cursor
  void read_recent_files(const tovra::IniFile& settings_file);

  // Window layout (main/layout.cpp).
  void FormResize();
  void resize_form();
  // The part of the canvas that the lower panel leaves in view, in the image panel's coordinates.
  QRect visible_canvas_area() const;
  void change_controls(bool value);
  void hide_buttonClick();
  void Image_canvasClick();
  void update_minimum_size();      // the smallest window: outer width 605, client height 101
  void place_interval_controls();  // the interval's label, unit box and field side by side

  // Help and web documents (main/help.cpp).
  void contents_itemClick();
  void morvane_menu_itemClick();
  void morvane_website_itemClick();
  void ViewDocument(const QString& document);
  void show_help(int context);  // 0 for the contents
  void create_help_keys();
  tovra::HelpViewer* help_viewer = nullptr;

  // Showing and loading images (imageset/).
  void show_image();
  void show_record(const t_picture* record);  // the record's picture on the canvas, as the view shows it
  void keep_display_copy(const t_picture* record,
                         bool first = false);  // its fitted copy, made in the background
  void keep_display_copies();                  // every image's fitted copy, the shown image's first
  void update_current_picture();
  std::optional<QPointF> view_anchor(const t_picture* record) const;  // the point a zoomed view keeps
  void update_list_enabled();  // enabled unless playback runs or an extended-cursor run holds it
  void image_list_boxClick();
  void add_buttonClick();
  void open_image_files(const QStringList& files);  // what add_buttonClick does with the chosen files
  void load_image(const QString& path);
  // The record part of load_image: `picture`, loaded from `path`, joins the set as its last image,
  // and its fitted copy is asked for unless `fitted_copy` is false (a picture cut at once, whose
  // copy is asked for once it is cut).
  void append_image(const QString& path, std::unique_ptr<tovra::Picture> picture, bool fitted_copy = true);
  // Loads `paths` while the window goes on (imageset/loading.cpp): `use` makes each picture join
  // the set, in order; the first to join is shown at once, and the user may step and play through
  // those in while the rest load.  Progress shows in a strip over the canvas, with Cancel.  A
  // failure ends the load there and shows its error box; `completed` runs only when every file
  // is in.
  void load_in_order(const QStringList& paths, std::function<void(int, std::unique_ptr<tovra::Picture>)> use,
                     std::function<void()> completed);
  bool loading() const;
  void cancel_load();
  void finish_loading();  // runs the event loop until the load under way has ended
  // While a load runs, tells the user that the command has to wait for it, and returns true.
  bool refuse_while_loading();
  void join_loaded_image();  // after each use: the first of the load is shown
  ProgressiveLoad* loader = nullptr;
  tovra::LoadProgress* load_progress = nullptr;
  const t_picture* shown_by_load = nullptr;  // the image the load under way showed, if any

  // Editing the list (imageset/editing.cpp).
  void delete_images(bool all);
  void delete_buttonClick();
  void up_buttonClick();
  void down_buttonClick();
  void image_list_boxMouseDown(Qt::MouseButton button, QPoint position);
  void move_selected(int step);  // up (-1) or down (+1), for the two buttons above

  // Stepping and playback (playback/).
  void parse_interval();
  void start_timer();
  void stop_slide_show();
  void next_image();
  void last_image();
  void msec_checkClick();
  void interval_editChange();
  void picture_right_buttonClick();
  void picture_left_buttonClick();
  void animate_right_buttonClick();
  void animate_left_buttonClick();
  void stop_buttonClick();
  void image_timerTimer();

  // Point capture, cropping and the crop frame (alignment/).
  void chain_buttonClick();
  void start_chaining();
  void chain_alignment();
  void accept_frame(int x, int y);
  void Image_canvasMouseDown(Qt::MouseButton button, QPoint position);
  void align_buttonClick();
  void align_image(t_picture* record);
  void draw_frame();
  void fit_frame(int& x, int& y);
  void refresh_frame(int x, int y);
  void cursor_buttonClick();
  void update_cursor_controls();  // the accept button and the cursor button's glyph follow the mode
  void accept_frame_buttonClick();
  void Image_canvasMouseMove(QPoint position);
  void canvas_frame_click();    // the crop-frame branch of a click on the canvas
  int hover_tolerance() const;  // how near an edge the mouse must come, in picture pixels
  void FormKeyDown(int key);
  void FormKeyUp(int key);
  void start_frame_editing();
  void snap_to_star_itemClick();
  void set_snap_to_star(bool on);  // the setting and its menu item's check mark
  void subpixel_registration_itemClick();
  void set_subpixel_registration(bool on);  // the setting and its menu item's check mark
  bool left_drag_pans() const;              // a left drag moves the view where a left click means nothing
  void end_capture_run();                   // the run's end: frame removed, list enabled, default cursor
  void follow_lost_target();                // the awaited record left the set: go on as a right click does
  bool in_set(const t_picture* record) const;
  bool cut_record(t_picture* record);  // the cut of align_image, without showing it
  // Makes `picture`, the resampling of the record's picture through `map`, its cut.
  void take_resampling(t_picture* record, tovra::Picture picture, const tovra::PixelMap& map);

  // Finding the reference star in the images that wait for their points (alignment/find_points.cpp).
  void find_points_itemClick();
  bool can_find_points() const;  // a run waits for a point and its first image has one
  void update_find_points_enabled();
  // The list index from `from` on that the run offers next: `from` itself, or after the program
  // found points in this run, the first image there still without a point.
  int next_to_offer(int from) const;

  // Alignment file and export (files/).
  void read_buttonClick();
  void write_buttonClick();
  void read_file(const QString& file_name);
  void export_buttonClick();
  QStringList export_images(const QString& chosen);  // the export to a chosen name; the names written
  // Throws, naming the file, when one of `targets` is a picture of the loaded set: the program
  // never writes over the pictures it shows.  `consequence` ends the message ("Nothing was exported.").
  void refuse_to_replace_pictures(const QStringList& targets, const QString& consequence) const;
  void read_pictures(std::shared_ptr<const tovra::IniFile> ini, const QString& dir, int last,
                     std::function<void()> completed);

  // Files handed over by the desktop: dropped, named on the command line, recent (main/).
  void open_command_line(const QStringList& arguments);
  void open_dropped_files(const QStringList& files);
  void open_alignment_file(const QString& file_name);  // as Open alignment file, without the dialog
  void remember_alignment_file(const QString& file_name);
  void update_recent_menu();
  static constexpr int recent_limit = 6;  // alignment files on the menu and in the settings

  // The record of list entry `index`.
  t_picture* record_at(int index) const;

  // The set's stretch and the difference view (stretch/).
  void connect_display_handlers();
  // The picture of `record` as the canvas shows it: through the set's stretch, or as its
  // difference from the reference image, when these are on.
  tovra::Picture shown_picture(const t_picture* record) const;
  tovra::Picture difference_for(const tovra::Picture& own, const tovra::Picture& reference) const;
  void make_difference_ahead(const t_picture* shown) const;  // the next step's difference, on a thread
  // What the canvas draws over the picture of `record`, at `view`.
  void paint_overlays(QPainter& painter, const tovra::CanvasView& view, const t_picture* record) const;
  tovra::StretchWindow* stretch_window = nullptr;
  void stretch_itemClick();
  void set_same_stretch(bool on);     // the setting, its menu item and the Stretch window's check
  void set_relative_to_sky(bool on);  // the set's one stretch relative to each image's sky, or absolute
  void difference_itemClick();
  void stretch_chosen(const tovra::Stretch& physical);  // a marker moved or Auto in the Stretch window
  void update_stretch_window();                         // the histogram and markers of the picture shown
  void update_view_items();                   // the difference view is offered for cuts of one size only
  const t_picture* reference_record() const;  // the first aligned image, else the first in the list
  // Physical values; none for a picture that cannot be stretched (icons, metafiles).
  std::optional<tovra::Stretch> current_stretch(const t_picture* record) const;

  // Exposure times on the canvas, keyboard review and the animated export (review/).
  void create_review_items();
  void connect_review_handlers();
  void paint_time_overlay(QPainter& painter, const tovra::CanvasView& view, const t_picture* record) const;
  void note_exposure_time(t_picture* record);  // reads the time stamp of a record joining the set
  void show_time_itemClick();
  int list_place(const t_picture* record) const;  // the record's list index, or -1 when not listed
  // The Play menu: the playback buttons and the deletion of the shown image, from the keyboard.
  QMenu* play_menu = nullptr;
  QAction* previous_image_item = nullptr;  // Ctrl+,
  QAction* next_image_item = nullptr;      // Ctrl+.
  QAction* play_backward_item = nullptr;   // Ctrl+Shift+P
  QAction* play_forward_item = nullptr;    // Ctrl+P
  QAction* stop_item = nullptr;            // Esc
  QAction* delete_shown_item = nullptr;    // Ctrl+Del
  void create_play_menu();
  // Steps by a Play key through `step`, unless the press repeats a held key and was made before the
  // last step showed (it queued up while the window was busy).
  void step_by_key(void (Ttovra_form::*step)());
  void delete_shown_imageClick();
  // File, Export animation: the set in list order as an animated GIF, each frame as the canvas
  // shows it with its overlays.
  void export_animation_itemClick();
  bool export_animation_to(const QString& path, int width);  // false when cancelled
  QImage animation_frame(const t_picture* record, QSize size) const;
  // File, Export animation of the view: the same for the part of the pictures in view, at the
  // canvas's zoom and place.
  QAction* export_view_animation_item = nullptr;  // File, Export animation of the view... (Ctrl+Shift+G)
  void export_view_animation_itemClick();
  bool export_view_animation_to(const QString& path, int width);  // false when cancelled
  QRect animation_view_region() const;  // the canvas pixels that show the picture, below the panel
  tovra::CanvasView record_view(const t_picture* record, QSize picture) const;
  QImage view_frame(const t_picture* record, const QRect& region, QSize size) const;
  QString ask_animation(int full_width, const QString& source);
  using FrameMaker = std::function<QImage(const t_picture* record, QSize size)>;
  bool write_animation(const QString& path, QSize full_size, int width, const FrameMaker& make);

  // Marks of a moving object (objects/).
  void connect_object_handlers();
  void paint_object_marks(QPainter& painter, const tovra::CanvasView& view, const t_picture* record) const;
  void mark_object_itemClick();  // starts a marking run, or ends the one that goes on
  void start_object_run();       // clears the marks and offers the first image
  void end_object_run();
  void offer_object_image(int index);
  void object_canvasMouseDown(Qt::MouseButton button, QPoint position);
  // The marks of the set in list order, placed in the pixels of `record`'s picture as shown: through
  // the alignment points when both images have one, as they are when neither has.
  std::vector<tovra::ObjectMark> object_track(const t_picture* record) const;
  // The lines the canvas writes in its lower left corner over `record`: the run's prompt, the motion.
  QStringList object_text(const t_picture* record) const;
  // The part of the canvas in view: the lower panel covers its bottom while the controls show.
  QRect seen_canvas_rect() const;

  // Sky coordinates: the status line, the header window and the report of observations (sky/).
  void create_sky_items();
  void connect_sky_handlers();
  void update_status_line(QPoint canvas_position);
  void follow_shown_record();  // the status line and the header window follow the image shown
  void header_itemClick();
  void update_header_window();  // the header of the image shown, while the window is open
  void report_itemClick();
  bool report_details_itemClick();  // asks for the observer and the object; false when cancelled
  // Writes the report of the marked images to `path` (ADES PSV for a name ending in .psv, else
  // 80-column lines); throws with a message naming what is missing.
  void write_report(const QString& path) const;
  // Plate solving (sky/): Align, Solve sky position...
  QAction* solve_sky_item = nullptr;
  void create_solve_items();
  void solve_sky_itemClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void create_controls();
  void create_tool_buttons();
  void create_menus();
  void create_view_menu();
  void create_playback_controls();
  void connect_handlers();
  void centre_on_primary_screen();

  tovra::KeyPreviewFilter* key_preview = nullptr;
};
