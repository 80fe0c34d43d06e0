#pragma once
// A test stats server: the scriptable reception app (an answer per code,
// every request kept) on a polled server context of its own, so that tests
// script Cl2St_GetTop and Cl2St_GetProfile as they script reception codes.
#include "tests/support/reception/TestReceptionServer.h"

namespace RcTest {

class TestStatsServer : public PolledServer<ReceptionApp> {
public:
    // port 0: a free one.
    explicit TestStatsServer(int port = 0) : PolledServer(std::make_shared<ReceptionApp>(), 64, port) {}
};

}  // namespace RcTest
