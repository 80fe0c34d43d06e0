/*
 * Converts between seconds, dates and day numbers, and drains input streams into byte vectors. The
 * time functions are stateless and take the wall clock and zone offset from the engine context
 * current at the call. The two readers differ in contract: ReadFully copies a string stream's
 * buffer, while ForcedReadBytes consumes a fixed count from whatever stream it gets.
 */
#include "app/helpers/GeneralExtensions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/EngineContext.h"
#include "model/serializer/TypeName.h"

namespace Utils {

namespace {

// 2015-01-01 05:00 UTC in ticks.
int64_t DayZeroTicks() {
    return Oradun::Vorb::DateTime::FromDate(2015, 1, 1).ticks +
           5 * 3600 * Oradun::Vorb::DateTime::TicksPerSecond;
}

// Largest read asked of a stream at once. [Limit: bytes]
constexpr int64_t kChunk = 4096;

}  // namespace

std::string detail::TypeName(const std::type_info& type) {
    return Oradun::ReadableTypeName(type);
}

Oradun::Vorb::DateTime GeneralExtensions::MakeTime(double fromSecondsFromNow) {
    const Oradun::Vorb::DateTime now = Oradun::Engine::EngineContext::Current().Wall().LocalNow();
    const double delta = fromSecondsFromNow * double(Oradun::Vorb::DateTime::TicksPerSecond);
    // The sum stays in double until clamped, so a huge offset stops at a date limit instead of
    // overflowing int64_t. A NaN or infinite delta counts as 0 and gives the present moment.
    const double ticks =
        std::clamp(double(now.ticks) + (std::isfinite(delta) ? delta : 0.0),
                   double(Oradun::Vorb::DateTime::MinTicks), double(Oradun::Vorb::DateTime::MaxTicks));
    return {static_cast<int64_t>(ticks), Oradun::Vorb::DateTime::Kind::Local};
}

int32_t GeneralExtensions::GetMultiplayerDayNumber(const Oradun::Vorb::DateTime& dateTime) {
    int64_t utc = dateTime.ticks;
    // With an offset of 7200 s, local 06:00 on 2 January 2015 is 04:00 UTC, 23 hours after day
    // zero, hence day 0. Without a current context a Local time is counted as UTC.
    if (dateTime.kind == Oradun::Vorb::DateTime::Kind::Local)
        if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent())
            utc -= int64_t(ctx->Wall().LocalOffsetSeconds()) * Oradun::Vorb::DateTime::TicksPerSecond;
    return static_cast<int32_t>((utc - DayZeroTicks()) / Oradun::Vorb::DateTime::TicksPerDay);
}

std::vector<uint8_t> GeneralExtensions::ReadFully(std::istream* stream) {
    if (!stream) return {};
    std::stringbuf* buffer = nullptr;
    // Neither string stream class derives from the other, so each needs its own cast.
    if (auto* s = dynamic_cast<std::istringstream*>(stream)) buffer = s->rdbuf();
    if (auto* s = dynamic_cast<std::stringstream*>(stream)) buffer = s->rdbuf();
    if (!buffer)
        throw HelperError("You can remove this exception, but BEWARE: this code branch was not tested");
    // The copy ignores the read position, so bytes already read are returned again.
    const std::string content = buffer->str();
    return {content.begin(), content.end()};
}

std::vector<uint8_t> GeneralExtensions::ForcedReadBytes(std::istream* stream, int64_t count) {
    if (count <= 0) return {};
    if (!stream) throw HelperError("Null stream to read " + std::to_string(count) + " bytes from");
    std::vector<uint8_t> out;
    std::vector<char> chunk(static_cast<size_t>(std::min(count, kChunk)));
    while (int64_t(out.size()) < count) {
        // The last request is trimmed so that nothing past count is consumed: 5000 bytes are read
        // as 4096, then 904.
        const int64_t want = std::min<int64_t>(int64_t(chunk.size()), count - int64_t(out.size()));
        stream->read(chunk.data(), want);
        const std::streamsize got = stream->gcount();
        if (got <= 0) break;
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    }
    if (int64_t(out.size()) < count)
        throw HelperError("Not enough data in stream to read. Required " + std::to_string(count) +
                          ", available " + std::to_string(out.size()));
    return out;
}

}  // namespace Utils
