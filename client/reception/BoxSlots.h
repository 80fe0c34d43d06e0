#pragma once
// The account's four box slots.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/Event.h"
#include "model/operations/catalog/InfoRecords.h"

namespace MMO::Client::Vantor {

class BoxSlots {
public:
    static constexpr int kSlotCount = 4;
    // A slot value above this is a box that has finished opening.
    static constexpr int32_t kReady = MMO::Common::Operations::RcBoxesState::kReadyOffset;

    // -1 empty; a box row id: closed; above 1000: ready (the id plus 1000).
    std::array<int32_t, kSlotCount> m_boxes{-1, -1, -1, -1};
    int32_t OpeningSlotIndex = -1;  // outside 0..3: none opening
    int32_t TimeDiff = 0;           // [Units: s] the server's opening figure
    float ResponceTime = 0;         // [Units: s] game time of its answer
    Oradun::Engine::Event<> onUpdateData{"BoxSlots.onUpdateData"};

    // A slot outside 0..3 is ignored.
    void SetBox2Slot(int slot, int32_t value);
    // -1 outside 0..3; the box id of the slot (ready or not).
    int32_t GetBoxBySlot(int slot) const;
    bool IsBoxReady(int slot) const;
    // [Units: s] until the opening box is open; -1 when none is opening (or
    // the opening slot holds no box row).
    int32_t Sec2Open() const;
    void SetRcState(const MMO::Common::Operations::RcBoxesState& state);

    // Reload from the server; finish (may be empty) runs when any answer
    // comes, then onUpdateData is raised.
    void LoadAsynch(std::function<void()> finish);
    void TryStartOpenBox(int slot);
    void TryBuyOpenBox(int slot, bool useMoney);

private:
    static bool InRange(int slot) { return slot >= 0 && slot < kSlotCount; }
};

}  // namespace MMO::Client::Vantor
