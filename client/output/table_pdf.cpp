#include "output/table_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "output/cell_text.h"
#include "support/text.h"

namespace fs = std::filesystem;

namespace vantrel {
// Named, so that the output layer's other files (joined with this one in a unity build) may have
// helpers of the same names.
namespace table_pdf {
namespace {

// --- Failures -----------------------------------------------------------------------------------

[[noreturn]] void fail(const std::string& reason) {
  throw OutputError("Le PDF n’a pas pu être écrit\u00a0: " + reason + ".");
}

std::string quoted(const std::string& text) {
  return "«\u00a0" + text + "\u00a0»";
}

// What a system error means for the person saving the file.
std::string systemReason(int error, const fs::path& where) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "le dossier " + quoted(where.string()) + " n’existe pas";
    case EACCES:
    case EPERM:
    case EROFS:
      return "le dossier " + quoted(where.string()) + " n’accepte pas l’écriture";
    case ENOSPC:
    case EDQUOT:
      return "le disque est plein";
    case EISDIR:
      return quoted(where.string()) + " est un dossier";
    default:
      return "erreur du système " + std::to_string(error) + " sur " + quoted(where.string());
  }
}

// --- Fonts --------------------------------------------------------------------------------------

// The family every text of the table is printed in: metric-compatible with Helvetica, free to
// ship, and drawing every letter of Beninese names (ɔ, ɛ, Ɖ, combining tone marks).
constexpr const char* kFamily = "Liberation Sans";
constexpr const char* kFontFiles[] = {
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationSans-Italic.ttf",
    "LiberationSans-BoldItalic.ttf",
};

bool holdsFonts(const fs::path& folder) {
  std::error_code error;
  for (const char* file : kFontFiles) {
    if (!fs::is_regular_file(folder / file, error)) return false;
  }
  return true;
}

struct FcConfigRelease {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigRelease>;

// A private fontconfig configuration holding the shipped files only, so that the document does
// not depend on the fonts installed on the machine. Built once per folder and kept for the
// process (a program uses one folder): reading the four files costs a few milliseconds, and a
// fontconfig configuration may be shared between threads.
FcConfig* fontConfigFor(const fs::path& folder) {
  static std::mutex mutex;
  static std::map<fs::path, FcConfigPtr> loaded;
  std::lock_guard lock(mutex);
  if (const auto found = loaded.find(folder); found != loaded.end()) return found->second.get();
  if (!holdsFonts(folder)) {
    fail("les polices " + std::string(kFamily) + " du document sont introuvables dans " +
         quoted(folder.string()));
  }
  FcConfigPtr config(FcConfigCreate());
  if (!config) fail("la configuration des polices n’a pas pu être créée");
  for (const char* file : kFontFiles) {
    const std::string path = (folder / file).string();
    if (!FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
      fail("la police " + quoted(path) + " est illisible");
    }
  }
  return loaded.emplace(folder, std::move(config)).first->second.get();
}

template <typename T>
struct GObjectRelease {
  void operator()(T* object) const { g_object_unref(object); }
};
using FontMapPtr = std::unique_ptr<PangoFontMap, GObjectRelease<PangoFontMap>>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectRelease<PangoContext>>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectRelease<PangoLayout>>;

struct FontDescriptionRelease {
  void operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
  }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;

// --- Page geometry (millimetres) ----------------------------------------------------------------

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

struct PageSize {
  double width = 0;
  double height = 0;
};

// Landscape beyond 5 columns, A3 beyond 10.
PageSize pageSizeFor(size_t columns) {
  PageSize size = columns > 10 ? PageSize{297, 420} : PageSize{210, 297};
  if (columns > 5) std::swap(size.width, size.height);
  return size;
}

struct Rgb {
  double red, green, blue;
};
constexpr Rgb rgb(int red, int green, int blue) {
  return {red / 255.0, green / 255.0, blue / 255.0};
}

constexpr Rgb kCountryBlue = rgb(12, 113, 195);
constexpr Rgb kSchoolBlue = rgb(12, 85, 141);
constexpr Rgb kNavy = rgb(16, 44, 60);
constexpr Rgb kSlate = rgb(102, 125, 137);
constexpr Rgb kGrid = rgb(30, 30, 30);
constexpr Rgb kHeadFill = rgb(232, 241, 248);
constexpr Rgb kRowFill = rgb(247, 250, 250);
constexpr Rgb kFooterRule = rgb(220, 232, 235);

constexpr double kMarginSide = 10;
constexpr double kMarginBottom = 14;
// Where the table goes on again on the pages after the first, which have no header.
constexpr double kMarginTopNextPages = 14;
constexpr double kTableTop = 47;
constexpr double kCellPadding = 2.5;
constexpr double kBodyLine = 0.18;
constexpr double kHeadLine = 0.35;
constexpr double kHeadMinHeight = 9;
constexpr double kMoneyMinWidth = 23;

void setColour(cairo_t* cr, Rgb colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

double fromPango(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}
int toPango(double millimetres) {
  return pango_units_from_double(millimetres);
}

// --- Text ---------------------------------------------------------------------------------------

std::string upperFrench(const std::string& text) {
  std::string upper;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getFrench()).toUTF8String(upper);
  return upper;
}

// Measures and draws texts through one pango context whose units are the page's millimetres.
class Typesetter {
 public:
  Typesetter(cairo_t* cr, FcConfig* fonts) : cr_(cr) {
    fontMap_.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    if (!fontMap_) fail("le moteur de texte n’a pas pu être préparé");
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_.get()), fonts);
    context_.reset(pango_font_map_create_context(fontMap_.get()));
    pango_cairo_update_context(cr_, context_.get());
    // Font sizes are in points, user units in millimetres.
    pango_cairo_context_set_resolution(context_.get(), 25.4);
    // A PDF is scaled freely by its reader: metrics and positions stay exact, never snapped to a
    // screen's pixel grid.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_.get(), FALSE);
  }

  // A layout of `text` on one line (no width set), in the family's regular or bold face.
  LayoutPtr line(const std::string& text, double points, bool bold) const {
    LayoutPtr layout(pango_layout_new(context_.get()));
    setFont(layout.get(), points, bold);
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
  }

  static void setFont(PangoLayout* layout, double points, bool bold) {
    FontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family_static(font.get(), kFamily);
    pango_font_description_set_weight(font.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_size(font.get(), static_cast<int>(points * PANGO_SCALE + 0.5));
    pango_layout_set_font_description(layout, font.get());
  }

  static double width(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return fromPango(logical.width);
  }
  static double height(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return fromPango(logical.height);
  }

  // Draws the layout with its first baseline at `baseline`; `x` is its left edge, its centre or
  // its right edge by `anchor`.
  enum class Anchor { kLeft, kCentre, kRight };
  void draw(PangoLayout* layout, double x, double baseline, Anchor anchor, Rgb colour) const {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double left = x - fromPango(logical.x);
    if (anchor == Anchor::kCentre) left -= fromPango(logical.width) / 2;
    if (anchor == Anchor::kRight) left -= fromPango(logical.width);
    drawAt(layout, left, baseline - fromPango(pango_layout_get_baseline(layout)), colour);
  }

  // Draws the layout with the top left corner of its box at (left, top).
  void drawAt(PangoLayout* layout, double left, double top, Rgb colour) const {
    setColour(cr_, colour);
    cairo_move_to(cr_, left, top);
    pango_cairo_show_layout(cr_, layout);
  }

  // A one-line text at most `maxWidth` wide: in its size when it fits, else shrunk down to 60 %
  // of it, else cut with an ellipsis at that size.
  LayoutPtr fitted(const std::string& text, double points, bool bold, double maxWidth) const {
    LayoutPtr layout = line(text, points, bold);
    const double natural = width(layout.get());
    if (natural <= maxWidth) return layout;
    setFont(layout.get(), std::max(points * 0.6, points * maxWidth / natural * 0.995), bold);
    if (width(layout.get()) > maxWidth) {
      pango_layout_set_width(layout.get(), toPango(maxWidth));
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    return layout;
  }

 private:
  cairo_t* cr_;
  FontMapPtr fontMap_;
  ContextPtr context_;
};

// --- The table's columns ------------------------------------------------------------------------

struct Column {
  double width = 0;
  bool rightAligned = false;
};

// Widths in the spirit of an automatic table: each column as wide as its longest text on one
// line, the whole spread over the width between the margins in proportion to those widths.
// When the natural widths do not fit, the widest columns give up room first: every column is cut
// down to one common width W, found so that the table fits, and a column narrower than W keeps
// its own. Short values (names, amounts, dates) thus stay on one line while long texts wrap. No
// column is cut below its minimum — its longest word, and 23 mm for "money" — unless even the
// minimums do not fit, when every column is scaled down to the page and words break.
std::vector<double> columnWidths(const std::vector<double>& natural,
                                 const std::vector<double>& minimum, double available) {
  std::vector<double> widths = natural;
  const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
  if (total <= available) {
    for (double& width : widths) width += (available - total) * width / total;
    return widths;
  }
  const auto cutTo = [&](double common) {
    double sum = 0;
    for (size_t i = 0; i < natural.size(); ++i) {
      widths[i] = std::max(minimum[i], std::min(natural[i], common));
      sum += widths[i];
    }
    return sum;
  };
  if (cutTo(0) > available) {
    const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
    for (double& width : widths) width *= available / sum;
    return widths;
  }
  // The table's width grows with W: bisect for the W that fills the page exactly.
  double low = 0;
  double high = *std::max_element(natural.begin(), natural.end());
  for (int step = 0; step < 60; ++step) {
    const double middle = (low + high) / 2;
    (cutTo(middle) > available ? high : low) = middle;
  }
  cutTo(low);
  return widths;
}

// --- Writing the file ---------------------------------------------------------------------------

// The PDF is written under a temporary name beside the final one, then renamed over it: a reader
// never sees a half file under the final name, and a failure leaves nothing behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) : target_(target) {
    folder_ = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern = (folder_ / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) fail(systemReason(errno, folder_));
    path_ = pattern;
    file_ = fdopen(descriptor, "wb");
    if (!file_) {
      const int error = errno;
      ::close(descriptor);
      fs::remove(path_);
      fail(systemReason(error, folder_));
    }
  }
  ~TemporaryFile() {
    if (file_) std::fclose(file_);
    if (!committed_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<TemporaryFile*>(closure);
    if (std::fwrite(data, 1, length, self->file_) != length) {
      self->writeError_ = errno;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  int writeError() const { return writeError_; }
  const fs::path& folder() const { return folder_; }

  // Flushes the content to the disk and puts the file under its final name.
  void commit() {
    const int descriptor = fileno(file_);
    fchmod(descriptor, 0644);
    const bool written = std::fflush(file_) == 0 && fsync(descriptor) == 0;
    const int error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) fail(systemReason(written ? errno : error, folder_));
    if (std::rename(path_.c_str(), target_.c_str()) != 0) fail(systemReason(errno, target_));
    committed_ = true;
  }

 private:
  fs::path target_;
  fs::path folder_;
  fs::path path_;
  std::FILE* file_ = nullptr;
  int writeError_ = 0;
  bool committed_ = false;
};

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// --- Drawing ------------------------------------------------------------------------------------

class TableDocument {
 public:
  TableDocument(const ExportDataset& dataset, const ExportMoment& moment, cairo_t* cr,
                FcConfig* fonts)
      : dataset_(dataset),
        moment_(moment),
        cr_(cr),
        page_(pageSizeFor(dataset.columns.size())),
        text_(cr, fonts) {
    const size_t columns = dataset.columns.size();
    fontPoints_ = columns > 10 ? 6.2 : columns > 5 ? 7.1 : 7.8;
  }

  void draw() {
    drawHeader();
    layOutColumns();
    drawTable();
  }

 private:
  double width() const { return page_.width; }
  double height() const { return page_.height; }

  void drawHeader() {
    using Anchor = Typesetter::Anchor;
    const double centre = width() / 2;
    LayoutPtr country = text_.line("RÉPUBLIQUE DU BÉNIN", 9, true);
    text_.draw(country.get(), centre, 8, Anchor::kCentre, kCountryBlue);

    LayoutPtr school =
        text_.fitted(upperFrench(normalizedCellText(dataset_.schoolName)), 15, true, width() - 24);
    text_.draw(school.get(), centre, 15, Anchor::kCentre, kSchoolBlue);

    LayoutPtr year =
        text_.line("ANNÉE SCOLAIRE " + normalizedCellText(dataset_.yearName), 8, false);
    text_.draw(year.get(), centre, 21, Anchor::kCentre, kNavy);

    setColour(cr_, kSchoolBlue);
    cairo_set_line_width(cr_, 0.6);
    cairo_move_to(cr_, 10, 24);
    cairo_line_to(cr_, width() - 10, 24);
    cairo_stroke(cr_);

    LayoutPtr title =
        text_.fitted(upperFrench(normalizedCellText(dataset_.title)), 14, true, width() - 24);
    text_.draw(title.get(), 12, 32, Anchor::kLeft, kNavy);

    const std::string subtitle = trimmed(dataset_.subtitle).empty()
                                     ? "Liste détaillée"
                                     : normalizedCellText(dataset_.subtitle);
    LayoutPtr subtitleLayout = text_.fitted(subtitle, 8, false, width() - 24);
    text_.draw(subtitleLayout.get(), 12, 37, Anchor::kLeft, kNavy);

    const std::string made = "Établi le " + frenchLongDateTime(moment_) + " · " +
                             std::to_string(dataset_.rows.size()) + " ligne(s)";
    LayoutPtr madeLayout = text_.line(made, 8, false);
    text_.draw(madeLayout.get(), 12, 42, Anchor::kLeft, kSlate);

    // The filters take at most 48 % of the page's width and never run into the text on their
    // left; a long list wraps onto a second line, then ends with an ellipsis.
    const double filtersWidth =
        std::min(0.48 * width(), width() - 24 - Typesetter::width(madeLayout.get()) - 4);
    LayoutPtr filters = text_.line("Filtres\u00a0: " + filtersText(), 8, false);
    if (Typesetter::width(filters.get()) > filtersWidth) {
      pango_layout_set_width(filters.get(), toPango(filtersWidth));
      pango_layout_set_wrap(filters.get(), PANGO_WRAP_WORD_CHAR);
      pango_layout_set_height(filters.get(), -2);
      pango_layout_set_ellipsize(filters.get(), PANGO_ELLIPSIZE_END);
      pango_layout_set_alignment(filters.get(), PANGO_ALIGN_RIGHT);
      const double top = 42 - fromPango(pango_layout_get_baseline(filters.get()));
      text_.drawAt(filters.get(), width() - 12 - filtersWidth, top, kSlate);
    } else {
      text_.draw(filters.get(), width() - 12, 42, Anchor::kRight, kSlate);
    }
  }

  std::string filtersText() const {
    std::string joined;
    for (const std::string& filter : dataset_.filters) {
      if (trimmed(filter).empty()) continue;
      if (!joined.empty()) joined += " · ";
      joined += normalizedCellText(filter);
    }
    return joined.empty() ? "Aucun filtre" : joined;
  }

  void layOutColumns() {
    const size_t count = dataset_.columns.size();
    cells_.reserve(dataset_.rows.size());
    for (const auto& row : dataset_.rows) {
      std::vector<std::string> texts;
      texts.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        texts.push_back(printedCellText(row[i], dataset_.columns[i].type));
      }
      cells_.push_back(std::move(texts));
    }

    // Natural widths: the longest text of each column on one line, its label in bold.
    std::vector<double> natural(count, 0);
    std::vector<double> minimum(count, 0);
    LayoutPtr head = text_.line("", fontPoints_, true);
    LayoutPtr body = text_.line("", fontPoints_, false);
    for (size_t i = 0; i < count; ++i) {
      natural[i] = measure(head.get(), dataset_.columns[i].label);
      for (const auto& texts : cells_) {
        natural[i] = std::max(natural[i], measure(body.get(), texts[i]));
      }
    }
    const double available = width() - 2 * kMarginSide;
    double total = 0;
    for (size_t i = 0; i < count; ++i) {
      natural[i] += 2 * kCellPadding;
      if (dataset_.columns[i].type == ColumnType::kMoney) {
        natural[i] = std::max(natural[i], kMoneyMinWidth);
        minimum[i] = kMoneyMinWidth;
      }
      total += natural[i];
    }
    if (total > available) {
      // The longest word of each column: narrower than that, its texts would break inside words.
      pango_layout_set_wrap(head.get(), PANGO_WRAP_WORD);
      pango_layout_set_wrap(body.get(), PANGO_WRAP_WORD);
      pango_layout_set_width(head.get(), 1);
      pango_layout_set_width(body.get(), 1);
      for (size_t i = 0; i < count; ++i) {
        double word = measure(head.get(), dataset_.columns[i].label);
        for (const auto& texts : cells_) word = std::max(word, measure(body.get(), texts[i]));
        minimum[i] = std::min(natural[i], std::max(minimum[i], word + 2 * kCellPadding));
      }
    }
    const std::vector<double> widths = columnWidths(natural, minimum, available);
    for (size_t i = 0; i < count; ++i) {
      const ColumnType type = dataset_.columns[i].type;
      columns_.push_back({widths[i], type == ColumnType::kMoney || type == ColumnType::kNumber});
    }
  }

  static double measure(PangoLayout* layout, const std::string& text) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return Typesetter::width(layout);
  }

  // One layout per column, reused from row to row: the texts of the row being drawn. A text
  // taller than `maxTextHeight` is cut off with an ellipsis.
  std::vector<LayoutPtr> cellLayouts(bool bold, double maxTextHeight) const {
    std::vector<LayoutPtr> layouts;
    for (const Column& column : columns_) {
      LayoutPtr layout = text_.line("", fontPoints_, bold);
      pango_layout_set_width(layout.get(), toPango(std::max(column.width - 2 * kCellPadding, 0.5)));
      pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
      pango_layout_set_height(layout.get(), toPango(maxTextHeight));
      pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
      pango_layout_set_alignment(layout.get(),
                                 column.rightAligned ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
      layouts.push_back(std::move(layout));
    }
    return layouts;
  }

  // Sets the row's texts into the layouts; returns the row's height.
  double setRow(const std::vector<LayoutPtr>& layouts, const std::vector<std::string>& texts,
                double minHeight) const {
    double rowHeight = minHeight;
    for (size_t i = 0; i < layouts.size(); ++i) {
      pango_layout_set_text(layouts[i].get(), texts[i].data(), static_cast<int>(texts[i].size()));
      rowHeight = std::max(rowHeight, Typesetter::height(layouts[i].get()) + 2 * kCellPadding);
    }
    return rowHeight;
  }

  void drawRow(const std::vector<LayoutPtr>& layouts, double top, double rowHeight, bool filled,
               Rgb fill, double lineWidth, Rgb textColour) {
    double left = kMarginSide;
    for (size_t i = 0; i < layouts.size(); ++i) {
      const double cellWidth = columns_[i].width;
      cairo_rectangle(cr_, left, top, cellWidth, rowHeight);
      if (filled) {
        setColour(cr_, fill);
        cairo_fill_preserve(cr_);
      }
      setColour(cr_, kGrid);
      cairo_set_line_width(cr_, lineWidth);
      cairo_stroke(cr_);
      const double textTop = top + (rowHeight - Typesetter::height(layouts[i].get())) / 2;
      text_.drawAt(layouts[i].get(), left + kCellPadding, textTop, textColour);
      left += cellWidth;
    }
  }

  void drawFooter(int page) {
    setColour(cr_, kFooterRule);
    cairo_set_line_width(cr_, 0.2);
    cairo_move_to(cr_, 10, height() - 9);
    cairo_line_to(cr_, width() - 10, height() - 9);
    cairo_stroke(cr_);
    using Anchor = Typesetter::Anchor;
    LayoutPtr made =
        text_.line("Document établi par l’établissement avec Tembra School Vantrel", 7.5, false);
    text_.draw(made.get(), 10, height() - 5, Anchor::kLeft, kSlate);
    LayoutPtr number = text_.line("Page " + std::to_string(page), 7.5, false);
    text_.draw(number.get(), width() - 10, height() - 5, Anchor::kRight, kSlate);
  }

  void drawTable() {
    const double bottom = height() - kMarginBottom;
    // The head takes at most a third of a page; a body row at most what a page holds under it.
    std::vector<LayoutPtr> head =
        cellLayouts(true, (bottom - kMarginTopNextPages) / 3 - 2 * kCellPadding);
    std::vector<std::string> labels;
    for (const ExportColumn& column : dataset_.columns) labels.push_back(column.label);
    const double headHeight = setRow(head, labels, kHeadMinHeight);
    std::vector<LayoutPtr> body =
        cellLayouts(false, bottom - kMarginTopNextPages - headHeight - 2 * kCellPadding - 1);

    int page = 1;
    double y = kTableTop;
    auto drawHead = [&] {
      drawRow(head, y, headHeight, true, kHeadFill, kHeadLine, kSchoolBlue);
      y += headHeight;
    };
    drawHead();
    const double firstRowTopOfNextPages = kMarginTopNextPages + headHeight;
    for (size_t r = 0; r < cells_.size(); ++r) {
      const double rowHeight = setRow(body, cells_[r], 0);
      if (y + rowHeight > bottom && y > firstRowTopOfNextPages + 1e-6) {
        drawFooter(page);
        cairo_show_page(cr_);
        ++page;
        y = kMarginTopNextPages;
        // The head's layouts still hold the labels.
        drawHead();
      }
      drawRow(body, y, rowHeight, r % 2 == 1, kRowFill, kBodyLine, kNavy);
      y += rowHeight;
    }
    drawFooter(page);
    cairo_show_page(cr_);
  }

  const ExportDataset& dataset_;
  const ExportMoment& moment_;
  cairo_t* cr_;
  PageSize page_;
  Typesetter text_;
  double fontPoints_ = 7.8;
  std::vector<std::vector<std::string>> cells_;
  std::vector<Column> columns_;
};

}  // namespace
}  // namespace table_pdf

fs::path tablePdfFontFolder() {
  using table_pdf::holdsFonts;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path beside = program.parent_path() / "fonts";
    if (holdsFonts(beside)) return beside;
  }
#ifdef VANTREL_PDF_FONTS_SOURCE_DIR
  const fs::path source = VANTREL_PDF_FONTS_SOURCE_DIR;
  if (holdsFonts(source)) return source;
#endif
  table_pdf::fail("les polices Liberation Sans du document sont introuvables (dossier " +
                  table_pdf::quoted("fonts") + " à côté du programme)");
}

void writeTablePdf(const ExportDataset& dataset, const ExportMoment& moment, const fs::path& path) {
  validateExportDataset(dataset);
  writeTablePdf(dataset, moment, path, tablePdfFontFolder());
}

void writeTablePdf(const ExportDataset& dataset, const ExportMoment& moment, const fs::path& path,
                   const fs::path& fontFolder) {
  using namespace table_pdf;
  validateExportDataset(dataset);
  FcConfig* fonts = fontConfigFor(fontFolder);
  const PageSize page = pageSizeFor(dataset.columns.size());

  TemporaryFile file(path);
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_pdf_surface_create_for_stream(
      &TemporaryFile::write, &file, page.width * kPointsPerMillimetre,
      page.height * kPointsPerMillimetre));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                 normalizedCellText(dataset.title).c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                 "Tembra School Vantrel");
  {
    std::unique_ptr<cairo_t, CairoRelease> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), kPointsPerMillimetre, kPointsPerMillimetre);
    TableDocument(dataset, moment, cr.get(), fonts).draw();
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS && file.writeError() == 0) {
      fail(std::string("erreur du moteur PDF (") + cairo_status_to_string(cairo_status(cr.get())) +
           ")");
    }
  }
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (file.writeError() != 0) fail(systemReason(file.writeError(), file.folder()));
  if (status != CAIRO_STATUS_SUCCESS) {
    fail(std::string("erreur du moteur PDF (") + cairo_status_to_string(status) + ")");
  }
  file.commit();
}

}  // namespace vantrel
