/*
 * Fills a document window's two panes with a heading and a body label, and reads the few title
 * facts they display. The free functions query the title and turn its failure codes into empty
 * values. The base class owns the layout and the focus frame; the topic view sends both its first
 * topic and later context lookups through showAddress, which rewrites both labels.
 */
#include "app/frames/placeholder_panes.h"

#include <QPainter>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb::app {

using platform::ToQString;

std::string TitleName(Title* title) {
  char buffer[256] = {};
  if (TitleGetInfo(title, SYSREC_TEXT_1, int32_t(sizeof buffer), buffer) == -1) return {};
  // Ends the string even if the name filled the whole buffer, so at most 255 characters come back.
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

int64_t ContentsTopicAddress(Title* title) {
  uint8_t record[5] = {};
  // Four bytes are enough, lowest first: 78 56 34 12 gives 0x12345678. Widening to uint32_t before
  // the shifts keeps a top byte of 0x80 or more from turning negative. A shorter record, or -1,
  // falls through to the lookup.
  if (TitleGetInfo(title, SYSREC_CONTENTS, int32_t(sizeof record), record) >= 4)
    return int64_t(uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
                   uint32_t(record[3]) << 24);
  return TitleLookupTopic(title, 0);
}

std::optional<std::string> TopicTitleAt(Title* title, int64_t topicAddress) {
  // Stops the -1 of a failed lookup, and anything that would lose bits in the 32-bit argument
  // below.
  if (topicAddress < 0 || topicAddress > int64_t(UINT32_MAX)) return std::nullopt;
  std::string text;
  // The address travels in the int32_t length argument, so 0x80000000 and up pass as negative
  // numbers with the same bits. The output here is a std::string, not a byte buffer.
  if (TitleGetInfo(title, TI_TITLE_AT, int32_t(uint32_t(topicAddress)), &text) == -1) return std::nullopt;
  return text;
}

PlaceholderPane::PlaceholderPane(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  QFont big = heading_->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  heading_->setFont(big);
  heading_->setWordWrap(true);
  body_ = new QLabel(this);
  body_->setWordWrap(true);
  body_->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(heading_);
  layout->addWidget(body_);
  // The stretch takes the spare height and keeps both labels at the top.
  layout->addStretch();
}

void PlaceholderPane::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!hasFocus()) return;
  // Shows which pane F6 has made active.
  QPainter p(this);
  p.setPen(QPen(palette().color(QPalette::Highlight), 2));
  // An inset of 1 keeps the 2-wide frame inside the widget.
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void PlaceholderPane::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // paintEvent draws the frame by hasFocus, so a focus change needs a repaint.
  update();
}

void PlaceholderPane::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

LeftPanePlaceholder::LeftPanePlaceholder(const std::string& titleSetName, QWidget* parent)
    : PlaceholderPane(parent) {
  setObjectName(QStringLiteral("LeftPane"));
  heading_->setText(tr("Contents"));
  body_->setText(tr("The contents list of %1 is not shown in this version yet.").arg(ToQString(titleSetName)));
}

// The title is kept as a plain pointer and not deleted here, so it must outlive the pane.
TopicViewPlaceholder::TopicViewPlaceholder(Title* title, QWidget* parent) : PlaceholderPane(parent), title_(title) {
  setObjectName(QStringLiteral("TopicView"));
  showAddress(ContentsTopicAddress(title), tr("Contents topic"));
}

bool TopicViewPlaceholder::showContext(std::string_view context) {
  const int64_t address = TitleLookupContext(title_, context);
  // An unknown context leaves the current topic on display.
  if (address < 0) return false;
  showAddress(address, tr("Topic %1").arg(ToQString(context)));
  return true;
}

void TopicViewPlaceholder::showAddress(int64_t topicAddress, const QString& what) {
  const std::string name = TitleName(title_);
  topicTitle_ = ToQString(TopicTitleAt(title_, topicAddress).value_or(std::string()));
  // A topic without a title is headed by the description the caller passed.
  heading_->setText(topicTitle_.isEmpty() ? what : topicTitle_);
  QString body;
  if (!name.empty()) body += ToQString(name) + QStringLiteral("\n\n");
  body += tr("%1 of this title. This version shows only the topic's title; its text is not displayed yet.")
              .arg(what);
  body_->setText(body);
}

}  // namespace tb::app
