#include "glossik/TermIndex.h"

#include "source/TermFile.h"

#include <cerrno>

namespace glossik {

LoadStatus KeptTermIndex::Refresh(const std::string& name, const Reader& read,
                                  const TermIndexOptions& options)
{
    // The identity is taken before the read: a change made during the read
    // then shows as a new identity at the next look-up, never the reverse.
    detail::FileIdentity identity;
    if (detail::FileHandle file = detail::OpenTermFile(name, detail::FileKind::RegularOnly))
        identity = detail::IdentityOf(file.get());
    rebuilt_ = false;
    if (identity.Known() && identity == identity_ && name == name_) {
        if (!(options == options_)) {
            BuildIndex(options);
            options_ = options;
        }
        return LoadStatus::Loaded;
    }
    identity_ = {};
    name_.clear();
    rebuilt_ = true;
    const LoadStatus status = read(entries_);
    if (status != LoadStatus::Loaded) {
        const int error = errno;
        entries_.Clear(TextEncoding::Cp932);
        index_ = TermIndex();
        errno = error;
        return status;
    }
    BuildIndex(options);
    options_ = options;
    // A file that changed in the last seconds may change again unseen
    // within the same time stamp: its identity is unknown, and it is read
    // again at every look-up.
    identity_ = identity;
    name_ = name;
    return status;
}

void KeptTermIndex::BuildIndex(const TermIndexOptions& options)
{
    if (toUtf8_)
        index_.BuildAsUtf8(entries_, toUtf8_, options);
    else
        index_.Build(entries_, options);
}

} // namespace glossik
