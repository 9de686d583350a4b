#pragma once

// The subtitle presenter the feature layer holds. It exists before the panel does; the
// composition root points it at the panel's controller once, and until then it shows nothing and
// reports the panel hidden.

#include "QuorFeatures/dependencies/dependencies.h"

#include <QPointer>

namespace quor {

class SubtitlePanelController;

class SubtitlePresenterProxy final : public SubtitlePresenting {
 public:
  bool isVisible() const override { return target_ && target_->isVisible(); }
  void show() override {
    if (target_) target_->show();
  }
  void hide() override {
    if (target_) target_->hide();
  }

  SubtitlePresenting* target() const { return target_; }
  void setTarget(SubtitlePresenting* target) { target_ = target; }
  // The target when it is the floating panel's controller.
  SubtitlePanelController* panel() const;

 private:
  SubtitlePresenting* target_ = nullptr;
};

}  // namespace quor
