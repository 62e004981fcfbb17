#pragma once
// The drawing state of a Windows device context as metafile players need it: the objects a
// metafile creates (pens, brushes, fonts), what is selected, colours and modes, the mapping
// from logical units to the raster, the clip and the stack of saved states.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QTransform>
#include <optional>
#include <variant>
#include <vector>

namespace tovra::gdi {

struct Pen {
  int style = 0;  // PS_SOLID; 5 is PS_NULL
  double width = 0;
  QColor color = Qt::black;
};

struct Brush {
  int style = 0;  // BS_SOLID; 1 is BS_NULL, 2 hatched, 3 and 5 patterns
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};

struct Font {
  QString face;
  int height = 0;  // negative: the character height; positive: the cell height
  int width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strike_out = false;
};

// A slot of the object table; a region or palette only keeps its slot taken.
struct Region {
  QPainterPath path;
};
struct Placeholder {};
using Object = std::variant<std::monostate, Pen, Brush, Font, Region, Placeholder>;

// The mapping modes: text maps one logical unit to one device pixel; the fixed metric and
// English modes have y growing upwards.
enum class MapMode { text = 1, lometric, himetric, loenglish, hienglish, twips, isotropic, anisotropic };

struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  QColor text_color = Qt::black;
  QColor background_color = Qt::white;
  bool opaque_background = true;
  int text_align = 0;
  bool winding_fill = false;
  bool arcs_clockwise = false;
  MapMode map_mode = MapMode::text;
  QTransform world;  // world to page space, enhanced metafiles only
  QPointF window_org, window_ext{1, 1};
  QPointF viewport_org, viewport_ext{1, 1};
  QPointF position;                  // the current position, in logical units
  std::optional<QPainterPath> clip;  // in raster pixels
};

// How device pixels of the picture's reference device land on the raster, and the device's
// pixels per millimetre for the fixed mapping modes.
struct DeviceFrame {
  QTransform device_to_raster;
  QPointF pixels_per_mm{96 / 25.4, 96 / 25.4};
};

// The device context of one playback.
class DeviceContext {
 public:
  // A Windows metafile: the logical rectangle at `frame_org` of `frame_ext` fills the raster,
  // as a caller's window and viewport would set it before playing the file.
  DeviceContext(QPointF frame_org, QPointF frame_ext, QSize raster);
  // An enhanced metafile: logical units start as device pixels of the reference device.
  explicit DeviceContext(const DeviceFrame& frame);

  DcState state;

  // Logical units to raster pixels, and device pixels to raster pixels.
  QTransform transform() const;
  const QTransform& device_to_raster() const { return frame_.device_to_raster; }
  QPointF map(QPointF logical) const { return transform().map(logical); }
  QRectF map_rect(QPointF a, QPointF b) const;
  // A length along x (or y) in logical units, in pixels.
  double map_width(double logical) const;
  double map_height(double logical) const;

  void save();
  // Restores the state `relative` saves back (negative), or the saved state number `relative`.
  void restore(int relative);

  // The object table: a new object takes the lowest free slot.
  void set_table_size(int size);
  void create(Object object);
  // Enhanced metafiles name the slot of each object they create.
  void create_at(uint32_t index, Object object);
  // Selects a created object, or a stock object when the index has its high bit set.
  void select(uint32_t index);
  void remove(uint32_t index);
  const Object* object(uint32_t index) const;

  QPen qt_pen() const;
  QBrush qt_brush() const;
  QFont qt_font(double pixel_height) const;

 private:
  void select_stock(uint32_t index);

  std::vector<DcState> saved_;
  std::vector<Object> objects_;
  DeviceFrame frame_;
};

// Reads a COLORREF (red in the low byte).
QColor colorref(uint32_t value);

}  // namespace tovra::gdi
