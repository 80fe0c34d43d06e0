#pragma once
// Byte sink and source of the serializer: little-endian, bounds-checked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "model/serializer/VorbErrors.h"

namespace Oradun::Vorb {

// Appends to a caller-owned byte vector. Only single bytes, 16-bit words and
// runs of bytes are ever written.
class VorbWriter {
public:
    explicit VorbWriter(std::vector<uint8_t>& out) : m_out(&out) {}

    void Write(uint8_t b) { m_out->push_back(b); }
    void WriteUInt16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Write(b, 2);
    }
    void Write(const uint8_t* data, size_t n) { m_out->insert(m_out->end(), data, data + n); }
    size_t Length() const { return m_out->size(); }
    std::vector<uint8_t>& Buffer() { return *m_out; }

private:
    std::vector<uint8_t>* m_out;
};

// Reads from a byte range it does not own. A single-byte read at the end
// fails; a counted run at the end yields the bytes that remain.
class VorbReader {
public:
    VorbReader(const uint8_t* data, size_t size, bool canSeek = true)
        : m_data(data), m_size(size), m_canSeek(canSeek) {}
    explicit VorbReader(std::span<const uint8_t> bytes, bool canSeek = true)
        : VorbReader(bytes.data(), bytes.size(), canSeek) {}

    uint8_t ReadByte() {
        if (m_pos >= m_size) throw EndOfStreamError();
        return m_data[m_pos++];
    }
    uint16_t ReadUInt16() {
        uint16_t lo = ReadByte();
        uint16_t hi = ReadByte();
        return uint16_t(lo | (hi << 8));
    }
    // Copies up to n bytes into dst; returns how many there were.
    size_t ReadBytes(uint8_t* dst, size_t n) {
        size_t k = n < Remaining() ? n : Remaining();
        if (k) std::memcpy(dst, m_data + m_pos, k);
        m_pos += k;
        return k;
    }
    // Takes up to n bytes in place; the span points into the source.
    std::span<const uint8_t> Take(size_t n) {
        size_t k = n < Remaining() ? n : Remaining();
        std::span<const uint8_t> s(m_data + m_pos, k);
        m_pos += k;
        return s;
    }

    size_t Position() const { return m_pos; }
    size_t Length() const { return m_size; }
    size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos >= m_size; }
    bool CanSeek() const { return m_canSeek; }
    void Seek(size_t pos) {
        if (!m_canSeek) throw NotSupportedError("Readers' base stream doesn't support seeking back/forward.");
        m_pos = pos < m_size ? pos : m_size;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_canSeek;
};

}  // namespace Oradun::Vorb
