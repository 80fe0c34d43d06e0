/*
 * Turns listener callbacks into lists that can be inspected later. Each callback appends a name to
 * calls and the current thread id to callThreads under one lock, so the same index in both
 * describes the same call. Responses and events also have their contents copied into lists of
 * their own.
 */
#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/net/IClietNetworkListener.h"

namespace RcTest {

// Records every call a connection makes on its listener, in order.
class RecordingListener : public MMO::Network::IClietNetworkListener {
public:
    struct Response {
        uint8_t operationCode;
        MMO::Common::ReturnCode returnCode;
        int32_t uniqId;
        // Tells a missing buffer from one with nothing after the offset; body is empty in both
        // cases.
        bool hasParameters;
        std::vector<uint8_t> body;  // from DataOffset
        int32_t dataOffset;
        std::size_t parametersSize;
    };
    struct Event {
        uint8_t code;
        std::vector<uint8_t> body;
        int32_t dataOffset;
    };

    void SetDisconnected(MMO::Network::StatusCode statusCode) override {
        Add("SetDisconnected:" + Name(statusCode));
    }
    void OnStatusChanged(MMO::Network::StatusCode statusCode) override {
        Add("OnStatusChanged:" + Name(statusCode));
    }
    void OnOperationResponse(const MMO::Network::OperationResponse& r) override {
        std::lock_guard lock(m_mutex);
        // Without a buffer, body stays empty and parametersSize 0. With 10 bytes and DataOffset 3,
        // body gets the last 7 and parametersSize is 10. The offset must lie within the buffer.
        Response out{r.OperationCode, r.ReturnCode, r.UniqId, r.Parameters != nullptr, {}, r.DataOffset, 0};
        if (r.Parameters) {
            out.parametersSize = r.Parameters->size();
            out.body.assign(r.Parameters->begin() + r.DataOffset, r.Parameters->end());
        }
        responses.push_back(out);
        calls.push_back("OnOperationResponse");
        callThreads.push_back(std::this_thread::get_id());
    }
    void OnEvent(const MMO::Network::Packets::EventData& e) override {
        {
            std::lock_guard lock(m_mutex);
            events.push_back(
                {e.Code(),
                 std::vector<uint8_t>(e.Parameters()->begin() + e.DataOffset(), e.Parameters()->end()),
                 e.DataOffset()});
            calls.push_back("OnEvent");
            callThreads.push_back(std::this_thread::get_id());
        }
        // Thrown after recording, so the event already counts in EventCount() when the exception
        // leaves.
        if (throwOnEvent) throw std::runtime_error("listener failed");
    }

    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return calls;
    }
    // Compares the whole entry, so a status call needs its suffix: "SetDisconnected:" followed by
    // the status name.
    bool Has(const std::string& call) {
        std::lock_guard lock(m_mutex);
        for (const auto& c : calls)
            if (c == call) return true;
        return false;
    }
    std::size_t EventCount() {
        std::lock_guard lock(m_mutex);
        return events.size();
    }
    std::size_t ResponseCount() {
        std::lock_guard lock(m_mutex);
        return responses.size();
    }

    bool throwOnEvent = false;
    std::vector<std::string> calls;
    std::vector<std::thread::id> callThreads;
    std::vector<Response> responses;
    std::vector<Event> events;

private:
    static std::string Name(MMO::Network::StatusCode c) { return MMO::Network::ToString(c); }
    // Takes the lock itself, which is why OnOperationResponse and OnEvent, already holding it,
    // append directly.
    void Add(const std::string& call) {
        std::lock_guard lock(m_mutex);
        calls.push_back(call);
        callThreads.push_back(std::this_thread::get_id());
    }
    std::mutex m_mutex;
};

}  // namespace RcTest
