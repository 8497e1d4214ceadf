// The find of the / key: a text looked for without regard to case, letters compared by their
// upper-case forms as words are upper-cased (so accented letters match across case as well).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lexi {

class TextFinder {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // `needle` in code page 437, as typed. An empty needle finds nothing.
  explicit TextFinder(std::string_view needle);

  bool empty() const { return upper_.empty(); }
  std::size_t size() const { return upper_.size(); }
  // The offset of the first place in [from, to) of `data` where the needle begins and fits
  // before `to`, or kNone.
  std::size_t FindIn(const char* data, std::size_t from, std::size_t to) const;

 private:
  std::string upper_;
  bool first_[256] = {};  // the bytes whose upper-case form is the needle's first
};

}  // namespace lexi
