#pragma once
// One ad network as the advertising facade sees it. No network is part of
// the client; an implementation per network fulfils this.
#include <cstdint>
#include <functional>
#include <string>

#include "base/EnumList.h"

#define RC_PLACE_TYPE_LIST(X) X(VIDEO_ADS, 0) X(REWARDED_ADS, 1)
RC_ENUM(EPlaceType, int32_t, RC_PLACE_TYPE_LIST)

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual std::string Name() const = 0;
    virtual void Init() = 0;
    virtual bool IsEnable() const = 0;
    virtual bool IsEnableRewarded() const = 0;
    // Lower first.
    virtual int GetPriority() const = 0;
    virtual bool IsReady(EPlaceType place) = 0;
    // True when the ad started; the network calls success once a rewarded
    // video was watched to the end.
    virtual bool Show(EPlaceType place, std::function<void()> success) = 0;
};
