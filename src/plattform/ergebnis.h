// Result values: a step that can fail returns Ergebnis<T>, which holds either the value or
// the German message text that the flows print, show and log.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quorvalen {

struct Fehler {
  std::string text;
};

inline Fehler fehler(std::string text) { return Fehler{std::move(text)}; }

template <class T>
class [[nodiscard]] Ergebnis {
 public:
  Ergebnis(T value) : inhalt_(std::in_place_index<0>, std::move(value)) {}
  Ergebnis(Fehler f) : inhalt_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return inhalt_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& wert() & { return std::get<0>(inhalt_); }
  const T& wert() const& { return std::get<0>(inhalt_); }
  T&& wert() && { return std::get<0>(std::move(inhalt_)); }
  T* operator->() { return &wert(); }
  const T* operator->() const { return &wert(); }
  T& operator*() & { return wert(); }
  const T& operator*() const& { return wert(); }

  const std::string& fehler() const { return std::get<1>(inhalt_).text; }
  Fehler fehler_wert() const { return std::get<1>(inhalt_); }

  T wert_oder(T ersatz) const& { return ok() ? wert() : std::move(ersatz); }

 private:
  std::variant<T, Fehler> inhalt_;
};

template <>
class [[nodiscard]] Ergebnis<void> {
 public:
  Ergebnis() = default;
  Ergebnis(Fehler f) : fehler_(std::move(f.text)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& fehler() const { return fehler_; }
  Fehler fehler_wert() const { return Fehler{fehler_}; }

 private:
  std::string fehler_;
  bool ok_ = true;
};

using Status = Ergebnis<void>;

}  // namespace quorvalen

// Propagates a failed step to the caller in one line: QV_VERSUCHE(schreibe(datei));
#define QV_VERSUCHE(ausdruck)                                  \
  do {                                                         \
    auto&& qv_ergebnis_ = (ausdruck);                          \
    if (!qv_ergebnis_.ok()) return qv_ergebnis_.fehler_wert(); \
  } while (false)

// Binds the value of a successful step or returns its error: QV_WERT(auto text, lies(pfad));
#define QV_WERT_VERKETTEN_(a, b) a##b
#define QV_WERT_NAME_(zeile) QV_WERT_VERKETTEN_(qv_wert_, zeile)
#define QV_WERT(ziel, ausdruck)                                                    \
  auto QV_WERT_NAME_(__LINE__) = (ausdruck);                                       \
  if (!QV_WERT_NAME_(__LINE__).ok()) return QV_WERT_NAME_(__LINE__).fehler_wert(); \
  ziel = std::move(QV_WERT_NAME_(__LINE__)).wert()
