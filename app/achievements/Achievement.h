#pragma once
// Achievement signals and the interface of one achievement task.
#include <cstdint>
#include <map>

#include "base/EnumList.h"

#define RC_SIGNAL_LIST(X) \
    X(OPEN_CHEST, 0) X(START_BATTLE, 1) X(END_BATTLE, 2) X(KILL, 3) X(WIN, 4) X(PICK_UP, 5)
RC_ENUM(ESignal, int32_t, RC_SIGNAL_LIST)

#define RC_SIGNAL_PARAM_NAME_LIST(X) X(INT_WEAPON_ID, 0)
RC_ENUM(ESignalParamName, int32_t, RC_SIGNAL_PARAM_NAME_LIST)

using SignalParams = std::map<ESignalParamName, int64_t>;

class IAchievement {
public:
    virtual ~IAchievement() = default;
    virtual void Init() = 0;
    // param is null when the sender passes none.
    virtual void OnSignal(ESignal signal, const SignalParams* param) = 0;
};
