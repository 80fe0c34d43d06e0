/*
 * Turns the text of a level into a checked TileLevelDesc, or throws an error that says where and
 * why. The text is read once, line by line: the first word selects the kind of line, and the
 * helper struct splits words, converts values and raises errors with the current line number.
 * Checks that need the whole grid wait until all lines are read, so markers may come before the
 * rows. The JSON entry point only joins its strings into such text and passes it to the same
 * parser.
 */
#include "battle/tiles/TileLevelFile.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/QuotePrefix.h"

namespace Battle {

using MMO::Common::World::EGameRules;

namespace {

struct Parser {
    // Held by reference, so the string must outlive the parser; ParseTileLevel's parameter does.
    const std::string& source;
    size_t line = 0;

    [[noreturn]] void Fail(const std::string& reason) const {
        throw TileLevelError(source + ": line " + std::to_string(line) + ": " + reason);
    }

    // The words are views into the caller's text, not copies. Runs of spaces and tabs count as one
    // separator, and a blank line gives an empty list.
    static std::vector<std::string_view> Split(std::string_view s) {
        std::vector<std::string_view> out;
        size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
            if (j > i) out.push_back(s.substr(i, j - i));
            i = j;
        }
        return out;
    }

    int32_t Int(std::string_view word, int32_t min, int32_t max) const {
        int32_t v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        // The whole word must be used up: "12x" stops at the x and is refused. A number too large
        // for 32 bits is refused through ec, before the range matters.
        if (ec != std::errc{} || end != word.data() + word.size() || v < min || v > max)
            Fail("\"" + Oradun::QuotePrefix(word) + "\" is not a whole number in " + std::to_string(min) +
                 ".." + std::to_string(max));
        return v;
    }

    float Float(std::string_view word, float min, float max) const {
        float v = 0;
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
        // Written as a negated range test so that "nan", which from_chars accepts, fails too:
        // every comparison with it is false.
        if (ec != std::errc{} || end != word.data() + word.size() || !(v >= min && v <= max))
            Fail("\"" + Oradun::QuotePrefix(word) + "\" is not a number in " + std::to_string(min) + ".." +
                 std::to_string(max));
        return v;
    }

    TileLevelCell Cell(std::string_view token) const {
        if (token == ".") return {ETileKind::Floor};
        if (token == "=") return {ETileKind::Deck};
        if (token == "#") return {ETileKind::Wall};
        if (token == "c") return {ETileKind::Cover};
        if (token == "_") return {ETileKind::Empty};
        if (token.size() == 2 && (token[0] == 'r' || token[0] == 's')) {
            // The position in this string is the rise in quarter turns: "r>" is a ramp with rise
            // 1, "s<" stairs with rise 3. Reordering the characters would turn the ramps of
            // existing levels.
            const std::string_view dirs = "^>v<";
            const size_t d = dirs.find(token[1]);
            if (d != std::string_view::npos)
                return {token[0] == 'r' ? ETileKind::Ramp : ETileKind::Stairs, int32_t(d)};
        }
        Fail("unknown cell \"" + Oradun::QuotePrefix(token) + "\"");
    }

    // Accepts the exact upper-case spelling only; an unknown word gives nullopt, and the caller
    // reports it with its line.
    static std::optional<EGameRules> Mode(std::string_view word) {
        if (word == "TEAM_DEATHMATCH") return EGameRules::TEAM_DEATHMATCH;
        if (word == "CTF") return EGameRules::CTF;
        if (word == "DEATHMATCH") return EGameRules::DEATHMATCH;
        if (word == "DOMINATION") return EGameRules::DOMINATION;
        if (word == "TEAM_BATTLE_ROYALE") return EGameRules::TEAM_BATTLE_ROYALE;
        return std::nullopt;
    }
};

}  // namespace

TileLevelDesc ParseTileLevel(std::string_view text, const std::string& source) {
    Parser p{source};
    // Checked before any line is read, so the message has no line number.
    if (text.size() > TileLevelDesc::kMaxBytes)
        throw TileLevelError(source + ": " + std::to_string(text.size()) + " bytes, more than " +
                             std::to_string(TileLevelDesc::kMaxBytes));
    TileLevelDesc d;
    // Rows top first, as the file shows the map from above.
    std::vector<std::vector<TileLevelCell>> rows;
    struct Marker {
        // Remembers where a marker was written, because its cell can be checked only after the
        // grid is complete.
        size_t line;
        int32_t x, y;
    };
    std::vector<Marker> markers;
    bool named = false, sized = false;
    size_t pos = 0;
    while (pos < text.size()) {
        // Counted before blank and comment lines are skipped, so the numbers in errors match the
        // file.
        ++p.line;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Steps over the line break. On a last line without one, end is the text size, so pos
        // passes it and the loop ends.
        pos = end + 1;
        // Accepts Windows line ends, and does so before the length test so that the carriage
        // return doesn't count.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > TileLevelDesc::kMaxLineBytes) p.Fail("line longer than 1024 bytes");
        const auto words = Parser::Split(line);
        // Comments are recognised at the first word only; "//" after a value counts as a further
        // word.
        if (words.empty() || words[0].starts_with("//")) continue;
        const std::string_view key = words[0];
        auto want = [&](size_t n) {
            // n includes the keyword itself, hence n - 1 in the message: a spawn line has 5 words
            // and takes 4 values.
            if (words.size() != n)
                p.Fail("\"" + Oradun::QuotePrefix(key) + "\" takes " + std::to_string(n - 1) + " values");
        };
        if (key == "name") {
            if (named) p.Fail("a second name");
            want(2);
            d.name = std::string(words[1]);
            named = true;
        } else if (key == "cell") {
            if (sized) p.Fail("a second cell size");
            want(2);
            d.cellSize = p.Float(words[1], 1.0f, 100.0f);
            sized = true;
        } else if (key == "row") {
            if (words.size() < 2) p.Fail("an empty row");
            if (rows.size() == size_t(TileLevelDesc::kMaxSide)) p.Fail("more than 64 rows");
            if (words.size() - 1 > size_t(TileLevelDesc::kMaxSide)) p.Fail("more than 64 cells in a row");
            // The first row fixes the width, and each later one must equal it; the flat cell array
            // depends on that.
            if (!rows.empty() && rows.front().size() != words.size() - 1)
                p.Fail("a row of " + std::to_string(words.size() - 1) + " cells after rows of " +
                       std::to_string(rows.front().size()));
            std::vector<TileLevelCell>& row = rows.emplace_back();
            for (size_t i = 1; i < words.size(); ++i) row.push_back(p.Cell(words[i]));
        } else if (key == "spawn") {
            want(5);
            if (d.spawns.size() == TileLevelDesc::kMaxMarkers) p.Fail("more than 64 spawn points");
            // The coordinates get only a wide range here, since the grid size isn't known yet.
            // Braces evaluate from left to right, so the first bad value is the one reported.
            TileSpawn s{p.Int(words[1], 0, 255), p.Int(words[2], 0, 255),
                        p.Int(words[3], -1'000'000, 1'000'000), p.Int(words[4], -1'000'000, 1'000'000)};
            for (const TileSpawn& o : d.spawns)
                if (o.team == s.team && o.point == s.point)
                    p.Fail("a second spawn point with this team and id");
            d.spawns.push_back(s);
            markers.push_back({p.line, s.x, s.y});
        } else if (key == "bonus") {
            if (words.size() != 4 && words.size() != 5) p.Fail("\"bonus\" takes 3 or 4 values");
            if (d.bonuses.size() == TileLevelDesc::kMaxMarkers) p.Fail("more than 64 bonus spots");
            // Without a fourth value the fixed id is -1, the same as the field's default.
            TileBonus b{p.Int(words[1], -1'000'000, 1'000'000), p.Int(words[2], -1'000'000, 1'000'000),
                        p.Int(words[3], 0, 255), words.size() == 5 ? p.Int(words[4], -1, 1'000'000) : -1};
            d.bonuses.push_back(b);
            markers.push_back({p.line, b.x, b.y});
        } else if (key == "rules") {
            want(2);
            const auto mode = Parser::Mode(words[1]);
            if (!mode) p.Fail("unknown mode \"" + Oradun::QuotePrefix(words[1]) + "\"");
            for (EGameRules r : d.rules)
                if (r == *mode) p.Fail("a second rules line for this mode");
            d.rules.push_back(*mode);
        } else {
            p.Fail("unknown line \"" + Oradun::QuotePrefix(key) + "\"");
        }
    }
    if (rows.empty()) throw TileLevelError(source + ": no rows");
    d.width = int(rows.front().size());
    d.height = int(rows.size());
    // The side limit alone isn't enough: 64 cells of 12.5 units make exactly 800 and pass, 64 of
    // 13 make 832 and are refused.
    if (float(d.width) * d.cellSize > TileLevelDesc::kMaxExtent ||
        float(d.height) * d.cellSize > TileLevelDesc::kMaxExtent)
        throw TileLevelError(source + ": the level is wider than 800 units");
    d.cells.reserve(size_t(d.width) * size_t(d.height));
    // Flips the rows, because the file starts at the top and the cells start at y = 0. With 3
    // rows, y = 0 takes rows[2], the last one in the file.
    for (int y = 0; y < d.height; ++y)
        for (const TileLevelCell& c : rows[size_t(d.height - 1 - y)]) d.cells.push_back(c);
    // Markers stand inside the grid on a cell one can stand on.
    for (const Marker& m : markers) {
        // Moves the parser back to the marker's own line, so that Fail names it instead of the end
        // of the file.
        p.line = m.line;
        // Must come before At, which indexes the cells without a range check.
        if (m.x < 0 || m.y < 0 || m.x >= d.width || m.y >= d.height)
            p.Fail("cell (" + std::to_string(m.x) + "," + std::to_string(m.y) + ") outside the " +
                   std::to_string(d.width) + "x" + std::to_string(d.height) + " grid");
        const ETileKind k = d.At(m.x, m.y).kind;
        if (k == ETileKind::Empty || k == ETileKind::Wall || k == ETileKind::Cover)
            p.Fail("cell (" + std::to_string(m.x) + "," + std::to_string(m.y) + ") has no free ground");
    }
    return d;
}

TileLevelDesc ParseTileLevelAsset(std::string_view json, const std::string& source) {
    // Twice the text limit leaves room for the quotes, commas and escapes that JSON adds around
    // the lines.
    if (json.size() > TileLevelDesc::kMaxBytes * 2)
        throw TileLevelError(source + ": " + std::to_string(json.size()) + " bytes, more than " +
                             std::to_string(TileLevelDesc::kMaxBytes * 2));
    // With exceptions turned off, malformed JSON comes back as a discarded value, so the caller
    // sees a TileLevelError and not one of the library's types.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("lines") || !doc["lines"].is_array())
        throw TileLevelError(source + ": not a JSON object with a \"lines\" array");
    std::string text;
    for (const nlohmann::json& line : doc["lines"]) {
        if (!line.is_string()) throw TileLevelError(source + ": a line that is not a string");
        const std::string& s = line.get_ref<const std::string&>();
        // One string must stay one line: then element i of the array is line i + 1 in the parser's
        // errors.
        if (s.find('\n') != std::string::npos) throw TileLevelError(source + ": a line with a line break");
        text += s;
        text += '\n';
        // Stops the copying early; the text is already over the limit, so ParseTileLevel throws on
        // its size.
        if (text.size() > TileLevelDesc::kMaxBytes) break;  // refused by the parser
    }
    return ParseTileLevel(text, source);
}

}  // namespace Battle
