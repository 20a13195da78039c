/*
 * Draws the modal dialog over the current screen and tells which controls belong to it.
 * dialog_texts is the single table of title, optional body and two buttons for each kind.
 * draw_dialog lays that table out, and is_dialog_control checks against the same table, so the
 * buttons drawn and the controls accepted always agree.
 */
#include "ui/ansicht/dialogs.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ui/ansicht/palette.h"
#include "ui/ansicht/view_frame.h"
#include "ui/ansicht/widgets.h"
#include "ui/schrift/text.h"

namespace quorvalen::ui {

namespace {

struct DialogButton {
  const char* label;
  // Passed to draw_button to choose the less prominent button look.
  bool quiet;
  ControlId id;
};

struct DialogTexts {
  std::string title;
  std::optional<std::string> body;
  // right is drawn first against the box's right edge, and left is placed to its left.
  DialogButton right;
  DialogButton left;
};

DialogTexts dialog_texts(const Dialog& dialog) {
  switch (dialog.kind) {
    case DialogKind::GraphicsQuestion:
      return {"Graphics will take more than " + std::to_string(dialog.minutes) + " min",
              "Without an answer the run continues in " + std::to_string(dialog.countdown_s) + " s.",
              {"Continue", false, ControlId::Continue},
              {"Skip graphics", true, ControlId::SkipGraphics}};
    case DialogKind::ConfirmStop:
      return {"Stop the measurement?",
              std::nullopt,
              {"Stop", false, ControlId::StopConfirmed},
              {"Keep measuring", true, ControlId::KeepMeasuring}};
    // ConfirmClose and None both leave the switch and get the close-while-sending texts below;
    // is_dialog_control rejects None before it looks these up.
    case DialogKind::ConfirmClose:
    case DialogKind::None: break;
  }
  return {"Close while sending?",
          "The run is sent at the next start.",
          {"Close", false, ControlId::CloseWhileSending},
          {"Keep sending", true, ControlId::KeepSending}};
}

}  // namespace

void draw_dialog(Painter& p, const WindowApp& app) {
  // The dimming happens before the box is drawn, so only what the screen drew earlier is darkened.
  blend_all(p.canvas, BACKGROUND, 0.62f);
  const DialogTexts texts = dialog_texts(app.dialog);
  // The box is at most 470 units wide and is centred horizontally.
  const float bw = std::min(content_width(p), 470.0f);
  const float x = (p.width() - bw) / 2;
  const float text_width = bw - 48;
  // A dialog without a body is 134 units tall; with a body it is 20 per wrapped line plus 142, so
  // two lines give 182.
  float height = 134;
  if (texts.body) {
    // The body is wrapped at the same size and width that draw_wrapped_text uses below, so the
    // counted lines match the lines drawn.
    const std::size_t lines = layout_text(p.fonts, FontStyle::Sans, p.px(14), *texts.body, p.px(text_width)).size();
    height = static_cast<float>(lines) * 20 + 142;
  }
  // Centred, but never up into the header.
  const float y = std::max((p.height() - height) / 2, 64.0f);
  draw_framed_box(p, {x, y, bw, height}, 10, ACCENT_LINE, PANEL);
  draw_text(p, FontStyle::SansBold, 17, x + 24, y + 22, fit_to(p, FontStyle::SansBold, 17, texts.title, text_width),
            TEXT_STRONG);
  if (texts.body) draw_wrapped_text(p, 14, x + 24, y + 54, text_width, *texts.body, TEXT, 20);
  float right = x + bw - 24;
  // The buttons are placed right to left, 12 apart, each 40 tall and 64 above the box's bottom
  // edge.
  for (const DialogButton& button : {texts.right, texts.left}) {
    const float w = button_width(p, button.label, button.id);
    draw_button(p, {right - w, y + height - 64, w, 40}, button.label, button.quiet, button.id);
    right = right - w - 12;
  }
}

bool is_dialog_control(DialogKind kind, ControlId id) {
  if (kind == DialogKind::None) return false;
  // Only the kind is set; the button ids do not depend on the minutes or countdown that only the
  // texts use.
  const DialogTexts texts = dialog_texts(Dialog{kind});
  return id == texts.right.id || id == texts.left.id;
}

}  // namespace quorvalen::ui
