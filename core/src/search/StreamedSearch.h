#pragma once
// The streamed search of an open file, from where it stands: the input's
// encoding found, the search text put into it (textFor), and the hits handed
// on as they are found. mayRepeat: the receiver takes hits again from row 0
// after a wrong guess of a regular file's encoding, so they need not wait
// for the verdict.

#include "glossik/TermSearch.h"

namespace glossik::detail {

LoadStatus SearchInput(int fd, SearchState& state, HitReceiver receiver, HitDetail detail,
                       FileEncoding requested, SearchTextHook textFor, bool mayRepeat = false);

} // namespace glossik::detail
