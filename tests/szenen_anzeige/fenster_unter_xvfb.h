// The scene window of a test: a private Xvfb, a real X11 window with its child, and the child
// as the scene window the presenter is given.
#pragma once

#include <memory>

#include "szenen/anzeige/szenen_fenster.h"
#include "szenen_anzeige/x11_fenster.h"
#include "szenen_anzeige/xvfb_server.h"

namespace quorvalen {

class FensterUnterXvfb {
 public:
  // The scene area's colour the window gives the presenter.
  static constexpr std::uint32_t BACKGROUND = 0x0B0F16;

  // False when Xvfb or the window did not come up.
  bool open() {
    if (xvfb_.display().empty()) return false;
    x11_ = std::make_unique<X11Fenster>(xvfb_.display(), 320, 180);
    if (!x11_->offen()) return false;
    fenster_ = std::make_shared<SzenenFenster>(x11_->display(), x11_->kind(), 320, 180, 60, BACKGROUND);
    return true;
  }

  X11Fenster& x11() { return *x11_; }
  const std::shared_ptr<SzenenFenster>& fenster() const { return fenster_; }

 private:
  XvfbServer xvfb_;
  std::unique_ptr<X11Fenster> x11_;
  std::shared_ptr<SzenenFenster> fenster_;
};

}  // namespace quorvalen
