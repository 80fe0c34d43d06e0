// rc_content_gen: writes the generated battle content from the built-in
// database rows into a content root, or checks that a root holds exactly
// those bytes (docs/content-generator.md).
//   rc_content_gen --out DIR     write DIR/Generated/..., removing stale files
//   rc_content_gen --check DIR   exit 1 when a file differs, is missing or is extra
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "battle/content/ContentGenerator.h"
#include "database/Data.h"

namespace fs = std::filesystem;

namespace {

// Returns paths relative to root, not to the scanned directory, with forward slashes on every
// platform, so they can be matched as plain strings against the generated paths.
std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> out;
    const fs::path dir = root / Battle::Content::kRoot;
    // The directory iterator would throw on a missing directory; an empty set lets a first run
    // into a new root go ahead.
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
    return out;
}

std::string Read(const fs::path& p) {
    // Binary mode stops newline translation, which would break the byte-for-byte comparison on
    // Windows. A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Usage() {
    std::fputs("usage: rc_content_gen --out DIR | --check DIR\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string_view mode = argv[1];
    if (mode != "--out" && mode != "--check") return Usage();
    const fs::path root = argv[2];
    try {
        MMO::DbProxy::StaticData::Data db;
        db.Init();
        const auto files = Battle::Content::GenerateContent(db);
        // Starts as everything on disk and loses each generated path in the loop. With a and b on
        // disk and b and c generated, only a is left as stale.
        std::set<std::string> stale = FilesUnder(root);
        int differences = 0;
        for (const auto& f : files) {
            stale.erase(f.path);
            const fs::path p = root / f.path;
            if (mode == "--check") {
                if (!fs::exists(p) || Read(p) != f.text) {
                    std::fprintf(stderr, "rc_content_gen: %s differs from the database\n", f.path.c_str());
                    ++differences;
                }
                continue;
            }
            // Skipping identical files keeps their timestamps, so a repeated run does not trigger
            // rebuilds.
            if (fs::exists(p) && Read(p) == f.text) continue;
            fs::create_directories(p.parent_path());
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out << f.text;
            // Flushing here brings buffered write errors to light, since the stream's destructor
            // would swallow them. Returning now also leaves the stale files in place.
            if (!out.flush()) {
                std::fprintf(stderr, "rc_content_gen: cannot write %s\n", p.string().c_str());
                return 1;
            }
        }
        for (const auto& s : stale) {
            if (mode == "--check") {
                std::fprintf(stderr, "rc_content_gen: %s is not generated\n", s.c_str());
                ++differences;
            } else {
                fs::remove(root / s);
            }
        }
        // Only check mode counts differences, so a completed write run returns 0.
        return differences ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rc_content_gen: %s\n", e.what());
        return 1;
    }
}
