#include "model/world/Grid.h"

#include <cmath>
#include <pugixml.hpp>
#include <string_view>

#include "base/QuotePrefix.h"
#include "model/world/XmlIo.h"

namespace MMO::Common::World {

namespace {

// float(sqrt(3) / 2): row spacing is twice this times the radius.
constexpr float kHexH = 0.8660253f;

bool InRange(int64_t v, int32_t size) {
    return v >= 0 && v < size;
}

int32_t IntAttr(const pugi::xml_node& n, const char* name) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return 0;
    int32_t v = 0;
    if (!XmlIo::ParseInt(a.value(), v))
        throw GridFormatError(std::string("attribute ") + name + " of " + n.name() +
                              " is not an integer: \"" + Oradun::QuotePrefix(a.value()) + "\"");
    return v;
}

float FloatAttr(const pugi::xml_node& n, const char* name) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return 0.0f;
    float v = 0.0f;
    if (!XmlIo::ParseFloat(a.value(), v))
        throw GridFormatError(std::string("attribute ") + name + " of " + n.name() + " is not a number: \"" +
                              Oradun::QuotePrefix(a.value()) + "\"");
    return v;
}

// Sizes are checked before anything the sizes describe is allocated.
void CheckSizes(int32_t width, int32_t height) {
    if (width < 0 || height < 0)
        throw GridFormatError("grid size " + std::to_string(width) + "x" + std::to_string(height) +
                              " is negative");
    // Each side is capped too: a zero side would let the other run to 2^31
    // and the cell loops walk it for nothing.
    if (width > Grid::kMaxCells || height > Grid::kMaxCells ||
        int64_t(width) * int64_t(height) > Grid::kMaxCells)
        throw GridFormatError("grid size " + std::to_string(width) + "x" + std::to_string(height) +
                              " exceeds " + std::to_string(Grid::kMaxCells) + " cells");
}

GridSerializeWrapper FromDocument(const pugi::xml_document& doc) {
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "GridSerializeWrapper")
        throw GridFormatError(std::string("root element is <") + Oradun::QuotePrefix(root.name()) +
                              ">, not <GridSerializeWrapper>");
    GridSerializeWrapper w;
    w.width = IntAttr(root, "width");
    w.height = IntAttr(root, "height");
    w.radius = FloatAttr(root, "radius");
    CheckSizes(w.width, w.height);
    size_t need = size_t(int64_t(w.width) * int64_t(w.height));
    for (pugi::xml_node c : root.child("cells").children("CellSerializeWrapper")) {
        if (w.cells.size() == need) break;
        w.cells.push_back({IntAttr(c, "t"), FloatAttr(c, "h")});
    }
    return w;
}

// The grid file's shape: <GridSerializeWrapper> holds <cells>, which holds
// one <CellSerializeWrapper t h> per cell. Nothing nests deeper; the longest
// value written is a namespace name of 41 bytes; the root has five
// attributes (two namespaces, width, height, radius).
constexpr XmlShapeLimits kGridShape{3, 256, 8, Grid::kMaxCells + 2};

// Parses text in place (the document points into it), after checking its
// shape, so that reading takes the text and the document, no copy.
GridSerializeWrapper ParseInPlace(std::string& text, const std::string& what) {
    XmlIo::CheckShape(text, kGridShape, what);
    pugi::xml_document doc;
    pugi::xml_parse_result r =
        doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!r) throw XmlFileError(what + ": " + r.description() + " at offset " + std::to_string(r.offset));
    return FromDocument(doc);
}

}  // namespace

void Grid::SetPos(const Vec3& pos) {
    m_pos = pos;
    for (Cell& c : m_arCells) c.SetGridPos(m_pos);
}

const Cell* Grid::CellAt(int32_t c, int32_t r) const {
    if (!InRange(c, m_width) || !InRange(r, m_height)) return nullptr;
    return &m_arCells[size_t(c) * size_t(m_height) + size_t(r)];
}

std::vector<Vector> Grid::GetNeighboringCellsIndex(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight) {
    // A negative x counts as even, as the remainder takes x's sign.
    bool odd = x % 2 == 1;
    int64_t sideLow = odd ? 0 : -1;  // rows of the side columns: y + sideLow, y + sideLow + 1
    std::vector<Vector> out;
    out.reserve(6);
    auto add = [&](int64_t i, int64_t j) {
        if (InRange(i, iWidth) && InRange(j, iHeight)) out.emplace_back(int32_t(i), 0, int32_t(j));
    };
    int64_t X = x, Y = y;
    add(X - 1, Y + sideLow);
    add(X - 1, Y + sideLow + 1);
    add(X, Y - 1);
    add(X, Y + 1);
    add(X + 1, Y + sideLow);
    add(X + 1, Y + sideLow + 1);
    return out;
}

std::vector<const Cell*> Grid::GetNeighboringCells(int32_t x, int32_t y,
                                                   const CellPredicate& isValidCell) const {
    std::vector<const Cell*> out;
    for (const Vector& i : GetNeighboringCellsIndex(x, y, m_width, m_height)) {
        const Cell* c = CellAt(i.X, i.Z);
        if (c && (!isValidCell || isValidCell(*c))) out.push_back(c);
    }
    return out;
}

const Cell* Grid::GetNearNeighboringCell(const Vec3& vPoint, int32_t x, int32_t y,
                                         const CellPredicate& isValidCell) const {
    const Cell* best = nullptr;
    float bestDist = 9999999.0f;
    for (const Cell* c : GetNeighboringCells(x, y, isValidCell)) {
        float d = Vec3::Distance(vPoint, m_pos + c->Center());
        if (d < bestDist) {
            bestDist = d;
            best = c;
        }
    }
    return best;
}

const Cell* Grid::GetDirectedNeighboringCell(const Cell& source, const Vec3& vDir) const {
    Vec3 target = source.WorldPos() + vDir * m_cellSize;
    return GetNearNeighboringCell(target, source.Index().X, source.Index().Z);
}

const ICell* Grid::GetCell(const Vec3& vPoint) const {
    if (m_arCells.empty()) return nullptr;
    // Quotients in (-1, size) truncate into the grid; anything else,
    // NaN included, lies outside.
    float fc = (vPoint.x - m_pos.x) / (m_cellSize * 1.5f);
    if (!(fc > -1.0f && fc < float(m_width))) return nullptr;
    float fr = (vPoint.z - m_pos.z) / (2.0f * (m_cellSize * kHexH));
    if (!(fr > -1.0f && fr < float(m_height))) return nullptr;
    int32_t column = int32_t(fc);
    int32_t row = int32_t(fr);
    const Cell* guess = CellAt(column, row);
    if (guess->IsInside(vPoint)) return guess;
    // The first guess ignores the half-row shift of odd columns.
    for (const Cell* c : GetNeighboringCells(column, row))
        if (c->IsInside(vPoint)) return c;
    return nullptr;
}

bool Grid::IsNeighboring(const ICell& first, const ICell& second) const {
    for (const Cell* c : GetNeighboringCells(first.Index().X, first.Index().Z))
        if (static_cast<const ICell*>(c) == &second) return true;
    return false;
}

GridSerializeWrapper Grid::ToSerialize() const {
    GridSerializeWrapper w;
    w.width = m_width;
    w.height = m_height;
    w.radius = m_cellSize;
    w.cells.resize(size_t(m_width) * size_t(m_height));
    if (w.cells.empty()) return w;  // a zero side: nothing to walk along the other
    for (int32_t c = 0; c < m_width; ++c)
        for (int32_t r = 0; r < m_height; ++r)
            w.cells[size_t(r) * size_t(m_width) + size_t(c)] = CellAt(c, r)->ToSerialize();
    return w;
}

void Grid::FromSerialize(const GridSerializeWrapper& wrapper) {
    CheckSizes(wrapper.width, wrapper.height);
    if (!std::isfinite(wrapper.radius) || wrapper.radius < 0.0f)
        throw GridFormatError("grid radius " + XmlIo::FormatFloat(wrapper.radius) +
                              " is not a finite non-negative number");
    size_t count = size_t(int64_t(wrapper.width) * int64_t(wrapper.height));
    if (wrapper.cells.size() < count)
        throw GridFormatError("grid of " + std::to_string(count) + " cells lists only " +
                              std::to_string(wrapper.cells.size()));

    Grid next;
    next.m_width = wrapper.width;
    next.m_height = wrapper.height;
    next.m_cellSize = wrapper.radius;
    next.m_pos = m_pos;  // the file holds no position: the grid stays where it was placed
    const float R = wrapper.radius;
    const float h = kHexH * R;
    const float H = h;
    const float V = 0.5f * R;
    // The centres are these running sums, in this order, so that every end
    // computes the same floats.
    Vec3 run(-1.5f * R, 0.0f, -2.0f * h);
    next.m_arCells.reserve(count);
    for (int32_t c = 0; count > 0 && c < wrapper.width; ++c) {
        run.x = run.x + 1.5f * R;
        if (c % 2 == 1) run.z = h + -2.0f * h;
        for (int32_t r = 0; r < wrapper.height; ++r) {
            const CellSerializeWrapper& item = wrapper.cells[size_t(r) * size_t(wrapper.width) + size_t(c)];
            run.z = run.z + 2.0f * h;
            Vec3 center = run + Vec3(0.0f, item.h, 0.0f);
            next.m_arCells.emplace_back(center, H, V, c, r, static_cast<ECellType>(item.t));
            next.m_arCells.back().SetGridPos(next.m_pos);
        }
        run.z = -2.0f * h;
    }
    Swap(next);
}

bool Grid::Save(const std::string& strFileName) const {
    GridSerializeWrapper w = ToSerialize();
    pugi::xml_document doc;
    auto root = XmlIo::NewDocument(doc, "GridSerializeWrapper");
    root.append_attribute("width") = w.width;
    root.append_attribute("height") = w.height;
    root.append_attribute("radius") = XmlIo::FormatFloat(w.radius).c_str();
    auto cells = root.append_child("cells");
    for (const CellSerializeWrapper& c : w.cells) {
        auto n = cells.append_child("CellSerializeWrapper");
        n.append_attribute("t") = c.t;
        n.append_attribute("h") = XmlIo::FormatFloat(c.h).c_str();
    }
    // Never a file that Load refuses: the longest texts of a grid of
    // kMaxCells cells pass kMaxFileBytes.
    const std::string text = XmlIo::ToString(doc);
    if (text.size() > kMaxFileBytes)
        throw GridFormatError("grid file of " + std::to_string(text.size()) +
                              " bytes would exceed the cap of " + std::to_string(kMaxFileBytes) +
                              " bytes; not written");
    XmlIo::SaveText(text, strFileName);
    return true;
}

bool Grid::Load(const std::string& strFileName) {
    std::string text = XmlIo::ReadText(strFileName, kMaxFileBytes);
    FromSerialize(ParseInPlace(text, strFileName));
    return true;
}

GridSerializeWrapper Grid::ParseXml(const std::string& text) {
    std::string copy = text;
    return ParseInPlace(copy, "grid file");
}

void Grid::Swap(Grid& other) noexcept {
    m_arCells.swap(other.m_arCells);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_cellSize, other.m_cellSize);
    std::swap(m_pos, other.m_pos);
}

}  // namespace MMO::Common::World
