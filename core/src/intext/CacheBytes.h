#pragma once
// The bytes of the term index's cache: numbers little-endian in fixed
// widths, arrays as their count then their items. The reader never reads
// past its bytes: a short or bad cache only turns it to !Ok().

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace glossik::detail {

class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(std::uint32_t v) { Put(&v, sizeof v); }
    void U64(std::uint64_t v) { Put(&v, sizeof v); }
    void Text(std::string_view text)
    {
        U64(text.size());
        out_.append(text);
    }
    template <class T> void Array(const std::vector<T>& items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        U64(items.size());
        Put(items.data(), items.size() * sizeof(T));
    }

private:
    // Only little-endian machines are built for; the version names the layout.
    void Put(const void* p, std::size_t n)
    {
        if (n > 0)
            out_.append(static_cast<const char*>(p), n);
    }
    std::string& out_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view in) : in_(in) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return at_ == in_.size(); }
    std::uint8_t U8()
    {
        std::uint8_t v = 0;
        Get(&v, sizeof v);
        return v;
    }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        Get(&v, sizeof v);
        return v;
    }
    std::uint64_t U64()
    {
        std::uint64_t v = 0;
        Get(&v, sizeof v);
        return v;
    }
    // A view into the reader's bytes.
    std::string_view Text()
    {
        const std::uint64_t n = U64();
        if (!ok_ || n > in_.size() - at_) {
            ok_ = false;
            return {};
        }
        const std::string_view text = in_.substr(at_, n);
        at_ += n;
        return text;
    }
    template <class T> void Array(std::vector<T>& items)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::uint64_t n = U64();
        if (!ok_ || n > (in_.size() - at_) / sizeof(T)) {
            ok_ = false;
            items.clear();
            return;
        }
        items.resize(n);
        Get(items.data(), n * sizeof(T));
    }
    void Fail() { ok_ = false; }

private:
    void Get(void* p, std::size_t n)
    {
        if (!ok_ || n > in_.size() - at_) {
            ok_ = false;
            return;
        }
        if (n > 0)
            std::memcpy(p, in_.data() + at_, n);
        at_ += n;
    }
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

} // namespace glossik::detail
