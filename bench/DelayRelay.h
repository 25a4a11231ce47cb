#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// A TCP relay on 127.0.0.1 that holds every byte for a fixed time in each direction before
// passing it on, standing in for a link with latency (the kernel here has no netem). It also
// counts round trips: each time a client speaks again after the server has answered, on every
// connection together. Runs on a thread of its own until it goes.
class DelayRelay {
public:
    DelayRelay(std::uint16_t serverPort, std::chrono::milliseconds oneWayDelay);
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // The port to connect to instead of the server's; 0 when the relay could not listen.
    std::uint16_t port() const { return port_; }
    std::uint64_t roundTrips() const { return roundTrips_.load(std::memory_order_relaxed); }

private:
    void run();

    std::uint16_t serverPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // a pipe that ends the thread's poll
    std::uint16_t port_ = 0;
    std::atomic<std::uint64_t> roundTrips_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};
