// The soak tests' loss and delay hook, without sockets: what it hands the
// library lies in the library's own receive buffer (the library copies whole
// command structures and so reads past a datagram's end; a delayed datagram
// handed over in a block of its own size made the server crash now and then),
// it keeps each datagram's bytes and sender, and it drops and holds as set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "model/net/Impairment.h"

using MMO::Network::Impairment;

namespace {

// The library's receive buffer, as large as its largest datagram.
constexpr std::size_t kCapacity = 4096;
// Long enough that no datagram falls due by chance while the test steps.
constexpr uint32_t kLongDelayMs = 1000000;

struct Library {
    std::array<uint8_t, kCapacity> buffer{};
    // What arrives is received into the buffer, as the library does.
    Impairment::Datagram Receive(uint8_t first, std::size_t length, uint16_t port) {
        for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(first + i);
        Impairment::Datagram d;
        d.host = 0x0100007Fu;
        d.port = port;
        d.data = buffer.data();
        d.length = length;
        return d;
    }
    bool Pass(Impairment& im, Impairment::Datagram& d, uint64_t now) {
        return im.Pass(d, buffer.data(), buffer.size(), now);
    }
};

void ExpectDatagram(const Impairment::Datagram& d, const Library& lib, uint8_t first, std::size_t length,
                    uint16_t port) {
    EXPECT_EQ(d.data, lib.buffer.data()) << "handed over outside the library's buffer";
    ASSERT_EQ(d.length, length);
    EXPECT_EQ(d.port, port);
    EXPECT_EQ(d.host, 0x0100007Fu);
    for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(d.data[i], static_cast<uint8_t>(first + i)) << i;
}

TEST(Impairment, DelayedDatagramsComeBackInTheLibrarysBufferWithTheirBytesAndSender) {
    Impairment im(0, kLongDelayMs, 7);
    Library lib;
    // Held, none due: the first four are consumed.
    for (uint8_t k = 0; k < Impairment::kMaxHeld; ++k) {
        auto d = lib.Receive(static_cast<uint8_t>(10 * k), 3 + k, static_cast<uint16_t>(5000 + k));
        EXPECT_FALSE(lib.Pass(im, d, 0)) << int(k);
    }
    EXPECT_EQ(im.HeldCount(), Impairment::kMaxHeld);
    // One more than may be held: the oldest moves on, in place of the
    // arrival that now fills the buffer (and is kept intact).
    auto d = lib.Receive(200, 40, 5100);
    ASSERT_TRUE(lib.Pass(im, d, 0));
    ExpectDatagram(d, lib, 0, 3, 5000);
    // Once all are due, each later arrival brings the oldest due one along.
    const uint64_t late = 2ull * kLongDelayMs;
    const std::vector<std::array<int, 3>> expected = {
        {10, 4, 5001}, {20, 5, 5002}, {30, 6, 5003}, {200, 40, 5100}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto next = lib.Receive(static_cast<uint8_t>(100 + i), 1, 6000);
        ASSERT_TRUE(lib.Pass(im, next, late)) << i;
        ExpectDatagram(next, lib, static_cast<uint8_t>(expected[i][0]),
                       static_cast<std::size_t>(expected[i][1]), static_cast<uint16_t>(expected[i][2]));
    }
}

TEST(Impairment, ADatagramFromABlockOfItsOwnSizeIsCopiedIntoTheLibrarysBuffer) {
    Impairment im(0, 0, 3);
    Library lib;
    std::vector<uint8_t> own = {0x80, 0x01, 0x02};  // exactly the datagram, nothing after it
    Impairment::Datagram d;
    d.port = 7000;
    d.data = own.data();
    d.length = own.size();
    ASSERT_TRUE(lib.Pass(im, d, 0));
    EXPECT_EQ(d.data, lib.buffer.data());
    ASSERT_EQ(d.length, own.size());
    EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + d.length), own);
    EXPECT_EQ(im.HeldCount(), 0u);
}

TEST(Impairment, DropsAsSetAndNeverHandsOverMoreThanTheBufferHolds) {
    {
        Impairment all(100, 0, 1);
        Library lib;
        for (int i = 0; i < 50; ++i) {
            auto d = lib.Receive(1, 8, 5000);
            EXPECT_FALSE(lib.Pass(all, d, static_cast<uint64_t>(i)));
        }
        EXPECT_EQ(all.HeldCount(), 0u);
    }
    {
        Impairment none(0, 0, 1);
        Library lib;
        for (int i = 0; i < 50; ++i) {
            auto d = lib.Receive(static_cast<uint8_t>(i), 8, 5000);
            ASSERT_TRUE(lib.Pass(none, d, static_cast<uint64_t>(i)));
            ExpectDatagram(d, lib, static_cast<uint8_t>(i), 8, 5000);
        }
    }
    {
        // A buffer too small for the due datagram: it is dropped, not
        // written past the buffer.
        Impairment im(0, 0, 1);
        std::vector<uint8_t> big(64, 0xAB);
        std::array<uint8_t, 16> small{};
        Impairment::Datagram d;
        d.data = big.data();
        d.length = big.size();
        EXPECT_FALSE(im.Pass(d, small.data(), small.size(), 0));
        EXPECT_EQ(im.HeldCount(), 0u);
        for (uint8_t b : small) EXPECT_EQ(b, 0);
    }
}

}  // namespace
