/*
 * Lays out the tip dialog at fixed dialog-unit positions and fills its label from a TipFile. The
 * constructor reads the check box setting, opens the tip file and lets the file's state decide
 * between a first tip, a notice and an empty label. The first tip and the button share onNextTip,
 * so each showing moves the file on in the same way.
 */
#include "app/frames/tip_dialog.h"

#include <QFrame>
#include <QPainter>

#include "app/frames/dialog_units.h"
#include "app/frames/pictures.h"
#include "platform/qt/qt_text.h"

namespace tb::app {
namespace {

constexpr const char* kDidYouKnow = "Did you know...";  // string 113

// Area 1001: white, the bulb at its top left, "Did you know..." beside it.
class TipFrame : public QFrame {
 public:
  explicit TipFrame(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("1001"));
    setFrameStyle(QFrame::Box | QFrame::Sunken);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner block destroys this painter before QFrame::paintEvent opens its own, as a widget
      // can have only one active painter at a time. The base class then draws the border around
      // the white area.
      QPainter p(this);
      p.fillRect(contentsRect(), Qt::white);
      // Drawn anew at each paint with the current pixel ratio, so the bulb stays sharp when the
      // dialog moves to another screen.
      const QPixmap bulb = TipPicture(devicePixelRatioF());
      const QPoint at = contentsRect().topLeft() + QPoint(4, 4);
      p.drawPixmap(at, bulb);
      QFont font = this->font();
      font.setBold(true);
      font.setPointSizeF(font.pointSizeF() * 1.4);
      p.setFont(font);
      p.setPen(Qt::black);
      const QSize bulbSize = bulb.deviceIndependentSize().toSize();
      // The text starts 4 + 36 + 8 = 48 from the left of the contents and is as tall as the bulb,
      // so centring it vertically lines it up with the bulb's middle.
      const QRect line(at.x() + bulbSize.width() + 8, at.y(), contentsRect().right() - at.x() - bulbSize.width(),
                       bulbSize.height());
      p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kDidYouKnow));
    }
    QFrame::paintEvent(event);
  }
};

}  // namespace

// The parameter is moved from here, so the body must use profile_.
CTipDlg::CTipDlg(platform::ProfileFile profile, const std::string& titleSetDir, QWidget* parent)
    : QDialog(parent), profile_(std::move(profile)) {
  setObjectName(QStringLiteral("110"));
  setWindowTitle(QStringLiteral("Tip of the Day"));
  const DialogUnits du(*this);
  setFixedSize(du.size(231, 164));

  auto* frame = new TipFrame(this);
  du.place(frame, 12, 11, 207, 123);
  // Made after the frame and with the same parent, so it stacks above it. Its area, 24 to 209 by
  // 50 to 126, lies inside the frame's 12 to 219 by 11 to 134, and it needs its own white
  // background to blend in.
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("1007"));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setAutoFillBackground(true);
  QPalette white = text_->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  text_->setPalette(white);
  du.place(text_, 24, 50, 185, 76);
  startup_ = new QCheckBox(QStringLiteral("&Show Tips on StartUp"), this);
  startup_->setObjectName(QStringLiteral("1003"));
  du.place(startup_, 12, 140, 95, 12);
  next_ = new QPushButton(QStringLiteral("&Next Tip"), this);
  next_->setObjectName(QStringLiteral("1005"));
  du.place(next_, 109, 138, 50, 14);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("1"));
  // Enter presses Close.
  close->setDefault(true);
  du.place(close, 169, 138, 50, 14);
  connect(next_, &QPushButton::clicked, this, &CTipDlg::onNextTip);
  connect(close, &QPushButton::clicked, this, &CTipDlg::onClose);

  startup_->setChecked(TipFile::showAtStartup(profile_));
  tips_ = std::make_unique<TipFile>(profile_, titleSetDir);
  // Next Tip is disabled only when the file is missing; an unreadable file leaves the label empty.
  switch (tips_->state()) {
    case TipFile::State::Missing:
      text_->setText(QString::fromLatin1(kTipsMissing));
      next_->setEnabled(false);
      break;
    case TipFile::State::Unreadable:
      break;
    case TipFile::State::Ready:
      onNextTip();
      break;
  }
}

CTipDlg::~CTipDlg() = default;

bool CTipDlg::showsAtStartup() const { return startup_->isChecked(); }

void CTipDlg::onNextTip() {
  // When no tip comes back, the text already shown stays.
  if (auto tip = tips_->nextTip()) text_->setText(platform::ToQString(*tip));
}

void CTipDlg::onClose() {
  TipFile::writeShowAtStartup(profile_, startup_->isChecked());
  accept();
}

}  // namespace tb::app
