/*
 * Builds 26-character identifiers from ID_ALPHABET. random_id fills bytes from the OS random
 * source and id_from_bytes maps each byte to one character. is_valid_run_id checks the length and
 * that every character is in the alphabet.
 */
#include "util/ids.h"

#include "plattform/fatal.h"
#include "plattform/random_source.h"

namespace quorvalen {

std::string id_from_bytes(const std::array<unsigned char, ID_LENGTH>& bytes) {
  std::string id;
  id.reserve(ID_LENGTH);
  // The low five bits pick one of the 32 characters, so byte 0x25 keeps 5 and gives '5'; the top
  // three bits are dropped.
  for (unsigned char byte : bytes) id.push_back(ID_ALPHABET[byte & 0x1F]);
  return id;
}

std::string random_id() {
  std::array<unsigned char, ID_LENGTH> bytes{};
  Status filled = fill_random_bytes(bytes.data(), bytes.size());
  // A made-up identifier could collide or be guessed; better no run than that.
  if (!filled) fatal_error("Zufallsquelle des Betriebssystems: " + filled.fehler());
  return id_from_bytes(bytes);
}

bool is_valid_run_id(std::string_view text) {
  if (text.size() != ID_LENGTH) return false;
  for (char c : text) {
    // The match is case-sensitive: lower-case letters are not in the alphabet, so "a" fails.
    if (ID_ALPHABET.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace quorvalen
