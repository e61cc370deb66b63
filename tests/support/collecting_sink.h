#pragma once

#include <string>
#include <string_view>

#include "app/trim.h"

namespace polysum::test {

/// Keeps what a stream trimmer passes on: content, and pending white space once it is
/// confirmed. What is still pending at the end is dropped, as the trimmer intends.
class CollectingSink final : public TrimSink {
 public:
  void Content(std::string_view bytes) override { kept_.append(bytes); }
  void Pending(std::string_view bytes) override { pending_.append(bytes); }
  void Confirm() override {
    kept_.append(pending_);
    pending_.clear();
  }
  [[nodiscard]] const std::string& kept() const { return kept_; }

 private:
  std::string kept_;
  std::string pending_;
};

}  // namespace polysum::test
