/*
 * Finds a picture inside the title set's picture folder, shows it and prints it. The dialog loads
 * the picture at its own size and keeps that size as the base of every zoom, while CImageControl
 * holds the rectangle now shown. A zoom reads that rectangle back, computes the next one and hands
 * it over for repainting. Printing starts from the picture itself, not the shown rectangle, so the
 * zoom does not affect the page.
 */
#include "views/graphic_viewer.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>

#include "app/frames/dialog_units.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"

namespace tb::views {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrintJobName = "The Larkspur CD-ROM bitmap";

// Both paths are made canonical first, so links are followed before comparing. The comparison goes
// by whole components: for the folder /t/GRAPHICS, /t/GRAPHICS/a.bmp matches to the folder's end,
// while /t/GRAPHICS2/a.bmp differs at the last one. An error in either path counts as outside.
bool Inside(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto [end, it] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  return end == f.end();
}

}  // namespace

fs::path PicturePath(const std::string& titleSetDir, const std::string& name) {
  const std::string relative = platform::NormaliseSeparators(name);
  // An absolute right-hand path would replace the folder when joined, so such names are refused
  // before any lookup.
  if (relative.empty() || relative.front() == '/' || fs::path(relative).has_root_name()) return {};
  // Refuses a ".." component even where the result would stay in the folder, as in a/../b.bmp.
  for (const fs::path& part : fs::path(relative))
    if (part == "..") return {};
  const auto folder = platform::ResolvePath("GRAPHICS", titleSetDir);
  if (!folder) return {};
  const auto file = platform::ResolvePath(relative, *folder);
  // The check on the name's text cannot see links, so the file actually found is tested again.
  if (!file || !Inside(*file, *folder)) return {};
  return *file;
}

// ---------------------------------------------------------------------------------------------

CImageControl::CImageControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("1134"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

// The old picture and rectangle are dropped first, so every failing return leaves the control
// empty and loaded() false.
bool CImageControl::load(const fs::path& path) {
  image_ = QImage();
  shown_ = {};
  if (path.empty()) return false;
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(true);
  // Refuse pictures that would take more memory than any screen can use.
  reader.setAllocationLimit(256);
  // A failed read can leave a partly decoded image behind, hence the reset.
  if (!reader.read(&image_)) {
    image_ = QImage();
    return false;
  }
  const float w = float(image_.width()), h = float(image_.height());
  // Centres each direction on its own: a picture 300 wide in an area of 400 starts at 50, while
  // one of 600 starts at 0 and is cut off at the right.
  shown_ = {std::max(0.0f, (areaWidth() - w) / 2), std::max(0.0f, (areaHeight() - h) / 2), w, h};
  update();
  return true;
}

void CImageControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  if (image_.isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(shown_.left, shown_.top, shown_.width, shown_.height), image_);
}

// Scales the picture to fill the target exactly, so the caller must have chosen a target with the
// right proportions.
void CImageControl::draw(QPainter& painter, const QRect& target) const {
  if (image_.isNull() || target.isEmpty()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}

// ---------------------------------------------------------------------------------------------

CGraphicViewerDlg::CGraphicViewerDlg(fs::path picture, QWidget* parent) : QDialog(parent), picture_(std::move(picture)) {
  setWindowTitle(QStringLiteral("Graphic Viewer"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  const app::DialogUnits du(this->font());
  auto* zoomText = new QLabel(QStringLiteral("Static"), this);
  du.place(zoomText, 20, 15, 16, 12);
  zoom_ = new UpDown(1014, zoomText, this);
  du.place(zoom_, 3, 3, 9, 21);
  auto* caption = new QLabel(QStringLiteral("% zoom"), this);
  caption->setAlignment(Qt::AlignHCenter);
  du.place(caption, 14, 6, 27, 9);
  auto* print = new QPushButton(QStringLiteral("Print"), this);
  print->setObjectName(QStringLiteral("1021"));
  du.place(print, 48, 9, 21, 10);
  image_ = new CImageControl(this);
  du.place(image_, 3, 30, 300, 249);
  resize(du.size(305, 283));

  // Initialisation.
  initialClient_ = size();
  // From here on resizeEvent measures growth against initialClient_ and controlRect_, so both must
  // hold the finished layout before the dialog is shown.
  layoutReady_ = true;
  controlRect_ = image_->geometry();
  image_->load(picture_);
  // Just after load the displayed size is the picture's own size, or 0 by 0 if it could not be
  // read. It has to be taken before the first zoom changes it.
  baseWidth_ = image_->displayWidth();
  baseHeight_ = image_->displayHeight();
  zoom_->setStep(kZoomStep);
  zoom_->setRange(kZoomLow, kZoomHigh);
  zoom_->setPosition(100);
  // Installed after the range and the starting position are set, so those calls cannot reach
  // onZoom.
  zoom_->onChange = [this](int position, int change) {
    onZoom(position, change);
    return true;
  };
  connect(print, &QPushButton::clicked, this, &CGraphicViewerDlg::onPrint);
}

// The position passed in is the one before the step: 100 with a change of 10 gives v = 110 and a
// factor of 1.1. At 500 a further 10 gives 510 and the picture stays as it is.
void CGraphicViewerDlg::onZoom(int position, int change) {
  const int v = position + change;
  if (v < kZoomLow || v > kZoomHigh) return;
  const float z = float(v) * 0.01f;
  const ImageRect shown{image_->displayLeft(), image_->displayTop(), image_->displayWidth(), image_->displayHeight()};
  // The new size comes from the base size, not from the size shown, so rounding does not build up
  // over many steps; the shown rectangle is passed along to supply the centre.
  image_->setDisplayRect(ZoomKeepingCentre(baseWidth_, baseHeight_, shown, image_->areaWidth(), image_->areaHeight(), z));
  // setDisplayRect only stores the rectangle; without this call the old picture would stay on
  // screen.
  image_->refresh();
}

void CGraphicViewerDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!layoutReady_) {
    initialClient_ = event->size();
    return;
  }
  // The difference is always taken from the first layout, so a dialog 40 wider than at the start
  // gives a control 40 wider than controlRect_, whatever sizes came between.
  const int dx = event->size().width() - initialClient_.width();
  const int dy = event->size().height() - initialClient_.height();
  image_->setGeometry(controlRect_.left(), controlRect_.top(), std::max(0, controlRect_.width() + dx),
                      std::max(0, controlRect_.height() + dy));
}

void CGraphicViewerDlg::onPrint() {
  platform::WaitCursor wait;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromLatin1(kPrintJobName));
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() != QDialog::Accepted) return;
  // The orientation is read after the dialog closes, since the user can change it there.
  printTo(printer, printer.pageLayout().orientation() == QPageLayout::Landscape);
}

bool CGraphicViewerDlg::printTo(QPagedPaintDevice& device, bool landscape) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The page: its size in device pixels, a left margin of six blanks and one line of banner,
  // the picture's file name, in the printer's standard font.
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  painter.setFont(font);
  // Metrics made for the device give margin and banner height in the page's pixels; screen metrics
  // would be far too small at printer resolution.
  const QFontMetrics metrics(font, &device);
  const int pageWidth = device.width(), pageHeight = device.height();
  const int margin = metrics.horizontalAdvance(QStringLiteral("      "));
  const int banner = metrics.height();
  // The y given to drawText is the baseline, so the ascent puts the top of the banner at the top
  // of the page.
  painter.drawText(QPoint(margin, metrics.ascent()), QString::fromStdString(picture_.filename().string()));
  printed_ = FitPictureOnPage(image_->pictureWidth(), image_->pictureHeight(), pageWidth, pageHeight, margin, banner,
                              landscape);
  image_->draw(painter, printed_);
  return painter.end();
}

}  // namespace tb::views
