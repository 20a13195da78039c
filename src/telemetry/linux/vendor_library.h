// A GPU vendor's shared library, loaded at run time when the machine has it.
#pragma once

#include <memory>
#include <string>

namespace quorvalen {

class VendorLibrary {
 public:
  // Loads by bare name through the dynamic loader's own search (never the program's or the
  // current folder); a name with a slash is loaded from that path. Nothing when it fails.
  static std::unique_ptr<VendorLibrary> load(const std::string& name);

  ~VendorLibrary();
  VendorLibrary(const VendorLibrary&) = delete;
  VendorLibrary& operator=(const VendorLibrary&) = delete;

  // The entry point's address, or nullptr when the library lacks it.
  void* symbol(const char* name) const;

  // Keeps the library mapped for the rest of the process (for a thread that may still run
  // inside it).
  void keep_loaded();

 private:
  explicit VendorLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

template <class Function>
Function resolve_symbol(const VendorLibrary& library, const char* name) {
  return reinterpret_cast<Function>(library.symbol(name));
}

}  // namespace quorvalen
