#pragma once
// The streamed search of an open file, from where it stands: the input's
// encoding decided first, the search text put into it (textFor), and the
// hits handed on as they are found, each once.

#include "glossik/TermSearch.h"

#include <string_view>

namespace glossik::detail {

// taken: bytes already read from fd, handed out first.
LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor, std::string_view taken = {});

} // namespace glossik::detail
