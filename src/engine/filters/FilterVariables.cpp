// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of host variables: a set of addresses, each access made under its lock so that an
// unregistered variable is never touched again.
#include "filters/FilterVariables.h"

#include <mutex>
#include <set>

namespace {

// Addresses are held as numbers, so a lookup never dereferences an unregistered pointer.
struct TVariables {
  std::mutex Lock;
  std::set<std::uintptr_t> Addresses;
};

TVariables& Variables() {
  // A function-local static is built on first use, which is thread-safe, so registration can
  // happen before any other static is ready.
  static TVariables variables;
  return variables;
}

std::uintptr_t AddressOf(std::atomic<std::int32_t>* AVariable) {
  return reinterpret_cast<std::uintptr_t>(AVariable);
}

std::atomic<std::int32_t>* VariableAt(std::uintptr_t AAddress) {
  return reinterpret_cast<std::atomic<std::int32_t>*>(AAddress);
}

}  // namespace

void RegisterFilterVariable(std::atomic<std::int32_t>* AVariable) {
  TVariables& v = Variables();
  std::lock_guard lock(v.Lock);
  v.Addresses.insert(AddressOf(AVariable));
}

void UnregisterFilterVariable(std::atomic<std::int32_t>* AVariable) {
  TVariables& v = Variables();
  std::lock_guard lock(v.Lock);
  v.Addresses.erase(AddressOf(AVariable));
}

bool IsFilterVariable(std::uintptr_t AAddress) {
  TVariables& v = Variables();
  std::lock_guard lock(v.Lock);
  return v.Addresses.contains(AAddress);
}

std::int32_t TFilterValue::Read() {
  // An unbound value never takes the lock.
  if (FAddress == 0) return FOwn;
  TVariables& v = Variables();
  std::lock_guard lock(v.Lock);
  // The variable is read only while it is registered, under the same lock that unregistering
  // takes; otherwise the copy last read is returned.
  if (v.Addresses.contains(FAddress)) FOwn = VariableAt(FAddress)->load();
  return FOwn;
}

void TFilterValue::Write(std::int32_t AValue) {
  // The own copy is updated even when bound, so the value survives if the variable is
  // unregistered.
  FOwn = AValue;
  if (FAddress == 0) return;
  TVariables& v = Variables();
  std::lock_guard lock(v.Lock);
  if (v.Addresses.contains(FAddress)) VariableAt(FAddress)->store(AValue);
}

bool TFilterValue::Bind(std::uintptr_t AAddress) {
  // The address is checked once here; later accesses check again, because the variable may be
  // unregistered in between.
  if (!IsFilterVariable(AAddress)) return false;
  FAddress = AAddress;
  return true;
}
