#pragma once
// The application's reduced column value: a plain value holder without an
// is-null flag, and its key form. No table, record or operation uses it, and
// having no default constructor it can never be decoded.
#include <cstdint>
#include <utility>

namespace Zoz2Od::Client {

template <class T>
class Variant {
public:
    explicit Variant(T val) : m_val(std::move(val)) {}
    const T& Value() const { return m_val; }
    void SetValue(T val) { m_val = std::move(val); }

private:
    T m_val;
};

class Id : public Variant<int64_t> {
public:
    explicit Id(int64_t val) : Variant<int64_t>(val) {}
};

}  // namespace Zoz2Od::Client
