#pragma once

#include "platform/FakeClock.h"

#include <chrono>
#include <thread>

namespace testsupport {

// Fake time for tests whose own thread runs programs (the simulator's control tool) while the worker
// works: every Sleep also gives way for a real millisecond. A child process holds the descriptors of
// this process from its creation until its program starts, the readers' lock among them; with fake
// sleeps alone the worker's 60 s wait for that lock ran out in microseconds ("Device is in use!").
class YieldingFakeClock : public platform::FakeClock {
public:
    void Sleep(uint32_t ms) override {
        FakeClock::Sleep(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

} // namespace testsupport
