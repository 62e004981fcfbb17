/*
 * Turns logical drawing units into raster pixels, and selected metafile objects into Qt pens,
 * brushes and fonts. Creating an object only fills a slot of the table; selecting it copies it
 * into the current state, from which the Qt objects are built on demand. The mapping is not
 * cached, so a change to the window, viewport, mode or world transform takes effect at the next
 * call. Saving and restoring covers the whole state but not the object table.
 */
#include "codecs/metafile/gdi_state.h"

#include <QPen>
#include <cmath>

#include "imaging/picture_limits.h"

namespace tovra::gdi {

namespace {

// Bounds the saved states and the object table: a file cannot make either grow without end.
constexpr std::size_t max_saved_states = 4096;
constexpr std::size_t max_objects = 65535;

Qt::BrushStyle hatch_style(int hatch) {
  switch (hatch) {
    case 0:
      return Qt::HorPattern;
    case 1:
      return Qt::VerPattern;
    case 2:
      return Qt::FDiagPattern;
    case 3:
      return Qt::BDiagPattern;
    case 4:
      return Qt::CrossPattern;
    case 5:
      return Qt::DiagCrossPattern;
    default:
      return Qt::SolidPattern;
  }
}

}  // namespace

// The top byte is ignored: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor colorref(uint32_t value) {
  return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

DeviceContext::DeviceContext(const DeviceFrame& frame) : frame_(frame) {
  state.window_ext = state.viewport_ext = QPointF(1, 1);
}

DeviceContext::DeviceContext(QPointF frame_org, QPointF frame_ext, QSize raster) {
  // The caller's setting of a placeable picture: the frame fills the raster.
  state.map_mode = MapMode::anisotropic;
  // With origin (100, 50) and extent (2000, 1000) on a 400 by 200 raster, the logical point (1100,
  // 550) lands on (200, 100).
  state.window_org = frame_org;
  state.window_ext = frame_ext;
  state.viewport_org = QPointF(0, 0);
  state.viewport_ext = QPointF(raster.width(), raster.height());
}

QTransform DeviceContext::transform() const {
  const DcState& s = state;
  // A zero extent cannot be divided by, so that axis falls back to scale 1.
  double sx = s.window_ext.x() ? s.viewport_ext.x() / s.window_ext.x() : 1;
  double sy = s.window_ext.y() ? s.viewport_ext.y() / s.window_ext.y() : 1;
  const double mm_x = frame_.pixels_per_mm.x(), mm_y = frame_.pixels_per_mm.y();
  switch (s.map_mode) {
    case MapMode::text:
      sx = sy = 1;
      break;
    // The fixed modes ignore both extents. At 96 dots per inch, 254 units of 0.1 mm make 96
    // pixels; the minus sign turns the upward y axis down.
    case MapMode::lometric:
      sx = mm_x / 10, sy = -mm_y / 10;
      break;
    case MapMode::himetric:
      sx = mm_x / 100, sy = -mm_y / 100;
      break;
    case MapMode::loenglish:
      sx = mm_x * 0.254, sy = -mm_y * 0.254;
      break;
    case MapMode::hienglish:
      sx = mm_x * 0.0254, sy = -mm_y * 0.0254;
      break;
    case MapMode::twips:
      sx = mm_x * 25.4 / 1440, sy = -mm_y * 25.4 / 1440;
      break;
    default:
      break;
  }
  // Both axes take the smaller scale but keep their own direction: 2 and -0.5 become 0.5 and -0.5.
  if (s.map_mode == MapMode::isotropic) {
    const double k = std::min(std::abs(sx), std::abs(sy));
    sx = std::copysign(k, sx);
    sy = std::copysign(k, sy);
  }
  const QTransform page(sx, 0, 0, sy, s.viewport_org.x() - s.window_org.x() * sx,
                        s.viewport_org.y() - s.window_org.y() * sy);
  // QTransform products apply from left to right: world, then page, then device to raster.
  return s.world * page * frame_.device_to_raster;
}

QRectF DeviceContext::map_rect(QPointF a, QPointF b) const {
  return QRectF(map(a), map(b)).normalized();
}

// Measures the image of the x axis, so a rotation or a mirrored axis does not change the length.
double DeviceContext::map_width(double logical) const {
  const QTransform t = transform();
  return std::hypot(t.m11(), t.m12()) * std::abs(logical);
}

double DeviceContext::map_height(double logical) const {
  const QTransform t = transform();
  return std::hypot(t.m21(), t.m22()) * std::abs(logical);
}

void DeviceContext::save() {
  if (saved_.size() >= max_saved_states)
    throw PictureError("the picture saves its drawing state too many times");
  saved_.push_back(state);
}

void DeviceContext::restore(int relative) {
  // A negative number counts back from the newest saved state; a positive one names a state.
  const qint64 count = qint64(saved_.size());
  // With three saved states, -1 restores the newest and keeps two, while 1 restores the oldest and
  // empties the stack. Zero or a number out of range changes nothing.
  const qint64 keep = relative < 0 ? count + relative : qint64(relative) - 1;
  if (keep < 0 || keep >= count) return;
  state = saved_[std::size_t(keep)];
  saved_.resize(std::size_t(keep));
}

void DeviceContext::set_table_size(int size) {
  objects_.assign(std::size_t(std::clamp(size, 0, int(max_objects))), std::monostate{});
}

void DeviceContext::create(Object object) {
  for (Object& slot : objects_) {
    if (std::holds_alternative<std::monostate>(slot)) {
      slot = std::move(object);
      return;
    }
  }
  // Writers are known to under-count their objects; the table grows up to its limit.
  if (objects_.size() < max_objects) objects_.push_back(std::move(object));
}

// An occupied slot is overwritten. Slots skipped by the growth stay empty, and create may fill
// them later.
void DeviceContext::create_at(uint32_t index, Object object) {
  if (index >= max_objects) return;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

// An empty slot gives a pointer to a monostate, not null. The pointer must not be kept across
// calls that can resize the table.
const Object* DeviceContext::object(uint32_t index) const {
  if (index >= objects_.size()) return nullptr;
  return &objects_[index];
}

void DeviceContext::select_stock(uint32_t index) {
  static const int greys[] = {255, 192, 128, 64, 0};
  const uint32_t stock = index & 0x7fffffff;
  if (stock <= 4) state.brush = Brush{0, QColor(greys[stock], greys[stock], greys[stock]), 0, {}};
  if (stock == 5) state.brush = Brush{1, Qt::white, 0, {}};
  if (stock == 6) state.pen = Pen{0, 0, Qt::white};
  if (stock == 7) state.pen = Pen{0, 0, Qt::black};
  if (stock == 8) state.pen = Pen{5, 0, Qt::black};
  if (stock >= 10 && stock <= 17 && stock != 15) state.font = Font{};
}

// The state gets a copy, so removing the object later leaves the selection intact. A region is
// mapped at once and becomes the clip in raster pixels, which later mapping changes do not move.
void DeviceContext::select(uint32_t index) {
  if (index & 0x80000000u) return select_stock(index);
  const Object* o = object(index);
  if (!o) return;
  if (auto* pen = std::get_if<Pen>(o)) state.pen = *pen;
  if (auto* brush = std::get_if<Brush>(o)) state.brush = *brush;
  if (auto* font = std::get_if<Font>(o)) state.font = *font;
  if (auto* region = std::get_if<Region>(o)) state.clip = transform().map(region->path);
}

// The slot is emptied, not erased, since records refer to the other objects by number.
void DeviceContext::remove(uint32_t index) {
  if (index < objects_.size()) objects_[index] = std::monostate{};
}

QPen DeviceContext::qt_pen() const {
  const Pen& p = state.pen;
  const int style = p.style & 0x0f;
  if (style == 5) return QPen(Qt::NoPen);
  QPen pen(p.color);
  // A pen of width 0 is one pixel wide whatever the mapping.
  pen.setWidthF(p.width > 0 ? std::max(1.0, map_width(p.width)) : 1.0);
  switch (style) {
    case 1:
      pen.setStyle(Qt::DashLine);
      break;
    case 2:
      pen.setStyle(Qt::DotLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      break;
  }
  // A style of 0x2201 is a dashed pen with flat caps and mitred joins; zero bits mean round.
  const int cap = p.style & 0xf00, join = p.style & 0xf000;
  pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
  pen.setJoinStyle(join == 0x1000 ? Qt::BevelJoin : join == 0x2000 ? Qt::MiterJoin : Qt::RoundJoin);
  return pen;
}

QBrush DeviceContext::qt_brush() const {
  const Brush& b = state.brush;
  switch (b.style) {
    case 0:
      return QBrush(b.color);
    case 2:
      return QBrush(b.color, hatch_style(b.hatch));
    case 3:
    case 5:
    case 6:
      if (!b.pattern.isNull()) return QBrush(b.pattern);
      return QBrush(b.color);
    default:
      return QBrush(Qt::NoBrush);
  }
}

QFont DeviceContext::qt_font(double pixel_height) const {
  const Font& f = state.font;
  QFont font(f.face.isEmpty() ? QString("Sans Serif") : f.face);
  // At 96 dots per inch a point is 4/3 pixels.
  font.setPointSizeF(std::max(1.0, pixel_height * 0.75));
  if (f.weight > 0) font.setWeight(QFont::Weight(std::clamp(f.weight, 100, 900)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strike_out);
  return font;
}

}  // namespace tovra::gdi
