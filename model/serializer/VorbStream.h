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
// runs of bytes are ever written. The writer fills a buffer of its own and
// appends it to the vector when it is full, flushed or destroyed, so a byte
// costs a compare and a store and no byte of the vector is zero-filled
// first: read the vector after a flush or the writer's end.
class VorbWriter {
public:
    explicit VorbWriter(std::vector<uint8_t>& out) : m_out(&out) {}
    ~VorbWriter() { Flush(); }
    VorbWriter(const VorbWriter&) = delete;
    VorbWriter& operator=(const VorbWriter&) = delete;

    void Write(uint8_t b) {
        if (m_pos == kBufferSize) Spill();
        m_buffer[m_pos++] = b;
    }
    void WriteUInt16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        Write(b, 2);
    }
    void Write(const uint8_t* data, size_t n) {
        if (n > kBufferSize - m_pos) {
            Spill();
            if (n > kBufferSize) {
                m_out->insert(m_out->end(), data, data + n);
                return;
            }
        }
        if (n <= 8) {
            // Short runs (the trimmed and compact forms, most texts' bytes)
            // are cheaper copied in line than through a library call.
            for (size_t i = 0; i < n; ++i) m_buffer[m_pos + i] = data[i];
        } else {
            std::memcpy(m_buffer + m_pos, data, n);
        }
        m_pos += n;
    }
    // Room for up to n bytes (n <= kMaxReserve) at the write position;
    // Commit(k) keeps k of them. Lets a value form write through a local
    // pointer, since byte stores through the members would make the
    // compiler reload them.
    uint8_t* Reserve(size_t n) {
        if (n > kBufferSize - m_pos) Spill();
        return m_buffer + m_pos;
    }
    void Commit(size_t k) { m_pos += k; }
    size_t Length() const { return m_out->size() + m_pos; }
    // Appends what is buffered to the vector.
    void Flush() { Spill(); }

    // The largest Reserve (a short text with its marker byte).
    static constexpr size_t kMaxReserve = 64;

private:
    // Large enough that a typical message is appended in one go.
    static constexpr size_t kBufferSize = 512;
    static_assert(kBufferSize >= kMaxReserve);
    void Spill() {
        if (m_pos == 0) return;
        m_out->insert(m_out->end(), m_buffer, m_buffer + m_pos);
        m_pos = 0;
    }
    std::vector<uint8_t>* m_out;
    size_t m_pos = 0;
    uint8_t m_buffer[kBufferSize];  // not initialised: only written bytes are read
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
