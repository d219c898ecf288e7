// SPDX-License-Identifier: GPL-3.0-or-later
// What a step that may fail gives back: its value, or one line for the user
// that says what failed and why. The tools and the conversion library report
// their failures this way: `return Failure{"..."};` from a function of any
// Result type, and the caller tests the result before it takes the value.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace brisklet {

// A failure, which becomes a Result of any type.
struct Failure {
  std::string Message;
};

template <typename T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.Message)) {}
  // The result of a step whose value converts to T, such as a std::unique_ptr
  // to a derived class, passed on as it is: its value or its failure.
  template <typename U,
            typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U, T>>>
  Result(Result<U>&& other) : error_(other.Error()) {
    if (other.Ok()) value_.emplace(std::move(*other));
  }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  // The value; only after Ok().
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Why it failed; empty when it did not.
  const std::string& Error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// A step that gives nothing back but whether it worked.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : ok_(false), error_(std::move(failure.Message)) {}

  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& Error() const { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};

}  // namespace brisklet
