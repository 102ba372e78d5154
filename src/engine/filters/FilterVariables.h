// SPDX-License-Identifier: GPL-3.0-or-later
// Host variables that the argument text of "nativeeq" and "nativehue" may name by address, so
// that a host can change a filter's effect while a conversion runs. Only registered variables
// can be named: any other address is refused rather than read or written.
#pragma once

#include <atomic>
#include <cstdint>

// Makes the variable nameable by its address (the number of reinterpret_cast<std::uintptr_t>).
void RegisterFilterVariable(std::atomic<std::int32_t>* AVariable);
// After the call no filter reads or writes the variable any more.
void UnregisterFilterVariable(std::atomic<std::int32_t>* AVariable);
bool IsFilterVariable(std::uintptr_t AAddress);

// One value of a filter: its own field, or a registered host variable bound by address. A bound
// variable that is unregistered meanwhile leaves the value it last had.
class TFilterValue {
 public:
  std::int32_t Read();
  void Write(std::int32_t AValue);
  // Binds the registered variable at AAddress; false when none is registered there.
  bool Bind(std::uintptr_t AAddress);
  bool Bound() const { return FAddress != 0; }

 private:
  std::int32_t FOwn = 0;
  std::uintptr_t FAddress = 0;
};
