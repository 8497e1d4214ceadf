// The result of an operation that can fail: success, or a message that says what failed and
// names the file or setting involved. Shared by the table store and the platform services; only
// the main flows print a message and end the program.
#pragma once

#include <string>
#include <utility>

namespace lexi {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}
  bool failed_ = false;
  std::string message_;
};

// Evaluates `expr` (a Status) and returns it from the enclosing function when it failed.
#define LEXI_RETURN_IF_ERROR(expr)          \
  do {                                      \
    ::lexi::Status lexi_status_ = (expr);   \
    if (!lexi_status_.ok()) return lexi_status_; \
  } while (0)

}  // namespace lexi
