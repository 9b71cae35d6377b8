#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program works in UTF-8 throughout; the Windows API speaks UTF-16.
// Ill-formed input becomes U+FFFD in either direction instead of failing.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// UTF-8 that arrives in pieces, any of which may end inside a character,
// widened piece by piece: the first bytes of a character cut off at the end
// of a piece wait for the rest in the next one.
class PieceWidener {
 public:
  // The UTF-16 of the whole characters that the piece completes.
  std::wstring Next(std::string_view piece);
  // The bytes still waiting, as U+FFFD: nothing more is coming.
  std::wstring Finish();

 private:
  std::string waiting_;
};

}  // namespace platform
