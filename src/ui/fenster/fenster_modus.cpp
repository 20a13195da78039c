#include "ui/fenster/fenster_modus.h"

#include <memory>

#include "plattform/fatal.h"
#include "plattform/thread.h"
#include "ui/ablauf/window_flow.h"
#include "ui/fenster/ereignis_schleife.h"
#include "ui/fenster/fenster_sitzung.h"
#include "ui/zustand/answer_channel.h"

namespace quorvalen::ui {

void install_panic_box() {
  set_fatal_hook([previous = take_fatal_hook()](const FatalInfo& info) {
    const std::string text = "Quorvalen stopped unexpectedly.\n\n" + info.full_message();
    // Without a display there is no box; the hooks before it still run.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Quorvalen", text.c_str(), nullptr);
    previous(info);
  });
}

Ergebnis<int> run_window_mode() {
  install_panic_box();
  QV_WERT(Schriften fonts, load_ui_fonts());
  QV_WERT(std::unique_ptr<EreignisSchleife> loop, EreignisSchleife::open());

  AnswerChannel answers = make_answer_channel();
  auto receiver = std::make_shared<AnswerReceiver>(std::move(answers.receiver));
  // The window answers each scene start with the child window it placed for it.
  auto scenes = std::make_shared<SzenenSitzung>(true);
  try {
    // Never joined: the process ends with the window, and the run thread with it.
    start_thread("messen", [poster = loop->poster(), receiver, scenes] {
      run_window_flow(poster, std::move(*receiver), *scenes);
    }).detach();
  } catch (const std::system_error&) {
    return fehler("der Messfaden laesst sich nicht starten");
  }
  // Kept to the end of the process: a scene presenter may still draw into the child window.
  auto* session = new FensterSitzung(std::move(fonts), std::move(answers.sender), *loop.release(), scenes);
  return session->run();
}

}  // namespace quorvalen::ui
