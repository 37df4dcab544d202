#pragma once

#include <QPointer>
#include <QWidget>

#include "colour_choice.h"

namespace klw {

// The colour dialog in its Qt form: QColorDialog with the run's 16 custom colours, opened over
// the owner, without the native dialog (whose custom colours are not the program's).
class QtColourChooser : public ColourChooser {
  public:
    explicit QtColourChooser(QWidget* owner) : owner_(owner) {}
    std::optional<ColourValue> Choose(ColourValue initial, CustomColours& custom) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace klw
