/*
 * Serves the console's help text and licence notices from files embedded in the program; a missing
 * embedded file ends the program through fatal_error instead of printing an empty text.
 */
#include "report/help_text.h"

#include "plattform/embedded.h"
#include "plattform/fatal.h"
#include "run_record/run.h"

namespace quorvalen {
namespace {

std::string_view embedded_text(std::string_view path) {
  auto text = embedded_file(path);
  if (!text) fatal_error(std::string(path) + " fehlt im Programm");
  return *text;
}

}  // namespace

std::string help_text() {
  return "quorvalen " + std::string(CLIENT_VERSION) + "\n\n" + std::string(embedded_text("texts/hilfe.txt"));
}

std::string_view license_notices() { return embedded_text("texts/lizenzen.txt"); }

}  // namespace quorvalen
