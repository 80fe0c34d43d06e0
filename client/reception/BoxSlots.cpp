/*
 * Keeps the slots as plain numbers in which one value tells both the box and whether it is ready.
 * SetRcState takes over the server's state and stamps it with the game time, from which Sec2Open
 * counts down locally without asking again. The request methods change no slot themselves.
 */
#include "client/reception/BoxSlots.h"

#include "client/reception/GameTime.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "database/StaticDb.h"

namespace MMO::Client::Vantor {

void BoxSlots::SetBox2Slot(int slot, int32_t value) {
    if (InRange(slot)) m_boxes[size_t(slot)] = value;
}

int32_t BoxSlots::GetBoxBySlot(int slot) const {
    if (!InRange(slot)) return -1;
    const int32_t v = m_boxes[size_t(slot)];
    // Takes the ready mark off: 1005 gives 5, while 5 and the empty -1 pass unchanged.
    return v > kReady ? v - kReady : v;
}

bool BoxSlots::IsBoxReady(int slot) const {
    return InRange(slot) && m_boxes[size_t(slot)] > kReady;
}

int32_t BoxSlots::Sec2Open() const {
    if (!InRange(OpeningSlotIndex)) return -1;
    const auto& boxes = DbProxy::StaticDb::Instance().box;
    const auto* row = boxes ? boxes->Find(GetBoxBySlot(OpeningSlotIndex)) : nullptr;
    if (!row || !*row || !(*row)->open_time) return -1;
    // Not clamped: an opening time of 300 with TimeDiff 100 and 50 s since the answer gives 150,
    // and it goes below zero later.
    return (*row)->open_time->Value() - TimeDiff - WholeSecondsBetween(ResponceTime, GameTimeNow());
}

void BoxSlots::SetRcState(const MMO::Common::Operations::RcBoxesState& state) {
    m_boxes = {state.m_boxId1, state.m_boxId2, state.m_boxId3, state.m_boxId4};
    OpeningSlotIndex = state.m_openingIndex;
    TimeDiff = state.m_timeToEndOpening;
    // Stamped together with TimeDiff and before the event, as a listener may call Sec2Open at
    // once.
    ResponceTime = GameTimeNow();
    onUpdateData.Invoke();
}

void BoxSlots::LoadAsynch(std::function<void()> finish) {
    Operations::Cl2Rc_GetBoxesState::SendRequest(
        Rc::Instance(), [this, finish = std::move(finish)](const auto&, MMO::Common::EOpRet) {
            if (finish) finish();
            onUpdateData.Invoke();
        });
}

void BoxSlots::TryStartOpenBox(int slot) {
    Operations::Cl2Rc_TryStartOpenBox::SendRequest(Rc::Instance(), slot, {});
}

void BoxSlots::TryBuyOpenBox(int slot, bool useMoney) {
    Operations::Cl2Rc_TryEndOpenBox::SendRequest(Rc::Instance(), slot, useMoney, {});
}

}  // namespace MMO::Client::Vantor
