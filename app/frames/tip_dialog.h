#pragma once
// CTipDlg: dialog 110 "Tip of the Day". A white framed area (1001) with the bulb picture and
// "Did you know...", the tip (1007), the check box "&Show Tips on StartUp" (1003), "&Next Tip"
// (1005) and "&Close" (1). Close keeps the check box in the profile; leaving with Escape or
// the close box does not. The read position is kept when the dialog is destroyed.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>

#include "app/startup/tip_file.h"
#include "platform/profile_file.h"

namespace tb::app {

class CTipDlg : public QDialog {
  Q_OBJECT
 public:
  CTipDlg(platform::ProfileFile profile, const std::string& titleSetDir, QWidget* parent = nullptr);
  ~CTipDlg() override;

  QString tipText() const { return text_->text(); }
  // The check box "&Show Tips on StartUp".
  bool showsAtStartup() const;

 private:
  void onNextTip();
  void onClose();

  platform::ProfileFile profile_;
  std::unique_ptr<TipFile> tips_;
  QLabel* text_;
  QCheckBox* startup_;
  QPushButton* next_;
};

}  // namespace tb::app
