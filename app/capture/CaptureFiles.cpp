/*
 * Turns clock ticks into calendar dates for file names, makes random identifiers, reads a render
 * target back as opaque pixels and implements the folder share sheet. Both stamp functions go
 * through ToCivil and pad their fields to a fixed width, so names of one form sort by time.
 * FolderShareSheet::Share checks the source, copies it, writes a text note beside it and records
 * the name only after all of that has succeeded.
 */
#include "app/capture/CaptureFiles.h"

#include <fmt/format.h>

#include "app/capture/CaptureSetup.h"
#include "engine/core/Random.h"

namespace Oradun::Capture {

CivilTime ToCivil(const Vorb::DateTime& time) {
    // Negative ticks count as zero, the first midnight of year 1.
    const int64_t ticks = std::max<int64_t>(0, time.ticks);
    const int64_t seconds = ticks / Vorb::DateTime::TicksPerSecond;
    int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    CivilTime c;
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    // Days since 0001-01-01 to a date: whole 400, 100, 4 and 1-year cycles.
    int64_t year = 1;
    year += 400 * (days / 146097);
    days %= 146097;
    // The last day of a 400-year cycle needs the cap: day 146096 divided by 36524 gives 4, which
    // would start year 401. Capped at 3, the remainder works out as 31 December of year 400. The
    // cap on single years does the same for the last day of a leap year.
    int64_t centuries = std::min<int64_t>(days / 36524, 3);
    year += 100 * centuries;
    days -= centuries * 36524;
    year += 4 * (days / 1461);
    days %= 1461;
    const int64_t years = std::min<int64_t>(days / 365, 3);
    year += years;
    days -= years * 365;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11) {
        // Day 59 of a leap year, counted from 0, leaves 28 after January, which is below 29, so it
        // is 29 February; in a common year it is 1 March.
        const int length = kDays[month] + (month == 1 && leap ? 1 : 0);
        if (days < length) break;
        days -= length;
        ++month;
    }
    c.year = static_cast<int>(year);
    c.month = month + 1;
    c.day = static_cast<int>(days) + 1;
    return c;
}

std::string ShareStamp(const Vorb::DateTime& local) {
    const CivilTime c = ToCivil(local);
    return fmt::format("{:04}-{:02}-{:02}-{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
}

std::string ScreenshotStamp(const Vorb::DateTime& local) {
    const CivilTime c = ToCivil(local);
    return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", c.year, c.month, c.day, c.hour, c.minute,
                       c.second);
}

std::string NewGuidText(Engine::Random& random) {
    uint8_t b[16];
    for (uint8_t& v : b) v = static_cast<uint8_t>(random.NextUInt() & 0xFF);
    // Sets the version nibble to 4 and, in byte 8, the variant's top bits to 10: 0xAB becomes 0x4B
    // here, and 0xFF becomes 0xBF below.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += fmt::format("{:02x}", b[i]);
    }
    return out;
}

bool ReadOpaque(Engine::Render::RenderDevice& device, Engine::Render::TargetId target, int& width,
                int& height, std::vector<uint8_t>& out) {
    const Engine::Render::RectInt rect = device.TargetRect(target);
    width = rect.width;
    height = rect.height;
    if (!device.ReadPixels(target, {0, 0, width, height}, out)) return false;
    // Every fourth byte is alpha; whatever drawing left there could otherwise make the saved
    // picture partly transparent.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return true;
}

namespace {

// A plain file name: no folder part, not "." or "..".
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

bool FolderShareSheet::Share(const ShareRequest& request, std::string& error) {
    namespace fs = std::filesystem;
    const std::string name = request.file.filename().string();
    if (!PlainName(name)) {
        error = "not a file to share";
        return false;
    }
    std::error_code ec;
    if (!fs::is_regular_file(request.file, ec)) {
        error = "no such file";
        return false;
    }
    fs::create_directories(folder_, ec);
    if (ec) {
        error = "cannot make the share folder: " + ec.message();
        return false;
    }
    const fs::path to = folder_ / name;
    // Refuses to copy a file onto itself. When the destination does not exist yet this is false,
    // and the copy below resets the error code.
    if (fs::equivalent(request.file, to, ec)) {
        error = "the file is in the share folder already";
        return false;
    }
    fs::copy_file(request.file, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy: " + ec.message();
        return false;
    }
    fs::path note = to;
    note.replace_extension(".txt");
    if (FILE* f = std::fopen(note.string().c_str(), "wb")) {
        const std::string text = fmt::format("subject: {}\nmessage: {}\nlink: {}\n", request.subject,
                                             request.message, request.link);
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose is tested first so that the file is closed even after a short write, and because
        // buffered data may fail only when it is flushed there.
        if (std::fclose(f) != 0 || !ok) {
            error = "cannot write the share text";
            return false;
        }
    } else {
        error = "cannot write the share text";
        return false;
    }
    shared_.push_back(name);
    return true;
}

}  // namespace Oradun::Capture
