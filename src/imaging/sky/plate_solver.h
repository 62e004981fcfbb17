#pragma once
// Plate solving without a network: astrometry.net's solve-field, run as a process on a picture's
// brightness with the Tycho-2 index files installed on the machine, gives where the picture lies
// in the sky as FITS world coordinate cards.
//
// The cards describe FITS pixels of the picture solved: pixels counted from 1, row 1 at the bottom
// of the picture (our pictures' rows run from the top).  They are the WCS cards of the header that
// solve-field writes (CTYPE, CRVAL, CRPIX, CD, and SIP distortion terms when it fits them).
//
// Nothing here shows a window: the caller runs solve_plate on a thread of its own and cancels it
// through a flag.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace tovra {

class Picture;

namespace sky {

// Where the solver and its index files are.  An empty field takes the default: the program named
// by the TOVRA_SOLVE_FIELD environment variable, else "solve-field" on the PATH; the index folder
// named by TOVRA_ASTROMETRY_INDEX, else /usr/share/astrometry.
struct SolverSetup {
  QString solve_field;
  QString index_folder;
};

// The solver and index folder that `setup` names, found on this machine.
struct SolverLocation {
  QString program;       // absolute path of solve-field; empty when it is missing
  QString index_folder;  // the folder with index-*.fits files; empty when it holds none
  // Empty when both were found; else what is missing and the Debian packages that bring it.
  QString missing;
};
SolverLocation locate_solver(const SolverSetup& setup);

struct SolveRequest {
  // The picture's scale in arcseconds per pixel, when the header or the settings tell it; the
  // solver then only tries scales within `scale_tolerance` (a fraction) of it.
  std::optional<double> arcsec_per_pixel;
  double scale_tolerance = 0.15;
  // Seconds of wall-clock time before the solver is stopped.
  int time_limit_s = 120;
};

struct SolveResult {
  bool solved = false;
  bool cancelled = false;
  QStringList cards;  // the WCS cards, 80 characters each
  QString message;    // why it was not solved, for the user
};

// Solves `picture` with the solver at `where` (which must have been found).  Runs solve-field in a
// temporary folder of its own, with no shell, and stops it when `cancel` becomes true or the time
// limit passes.  `progress` (may be empty) is called with each line solve-field prints.  Blocks
// until the solver ends; call it from a thread that may wait.
SolveResult solve_plate(const Picture& picture, const SolveRequest& request, const SolverLocation& where,
                        const std::atomic<bool>* cancel = nullptr,
                        const std::function<void(const QString&)>& progress = {});

// The world coordinate cards of a FITS header (80-character records up to END): the projection,
// reference point and pixel, linear matrix, and SIP distortion terms; other cards are left out.
QStringList wcs_cards(const QByteArray& header);

// True when `key` (upper case, trimmed) is one of the cards wcs_cards keeps.
bool is_wcs_key(const QString& key);

// The value of the card `key` in `cards`, when it holds a number.
std::optional<double> card_number(const QStringList& cards, const QString& key);

// An affine map of FITS pixels: source = A target + t, A = [m11 m12; m21 m22].
struct FitsPixelMap {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// The cards `cards`, which describe source pixels, rewritten to describe the target pixels of
// `map`: the reference pixel, the linear matrix (CD, or PC with CDELT), and the SIP terms (exactly:
// a polynomial of a linear map is a polynomial of the same order).  A point of the sky keeps its
// place on the picture.  Returns the cards unchanged when the map cannot be inverted.
QStringList carry_wcs(const QStringList& cards, const FitsPixelMap& map);

}  // namespace sky
}  // namespace tovra
