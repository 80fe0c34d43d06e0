// The hex grid: neighbour tables, centres, point lookups, and its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "model/world/Grid.h"
#include "model/world/XmlIo.h"

using namespace MMO::Common;
using namespace MMO::Common::World;

namespace {

using Indices = std::vector<Vector>;

TEST(GridNeighboursTest, IndexTables) {
    // A column x, a row y and the grid's size, with the neighbours wanted as (column, 0, row). The
    // vectors are compared in order: columns ascending, then rows ascending. That order is part of
    // the contract, because the nearest-cell search settles ties by it.
    struct Case {
        int32_t x, y, w, h;
        Indices want;
    } cases[] = {
        // Odd column: side columns take rows y and y + 1.
        {1, 1, 3, 3, {{0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 2}, {2, 0, 1}, {2, 0, 2}}},
        // Even column: side columns take rows y - 1 and y; negatives dropped.
        {0, 0, 3, 3, {{0, 0, 1}, {1, 0, 0}}},
        {2, 0, 5, 5, {{1, 0, 0}, {2, 0, 1}, {3, 0, 0}}},
        {2, 2, 5, 5, {{1, 0, 1}, {1, 0, 2}, {2, 0, 1}, {2, 0, 3}, {3, 0, 1}, {3, 0, 2}}},
        // Right and top edges.
        {4, 4, 5, 5, {{3, 0, 3}, {3, 0, 4}, {4, 0, 3}}},
        {3, 4, 5, 5, {{2, 0, 4}, {3, 0, 3}, {4, 0, 4}}},
        // A negative column counts as even: x = -1 looks at rows y - 1, y of column 0.
        {-1, 1, 3, 3, {{0, 0, 0}, {0, 0, 1}}},
        // Far outside, and a grid without cells.
        {10, 10, 3, 3, {}},
        {0, 0, 0, 0, {}},
        // No overflow at the integer limits.
        {INT32_MAX, 0, 3, 3, {}},
        {INT32_MIN, INT32_MIN, 3, 3, {}},
    };
    for (const auto& c : cases) {
        Indices got = Grid::GetNeighboringCellsIndex(c.x, c.y, c.w, c.h);
        EXPECT_EQ(got, c.want) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
    }
}

// Makes a record whose cells differ from their neighbours in the list: types alternate between 0
// and 1, and heights rise by 0.25, which a float holds exactly. Index 5, for example, gets type 1
// and height 1.25.
GridSerializeWrapper Record(int32_t w, int32_t h, float radius) {
    GridSerializeWrapper r;
    r.width = w;
    r.height = h;
    r.radius = radius;
    for (int32_t i = 0; i < w * h; ++i) r.cells.push_back({i % 2, float(i) * 0.25f});
    return r;
}

TEST(GridTest, CentresOfALoadedGrid) {
    Grid g;
    GridSerializeWrapper r = Record(2, 2, 1.0f);
    // The index is row * width + column, so the second entry is column 1 of row 0 and the third is
    // column 0 of row 1.
    r.cells = {{0, 0.5f}, {1, 1.5f}, {0, 2.5f}, {1, 3.5f}};  // row by row
    g.FromSerialize(r);
    ASSERT_EQ(g.Width(), 2);
    ASSERT_EQ(g.Height(), 2);
    EXPECT_EQ(g.CellSize(), 1.0f);
    // The height comes last here, after x and z. With radius 1, columns lie 1.5 apart and rows
    // 1.7320507 apart, and odd columns are shifted by half a row: cell (1,1) has z = 1.7320507 +
    // 0.8660253, about 2.598.
    struct Case {
        int32_t c, r;
        float x, z, y;
        ECellType t;
    } cases[] = {
        {0, 0, 0.0f, 0.0f, 0.5f, ECellType::FREE},
        {0, 1, 0.0f, 1.7320507f, 2.5f, ECellType::FREE},
        {1, 0, 1.5f, 0.8660253f, 1.5f, ECellType::NOT_PASS},
        {1, 1, 1.5f, 2.5980759f, 3.5f, ECellType::NOT_PASS},
    };
    for (const auto& c : cases) {
        const Cell* cell = g.CellAt(c.c, c.r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Center(), Vec3(c.x, c.y, c.z)) << c.c << "," << c.r;
        EXPECT_EQ(cell->WorldPos(), cell->Center());  // grid at the origin
        EXPECT_EQ(cell->Index(), Vector(c.c, 0, c.r));
        EXPECT_EQ(cell->Type(), c.t);
        EXPECT_EQ(cell->m_fHorizontal, 0.8660253f);
        EXPECT_EQ(cell->m_fVertival, 0.5f);
    }
    EXPECT_EQ(g.CellAt(2, 0), nullptr);
    EXPECT_EQ(g.CellAt(0, -1), nullptr);
    // Cells() is column-major.
    EXPECT_EQ(&g.Cells()[1], g.CellAt(0, 1));
    // The index here is column * height + row, so with height 2 entry 2 is the top of column 1.
    // The record is row by row, so loading and saving have to convert between the two orders.
    EXPECT_EQ(&g.Cells()[2], g.CellAt(1, 0));
}

TEST(GridTest, PointInCell) {
    Cell c(Vec3(0, 0, 0), 0.8660253f, 0.5f, 0, 0, ECellType::FREE);
    // The samples fit a diamond reaching about 1.73 along x and 1 along z. At z = 0.5 its
    // half-width is about 0.87, so x = 0.8 is inside and x = 1.0 is not. A point exactly on the
    // tip, z = 1, counts as inside.
    struct Case {
        float x, z;
        bool in;
    } cases[] = {
        {0.2f, 0.3f, true},  {0.0f, 1.0f, true},  {0.0f, -1.0f, true}, {0.0f, 1.0001f, false},
        {1.7f, 0.0f, true},  {-1.7f, 0.0f, true}, {1.8f, 0.0f, false}, {0.8f, 0.5f, true},
        {1.0f, 0.5f, false}, {0.0f, 1.2f, false},
    };
    // The height of 99 must make no difference; only x and z decide.
    for (const auto& k : cases) EXPECT_EQ(c.IsInside(Vec3(k.x, 99.0f, k.z)), k.in) << k.x << "," << k.z;
}

TEST(GridTest, CellAtPoint) {
    Grid g;
    g.FromSerialize(Record(2, 2, 1.0f));
    auto at = [&](float x, float z) { return g.GetCell(Vec3(x, 0, z)); };
    EXPECT_EQ(at(0.2f, 0.3f), g.CellAt(0, 0));
    // -2 / 1.5 truncates to column -1. Its neighbours in column 0 are still tried, but 2 lies
    // beyond their reach of about 1.73.
    EXPECT_EQ(at(-2.0f, 0.0f), nullptr);  // column -1
    // (0, 1.2): cell (0,0) rejects it (dz 1.2 > 1); its first neighbour (0,1) takes it.
    EXPECT_EQ(at(0.0f, 1.2f), g.CellAt(0, 1));
    // Within one column left of the origin still truncates into column 0.
    EXPECT_EQ(at(-0.5f, 0.0f), g.CellAt(0, 0));
    // The half-row shift of odd columns is found through the neighbours.
    EXPECT_EQ(at(1.5f, 2.5f), g.CellAt(1, 1));
    EXPECT_EQ(at(1.5f, 0.9f), g.CellAt(1, 0));
    // Outside on every side, and not-a-number.
    EXPECT_EQ(at(3.5f, 0.0f), nullptr);
    EXPECT_EQ(at(0.0f, -2.0f), nullptr);
    EXPECT_EQ(at(0.0f, 3.5f), nullptr);
    // Converting a NaN, an infinity or a value such as -1e30 to an integer is undefined in C++, so
    // such points have to be turned away before a column or row is computed.
    EXPECT_EQ(at(NAN, 0.0f), nullptr);
    EXPECT_EQ(at(0.0f, INFINITY), nullptr);
    EXPECT_EQ(at(-1e30f, 0.0f), nullptr);

    // A grid that was never loaded has no cells and answers with null.
    Grid empty;
    EXPECT_EQ(empty.GetCell(Vec3::ZERO), nullptr);
}

TEST(GridTest, PositionMovesWorldPositions) {
    Grid g;
    g.FromSerialize(Record(2, 2, 1.0f));
    g.SetPos(Vec3(100, 5, -50));
    for (const Cell& c : g.Cells()) EXPECT_EQ(c.WorldPos(), g.Pos() + c.Center());
    // The lookup takes world coordinates: less the grid's position this is (0.2, 0.3), the same
    // local point as in the test above. The height is again ignored.
    EXPECT_EQ(g.GetCell(Vec3(100.2f, 0, -49.7f)), g.CellAt(0, 0));
    EXPECT_EQ(g.GetCell(Vec3(0.2f, 0, 0.3f)), nullptr);
    // A reload keeps the grid where it was placed.
    g.FromSerialize(Record(3, 3, 1.0f));
    EXPECT_EQ(g.Pos(), Vec3(100, 5, -50));
    // Cells created by the reload must get the kept position added, not only the ones that were
    // there when it was set.
    EXPECT_EQ(g.CellAt(2, 2)->WorldPos(), g.Pos() + g.CellAt(2, 2)->Center());
}

TEST(GridTest, NearestAndDirectedNeighbours) {
    Grid g;
    // Record would give (0,1) a height of 0.75 and (2,1) one of 1.25, which would break the tie
    // set up below.
    GridSerializeWrapper flat = Record(3, 3, 1.0f);
    for (auto& c : flat.cells) c.h = 0.0f;  // distances are measured in 3D
    g.FromSerialize(flat);
    // (0,1) and (2,1) lie 1.5 from this point; the column-1 cells are refused,
    // so the tie goes to the earlier neighbour.
    auto notMiddle = [](const Cell& c) { return c.Index().X != 1; };
    Vec3 p(1.5f, 0, g.CellAt(0, 1)->Center().z);
    EXPECT_EQ(Vec3::Distance(p, g.CellAt(0, 1)->Center()), Vec3::Distance(p, g.CellAt(2, 1)->Center()));
    EXPECT_EQ(g.GetNearNeighboringCell(p, 1, 1, notMiddle), g.CellAt(0, 1));
    // Without the filter (1,0) wins at a distance of about 0.87, against 1.5 for the side cells.
    // Cell (1,1) is just as near but is no candidate, being the centre of the search.
    EXPECT_EQ(g.GetNearNeighboringCell(p, 1, 1), g.CellAt(1, 0));
    EXPECT_EQ(g.GetNearNeighboringCell(p, 1, 1, [](const Cell&) { return false; }), nullptr);
    // Comparisons with NaN are false, so no neighbour can count as nearest and the result must be
    // null, not an arbitrary cell.
    EXPECT_EQ(g.GetNearNeighboringCell(Vec3(NAN, 0, 0), 1, 1), nullptr);
    EXPECT_EQ(g.GetNearNeighboringCell(p, 50, 50), nullptr);

    const Cell& src = *g.CellAt(1, 1);
    EXPECT_EQ(g.GetDirectedNeighboringCell(src, Vec3(0, 0, 1)), g.CellAt(1, 2));
    EXPECT_EQ(g.GetDirectedNeighboringCell(src, Vec3(0, 0, -1)), g.CellAt(1, 0));
    // From (1,1) the centre of (0,1) lies at (-1.5, -0.87), which is this direction once scaled to
    // length 1. The other cell in column 0, (0,2), lies on the positive z side.
    EXPECT_EQ(g.GetDirectedNeighboringCell(src, Vec3(-0.87f, 0, -0.5f)), g.CellAt(0, 1));

    auto cells = g.GetNeighboringCells(1, 1, [](const Cell& c) { return c.Type() == ECellType::FREE; });
    for (const Cell* c : cells) EXPECT_EQ(c->Type(), ECellType::FREE);
    // The middle of a 3 by 3 grid has its full ring of six; the filter above can only shorten that
    // list.
    EXPECT_EQ(g.GetNeighboringCells(1, 1).size(), 6u);
}

TEST(GridTest, IsNeighboring) {
    Grid g;
    g.FromSerialize(Record(3, 3, 1.0f));
    const Cell& mid = *g.CellAt(1, 1);
    EXPECT_FALSE(g.IsNeighboring(mid, mid));
    // Checked in both directions because the two cells find each other by different rules: (1,1)
    // sits in an odd column and (2,2) in an even one.
    EXPECT_TRUE(g.IsNeighboring(mid, *g.CellAt(2, 2)));
    EXPECT_TRUE(g.IsNeighboring(*g.CellAt(2, 2), mid));
    EXPECT_FALSE(g.IsNeighboring(*g.CellAt(0, 0), *g.CellAt(2, 2)));
    // A copy with the same index is not the grid's own cell.
    Cell copy = *g.CellAt(2, 2);
    // Being a neighbour depends on the cell object itself, so callers must pass cells obtained
    // from this grid, not copies they have kept.
    EXPECT_FALSE(g.IsNeighboring(mid, copy));
}

TEST(GridTest, SerializeRecordOrder) {
    Grid g;
    // Width and height differ, so swapping rows and columns cannot go unnoticed as it could in a
    // square grid.
    GridSerializeWrapper r = Record(3, 2, 2.0f);
    g.FromSerialize(r);
    // Column 2 of row 1 is record index 1 * 3 + 2 = 5, which Record gave the height 1.25.
    EXPECT_EQ(g.CellAt(2, 1)->Center().y, r.cells[1 * 3 + 2].h);
    EXPECT_EQ(g.ToSerialize(), r);
}

// Gives each test a directory of its own and removes it afterwards with whatever the test left in
// it.
class GridFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time out of each other's files.
        m_dir = std::filesystem::temp_directory_path() /
                ("rc_grid_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void Write(const char* name, const std::string& text) const {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a test loads it.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::filesystem::path m_dir;
};

TEST_F(GridFileTest, SaveLoadRoundTrip) {
    Grid g;
    GridSerializeWrapper r = Record(4, 3, 1.25f);
    // Neither -0.1 nor 1e-7 is exact in binary. The exact comparisons below therefore hold only if
    // the saved text has enough digits to read back as the same float.
    r.cells[5].h = -0.1f;
    r.cells[6].h = 1e-7f;
    g.FromSerialize(r);
    ASSERT_TRUE(g.Save(Path("grid.xml")));
    ASSERT_TRUE(g.Save(Path("grid.xml")));  // replaces the file

    Grid back;
    ASSERT_TRUE(back.Load(Path("grid.xml")));
    EXPECT_EQ(back.Width(), 4);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(back.CellSize(), 1.25f);
    EXPECT_EQ(back.ToSerialize(), r);
    for (size_t i = 0; i < g.Cells().size(); ++i) EXPECT_EQ(back.Cells()[i].Center(), g.Cells()[i].Center());
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1);
}

TEST_F(GridFileTest, FileShape) {
    Grid g;
    g.FromSerialize(Record(2, 1, 1.5f));
    ASSERT_TRUE(g.Save(Path("g.xml")));
    std::ifstream in(Path("g.xml"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Compares the whole text, so attribute order, indentation, line ends and the short number
    // forms are all fixed as part of the format.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<GridSerializeWrapper xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" width=\"2\" height=\"1\" radius=\"1.5\">\n"
              "  <cells>\n"
              "    <CellSerializeWrapper t=\"0\" h=\"0\" />\n"
              "    <CellSerializeWrapper t=\"1\" h=\"0.25\" />\n"
              "  </cells>\n"
              "</GridSerializeWrapper>\n");
}

TEST_F(GridFileTest, BadFilesKeepThePreviousGrid) {
    // Opens a 2 by 2 grid but holds only three of its four cells. Closed properly it is a list one
    // cell short; cut by 20 characters it breaks off inside the third cell.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GridSerializeWrapper width=\"2\" height=\"2\" "
        "radius=\"1\">"
        "<cells><CellSerializeWrapper t=\"0\" h=\"1\" /><CellSerializeWrapper t=\"0\" h=\"1\" />"
        "<CellSerializeWrapper t=\"0\" h=\"1\" />";
    // In the "huge" row both sides are 2147483647. Their product cut to 32 bits would be 1, which
    // looks like a one-cell grid, so the size has to be checked without that overflow.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", head.substr(0, head.size() - 20)},
        {"short cell list", head + "</cells></GridSerializeWrapper>"},
        {"no cells", "<GridSerializeWrapper width=\"1\" height=\"1\" radius=\"1\" />"},
        {"wrong root", "<SceneSerializeWrapper width=\"1\" height=\"1\" radius=\"1\" />"},
        {"empty", ""},
        {"negative width",
         "<GridSerializeWrapper width=\"-1\" height=\"2\" radius=\"1\"><cells /></GridSerializeWrapper>"},
        {"negative height", "<GridSerializeWrapper width=\"2\" height=\"-3\" radius=\"1\" />"},
        {"huge", "<GridSerializeWrapper width=\"2147483647\" height=\"2147483647\" radius=\"1\" />"},
        // No cells at all, but a side that would keep the loaders looping.
        {"huge side, zero other", "<GridSerializeWrapper width=\"2013110397\" height=\"0\" radius=\"1\" />"},
        {"bad number", "<GridSerializeWrapper width=\"2x\" height=\"1\" radius=\"1\" />"},
        {"too wide", "<GridSerializeWrapper width=\"99999999999\" height=\"1\" radius=\"1\" />"},
        {"bad height value",
         "<GridSerializeWrapper width=\"1\" height=\"1\" radius=\"1\"><cells>"
         "<CellSerializeWrapper t=\"0\" h=\"inf\" /></cells></GridSerializeWrapper>"},
        {"nan radius", "<GridSerializeWrapper width=\"0\" height=\"0\" radius=\"NaN\" />"},
        {"negative radius", "<GridSerializeWrapper width=\"0\" height=\"0\" radius=\"-1\" />"},
    };
    Grid g;
    g.FromSerialize(Record(3, 3, 1.0f));
    GridSerializeWrapper before = g.ToSerialize();
    for (const auto& c : cases) {
        Write("bad.xml", c.text);
        // The rows fail at different stages with different exception types, so any exception will
        // do here. What matters is that a failed load changes nothing, which the record and a
        // point lookup then confirm.
        EXPECT_ANY_THROW(g.Load(Path("bad.xml"))) << c.name;
        EXPECT_EQ(g.ToSerialize(), before) << c.name;
        EXPECT_EQ(g.GetCell(Vec3(0.2f, 0, 0.3f)), g.CellAt(0, 0)) << c.name;
    }
    EXPECT_THROW(g.Load(Path("missing.xml")), XmlFileError);
    // -1 * 0 is 0, so the record has no cells and the cell count matches. The negative width is
    // the only thing left to refuse.
    EXPECT_THROW(g.FromSerialize(Record(-1, 0, 1.0f)), GridFormatError);
    EXPECT_EQ(g.ToSerialize(), before);
}

TEST_F(GridFileTest, OnlyPlainFilesAreRead) {
    Grid g;
    g.FromSerialize(Record(2, 2, 1.0f));
    GridSerializeWrapper before = g.ToSerialize();
    std::filesystem::create_directory(Path("dir.xml"));
    ASSERT_EQ(::mkfifo(Path("fifo.xml").c_str(), 0600), 0);
    // Stands in for a writer if the loader opened the FIFO, so that a loader
    // that did would fail the test instead of waiting for ever.
    std::atomic<bool> loaderOpened{false}, releasing{false};
    // Opening a FIFO for writing blocks until someone opens it for reading, so this thread waits
    // until either the loader or the release below does so.
    std::thread writer([&] {
        int fd = ::open(Path("fifo.xml").c_str(), O_WRONLY);
        if (fd >= 0) {
            // An open that succeeds before the release can only have been let through by the
            // loader.
            loaderOpened = !releasing;
            ::close(fd);
        }
    });
    // A directory, a FIFO that would block and a device that never ends: each has to be recognised
    // by its file type and not by reading it.
    for (const char* name : {"dir.xml", "fifo.xml", "/dev/zero"}) {
        std::string path = name[0] == '/' ? name : Path(name);
        try {
            g.Load(path);
            ADD_FAILURE() << name << " loaded";
        } catch (const XmlFileError& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
        EXPECT_EQ(g.ToSerialize(), before) << name;
    }
    // Has to be set before the open below; otherwise the writer would take this test's own open
    // for the loader's.
    releasing = true;
    // A non-blocking open for reading succeeds even if the writer has not got to its own open yet.
    // The descriptor stays open until after the join, so a late writer still finds a reader.
    int fd = ::open(Path("fifo.xml").c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer finish
    writer.join();
    if (fd >= 0) ::close(fd);
    EXPECT_FALSE(loaderOpened);
    EXPECT_EQ(g.ToSerialize(), before);
}

TEST_F(GridFileTest, LenientForms) {
    // Missing attributes read as 0, unknown elements are skipped, extra cells
    // are ignored, XML Schema float forms are read.
    Write("ok.xml",
          "<GridSerializeWrapper width=\" 2 \" height=\"1\" radius=\"1E0\"><note/><cells>"
          "<CellSerializeWrapper h=\"INF\" /><other/><CellSerializeWrapper t=\"1\" h=\"-2.5e-1\" />"
          "<CellSerializeWrapper t=\"1\" h=\"9\" /></cells></GridSerializeWrapper>");
    Grid g;
    // The spaces around the width and the exponent in the radius are accepted. The unknown element
    // between the cells takes no place in the list, so the second cell is the one with -2.5e-1.
    ASSERT_TRUE(g.Load(Path("ok.xml")));
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.CellAt(0, 0)->Type(), ECellType::FREE);
    // "INF" is the XML Schema spelling; the lower-case "inf" is among the bad files above.
    EXPECT_EQ(g.CellAt(0, 0)->Center().y, INFINITY);
    EXPECT_EQ(g.CellAt(1, 0)->Center().y, -0.25f);

    Write("zero.xml", "<GridSerializeWrapper width=\"0\" height=\"5\" radius=\"1\" />");
    // A grid with one side of zero is valid as long as its other side is reasonable: it keeps its
    // height of 5 and has no cells.
    ASSERT_TRUE(g.Load(Path("zero.xml")));
    EXPECT_TRUE(g.Cells().empty());
    EXPECT_EQ(g.Height(), 5);
    EXPECT_EQ(g.GetCell(Vec3::ZERO), nullptr);
}

}  // namespace

TEST(Grid, HostileShapesAreRefusedBeforeParsing) {
    const std::string root = "<GridSerializeWrapper width=\"1\" height=\"1\" radius=\"1\">";
    std::string deep = root + "<cells>";
    // The elements are never closed. A parser that recursed into them could run out of stack, so
    // the depth has to be checked before parsing.
    for (int i = 0; i < 10000; ++i) deep += "<CellSerializeWrapper>";
    // The third field is part of the expected message. It proves that the intended limit refused
    // the text, and not some other error further on.
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"nesting the format never has", deep, "nest deeper than 3"},
        {"attribute beyond its cap",
         "<GridSerializeWrapper width=\"" + std::string(100000, '7') + "\" height=\"1\" radius=\"1\" />",
         "longer than 256 bytes"},
        {"unclosed attribute beyond its cap", "<GridSerializeWrapper width=\"" + std::string(1000, '7'),
         "longer than 256 bytes"},
        {"many attributes",
         "<GridSerializeWrapper a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\" i=\"1\" />",
         "more than 8 attributes"},
        {"document type", "<!DOCTYPE g [<!ENTITY a \"aaaa\">]>" + root + "</GridSerializeWrapper>",
         "document type"},
    };
    for (const auto& c : cases) {
        try {
            // Works on text alone, so these limits can be tested without a file.
            Grid::ParseXml(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const XmlFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Comments, declarations and '>' inside a value do not count as nesting.
    GridSerializeWrapper w = Grid::ParseXml(
        "<?xml version=\"1.0\"?><!-- <a><b><c><d> -->" + root +
        "<cells><CellSerializeWrapper t=\"1\" h=\"2\" x=\"<>\" /></cells></GridSerializeWrapper>");
    // The comment opens four elements and the extra attribute contains "<>". Counting either as
    // nesting would pass the limit of 3, which the root, the cell list and a cell already use up.
    ASSERT_EQ(w.cells.size(), 1u);
    EXPECT_EQ(w.cells[0].t, 1);
}

TEST(Grid, ErrorTextQuotesOnlyAPrefixOfABadValue) {
    // Longer than the 120 characters allowed for the whole message, so a full quotation could not
    // go unnoticed.
    const std::string bad(200, 'x');
    try {
        Grid::ParseXml("<GridSerializeWrapper width=\"" + bad + "\" height=\"1\" radius=\"1\" />");
        ADD_FAILURE() << "accepted";
    } catch (const GridFormatError& e) {
        const std::string what = e.what();
        // The quotation stops after 32 characters and marks the cut with dots inside the quotes,
        // which keeps a huge value from filling the log.
        EXPECT_NE(what.find("\"" + std::string(32, 'x') + "...\""), std::string::npos) << what;
        EXPECT_LT(what.size(), 120u);
    }
}
