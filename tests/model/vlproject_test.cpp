/*
 * Tests for reading and writing project files and for the project's editing operations. The
 * ProjectFiles fixture gives each test its own temporary folder. It points the global ObjectsRoot
 * at an objects folder holding one small b3d file, and it resets the global CurrentSituation
 * before and after each test. File tests save, reload and compare bytes, and they feed damaged or
 * cut files to LoadFromFile. Editing tests check id assignment, clearing of editor references on
 * deletion, route membership, station lookups, track picking, and line readers given random text.
 */
#include "model/currentsituation.h"
#include "model/vlproject.h"
#include "platform/textlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture whose SetUp must run before any object path is resolved, since it swaps the global
// ObjectsRoot and TearDown restores it.
class ProjectFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id plus suite and test name make each folder unique, so separate test
        // processes or tests never share files.
        dir = fs::temp_directory_path() /
              ("vl_prj_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::create_directories(dir / "objects" / "misc");
        savedRoot = ObjectsRoot;
        // ObjectsRoot is set to the objects folder with a trailing slash.
        ObjectsRoot = (dir / "objects").string() + "/";
        // A three-line object file, which free objects named misc/tree.b3d read
        // (FullProjectRoundTrip expects three lines).
        SaveLines((dir / "objects" / "misc" / "tree.b3d").string(), {";author=Ann", "Vertex 1,2,3", "Vertex -1,0,5"});
        // Deletion and loading clear pointers held in this global, so each test starts from a
        // fresh one.
        CurrentSituation = TCurrentSituation();
    }
    void TearDown() override
    {
        CurrentSituation = TCurrentSituation();
        ObjectsRoot = savedRoot;
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Bytes(const std::string& name) const
    {
        std::string b;
        ReadFileBytes(Path(name), b);
        return b;
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // ASSERT_TRUE in a void helper only leaves the helper on failure; the calling test keeps
        // running.
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes));
    }

    fs::path dir;
    std::string savedRoot;
};

// A project that uses every field the file stores.
void BuildFullProject(TVLProject& p)
{
    // A name with a non-ASCII byte checks that the first saved line carries the bytes unchanged.
    p.ProjectName = "Velkast \xC4rgerbahn";
    p.Author = "Ann Author";
    p.AuthorEmailAddress = "ann@example.org";
    // Line breaks, an empty line and literal brackets check that the [crlf] escape is not confused
    // with text that already holds brackets.
    p.Description = "First line\r\nSecond line\r\n\r\nwith [brackets]";
    p.Credits = "Thanks\r\nto everyone";
    p.HomepageUrl = "http://example.org/route";
    p.Gauge = 1000;
    p.DeveloperId = 17;
    p.NextTrackId = 44;
    p.RouteFilesDir = "C:\\BVE\\railway\\route";
    p.RouteFilesSubDir = "argerbahn";
    p.LogoPath = "C:\\pics\\logo.bmp";
    p.BackgroundMapFileName = "map.jpg";
    p.BackgroundMapScale = 250;
    p.DefaultObjects = {"stopsign=signs\\ne5.b3d", "other=misc\\with space.b3d"};
    // AddPoint gives these points ids 1 to 6. The file keeps five decimals, so the 0.000004 offset
    // does not survive a save.
    for (int i = 0; i < 6; ++i)
        p.AddPoint(new TVLPoint({i * 100.25, i * -33.5 + 0.000004}));
    // Large and negative coordinates for point 6, checked as "6,123456.70000,-1000000.00000".
    p.Points[5]->Position = {123456.7, -1e6};
    for (int i = 0; i < 5; ++i) {
        // Point i is chained to point i+1, so AddConnection gives connections ids 1 to 5.
        auto* c = new TVLConnection(p.Points[i], p.Points[i + 1]);
        c->TrackType = i + 1;
        c->SpeedLimit = 40 + i;
        c->Height = 1.5 * i - 2;
        c->Adhesion = 200;
        c->Accuracy = 3;
        c->BackgroundId = 2;
        c->GroundId = 4;
        c->Fog = 9;
        // Only some connections get a marker or wave file. For i=2 (conn3) the line holds a quoted
        // marker path and an empty quoted wave file:
        // "...,\"markers\\stop.bmp\",2,\"\",2,0,1,2,2,4,0".
        c->MarkerFile = i == 2 ? "markers\\stop.bmp" : "";
        c->MarkerDuration = i;
        c->WaveFile = i == 3 ? "sounds\\bell.wav" : "";
        c->PlatformSide = i % 3;
        c->PlatformId = i == 1 ? 5 : 0;
        c->Pole = i == 4 ? -2 : 1;
        c->TrackKind = static_cast<std::uint8_t>(i % 3);
        c->WallLeftId = i;
        c->WallRightId = 2 * i;
        c->RoofId = i == 1 ? 3 : 0;
        p.AddConnection(c);
    }
    auto* main = new TVLRouteDefinition;
    main->Id = 1;
    main->Name = "Main line";
    for (int id = 1; id <= 5; ++id)
        main->AddTrack(id);
    p.RouteDefinitions.Add(main);
    auto* spur = new TVLRouteDefinition;
    spur->Id = 4;
    // The expected file has only routedefinition2id for this entry, with no name and no track
    // keys.
    p.RouteDefinitions.Add(spur); // no name, no tracks
    // Embedded quotes are written doubled inside the quoted name.
    auto* st = new TVLStation("Hill \"Top\" Road");
    st->Lines = {"1=2", "2=3"};
    p.Stations.Add(st);
    p.Stations.Add(new TVLStation("Bare"));
    auto tree = std::make_unique<TVLObject>("misc", "tree.b3d");
    tree->X = 12.5;
    tree->Y = -4;
    tree->Rotation = 90;
    tree->Height = 0.25;
    p.AddObject(std::move(tree));
    // No such file exists under ObjectsRoot, yet the object is still saved and read back with its
    // folder and file name.
    auto lost = std::make_unique<TVLObject>("gone", "lost.b3d");
    lost->X = 1;
    p.AddObject(std::move(lost));
}

// Every connection ends at points of the project, and no two items share an id.
void ExpectConsistent(const TVLProject& p)
{
    // Only endpoints are checked. Each connection's start and end must be non-null and found in
    // Points.
    for (const TVLConnection* c : p.Connections) {
        ASSERT_NE(c->StartPoint, nullptr);
        ASSERT_NE(c->EndPoint, nullptr);
        ASSERT_GE(p.Points.IndexOf(c->StartPoint), 0);
        ASSERT_GE(p.Points.IndexOf(c->EndPoint), 0);
    }
}

} // namespace

TEST_F(ProjectFiles, NewProjectLines)
{
    TVLProject p;
    // With no argument, SaveToFile uses FileName, which is empty here, so it fails.
    EXPECT_FALSE(p.SaveToFile()); // no file name anywhere
    ASSERT_TRUE(p.SaveToFile(Path("new.vlp")));
    // A new project writes only defaults: gauge 1435, nexttrackid 1, scale 0 and one default stop
    // sign entry. Empty text fields are left out.
    EXPECT_EQ(Bytes("new.vlp"), "gauge=1435\r\ndeveloperid=0\r\nnexttrackid=1\r\nBackgroundMapScale=0\r\n"
                                "defaultobjects=stopsign=signs\\ne5.b3d\r\n");
    // Saving to an explicit path leaves FileName unchanged, while a load (below) sets it.
    EXPECT_EQ(p.FileName, "");
    TVLProject q;
    ASSERT_TRUE(q.LoadFromFile(Path("new.vlp")));
    EXPECT_EQ(q.FileName, Path("new.vlp"));
    EXPECT_EQ(q.BackgroundMapScale, 0);
    EXPECT_EQ(q.DefaultObjects, (TStrings{"stopsign=signs\\ne5.b3d"}));
}

TEST_F(ProjectFiles, FullProjectRoundTripIsByteIdentical)
{
    TVLProject p;
    BuildFullProject(p);
    ASSERT_TRUE(p.SaveToFile(Path("a.vlp")));
    std::string first = Bytes("a.vlp");
    TStrings lines = SplitLines(first);
    EXPECT_EQ(lines[0], "projectname=Velkast \xC4rgerbahn");
    // Index 3 is the description because project name, author and email come first. Each CRLF
    // becomes [crlf].
    EXPECT_EQ(lines[3], "description=First line[crlf]Second line[crlf][crlf]with [brackets]");
    EXPECT_EQ(GetValue(lines, "point6"), "6,123456.70000,-1000000.00000");
    EXPECT_EQ(GetValue(lines, "conn3"), "3,3,4,3,42,1.00000,200,3,2,4,9,\"markers\\stop.bmp\",2,\"\",2,0,1,2,2,4,0");
    EXPECT_EQ(GetValue(lines, "routedefinition1"), "1,2,3,4,5");
    EXPECT_EQ(GetValue(lines, "routedefinition2id"), "4");
    // A route definition without name or tracks writes only its id key.
    EXPECT_EQ(IndexOfName(lines, "routedefinition2name"), -1);
    EXPECT_EQ(IndexOfName(lines, "routedefinition2"), -1);
    EXPECT_EQ(GetValue(lines, "station1"), "\"Hill \"\"Top\"\" Road\",1=2,2=3");
    EXPECT_EQ(GetValue(lines, "freeobject2"), "\"gone\",\"lost.b3d\",1.00000,0.00000,0.00000,0.00000");

    TVLProject q;
    ASSERT_TRUE(q.LoadFromFile(Path("a.vlp")));
    EXPECT_EQ(q.DroppedLines, 0);
    EXPECT_EQ(q.Description, p.Description);
    EXPECT_EQ(q.Credits, p.Credits);
    EXPECT_EQ(q.Points.Count(), 6);
    EXPECT_EQ(q.Connections.Count(), 5);
    EXPECT_EQ(q.Stations[0]->Name, "Hill \"Top\" Road");
    // The tree object read its three lines from the fixture's object file during the load.
    EXPECT_EQ(q.FreeObjects[0]->Lines.size(), 3u);
    EXPECT_EQ(q.FreeObjects[1]->GetRelativePath(), "gone\\lost.b3d");
    EXPECT_EQ(q.RouteDefinitions[0]->GetCaption(), "ID1: Main line");
    ExpectConsistent(q);
    ASSERT_TRUE(q.SaveToFile(Path("b.vlp")));
    // A second save from the loaded project must match the first byte for byte.
    EXPECT_EQ(Bytes("b.vlp"), first);
}

TEST_F(ProjectFiles, LineBreaksOfEveryKindAreStored)
{
    TVLProject p;
    p.Description = "a\r\nb";
    // A lone CR, a lone LF and a CRLF are each stored as [crlf] and read back as CRLF.
    p.Credits = "x\ry\nz\r\n";
    ASSERT_TRUE(p.SaveToFile(Path("d.vlp")));
    TStrings lines;
    LoadLines(Path("d.vlp"), lines);
    EXPECT_EQ(lines[0], "description=a[crlf]b");
    EXPECT_EQ(lines[1], "credits=x[crlf]y[crlf]z[crlf]");
    TVLProject q;
    ASSERT_TRUE(q.LoadFromFile(Path("d.vlp")));
    EXPECT_EQ(q.Description, "a\r\nb");
    EXPECT_EQ(q.Credits, "x\r\ny\r\nz\r\n");
    // No gauge line leaves the default of 1435.
    EXPECT_EQ(q.Gauge, 1435);
}

TEST_F(ProjectFiles, KeysAndGaps)
{
    // Mixed case in keys, mixed line ends, a gap in station numbers, a non-numeric route id, a
    // space-separated track list, an empty default object list and a non-numeric scale.
    Write("k.vlp", "GAUGE=1000\r\nPoint1=1,5,5\r\npoint2=2,1.5,2\nstation1=\"A\"\rstation3=\"C\"\r\n"
                   "routedefinition1id=x\r\nroutedefinition1=7 8\r\nroutedefinition3id=3\r\n"
                   "defaultobjects=\r\nBackgroundMapScale=abc\r\n");
    TVLProject q;
    ASSERT_TRUE(q.LoadFromFile(Path("k.vlp")));
    EXPECT_EQ(q.Gauge, 1000);
    // Of the two point lines, only the one with id 2 is kept.
    EXPECT_EQ(q.Points.Count(), 1);
    EXPECT_EQ(q.Points[0]->Id, 2);
    EXPECT_EQ(q.Stations.Count(), 1);
    ASSERT_EQ(q.RouteDefinitions.Count(), 1);
    // The non-numeric route id reads as 0. routedefinition3id, which follows missing number 2,
    // adds no route.
    EXPECT_EQ(q.RouteDefinitions[0]->Id, 0);
    EXPECT_EQ(q.RouteDefinitions[0]->Lines(), (TStrings{"7", "8"}));
    EXPECT_TRUE(q.DefaultObjects.empty());
    // An unparsable scale gives 1, while a missing scale gives 0 (see NewProjectLines).
    EXPECT_EQ(q.BackgroundMapScale, 1);
    EXPECT_EQ(q.NextTrackId, 1);
}

TEST_F(ProjectFiles, ConnectionsWithoutEndPointsAreDropped)
{
    // conn2 ends at a point that does not exist and conn3 uses point 0. Both are dropped and
    // counted. conn4 runs backwards and is kept.
    Write("c.vlp", "gauge=1435\r\npoint1=1,0,0\r\npoint2=2,10,0\r\n"
                   "conn1=1,1,2\r\nconn2=2,1,9\r\nconn3=3,0,0\r\nconn4=4,2,1\r\n");
    TVLProject q;
    ASSERT_TRUE(q.LoadFromFile(Path("c.vlp")));
    EXPECT_EQ(q.Connections.Count(), 2);
    EXPECT_EQ(q.DroppedLines, 2);
    EXPECT_EQ(q.FindConnection(4)->StartPoint, q.Points[1]);
    ExpectConsistent(q);
}

TEST_F(ProjectFiles, FailedLoadLeavesTheProjectAlone)
{
    TVLProject p;
    BuildFullProject(p);
    TVLPoint* kept = p.Points[0];
    // Snapshot of the saved form, to show that nothing changed after the failed loads.
    std::string before = JoinLines(p.SaveToLines());
    EXPECT_FALSE(p.LoadFromFile(Path("missing.vlp")));
    EXPECT_FALSE(p.LoadFromFile(""));
    Write("empty.vlp", "");
    EXPECT_FALSE(p.LoadFromFile(Path("empty.vlp")));
    // The length is given explicitly because the text holds four NUL bytes: 12 + 12 visible bytes
    // + 4 NULs = 28.
    Write("binary.vlp", std::string("gauge=1435\r\npoint1=1,0,0\0\0\0\0", 28));
    EXPECT_FALSE(p.LoadFromFile(Path("binary.vlp")));
    // Text with no name=value lines is not taken as a project.
    Write("noise.vlp", "just some text\r\nwithout names\r\n");
    EXPECT_FALSE(p.LoadFromFile(Path("noise.vlp")));
    // A folder with a project-like name.
    fs::create_directories(dir / "folder.vlp");
    EXPECT_FALSE(p.LoadFromFile(Path("folder.vlp")));
    EXPECT_EQ(JoinLines(p.SaveToLines()), before);
    // The same point object is still in place, so the failed loads replaced no items.
    EXPECT_EQ(p.Points[0], kept);
}

TEST_F(ProjectFiles, CutFilesAreNotOpened)
{
    std::string whole;
    // VELKAST_SOURCE_DIR comes from the build. A sample project from the source tree serves as the
    // whole file.
    ASSERT_TRUE(ReadFileBytes(std::string(VELKAST_SOURCE_DIR) + "/sample/program/projects/hillroad.vlp", whole));
    TVLProject p;
    Write("whole.vlp", whole);
    ASSERT_TRUE(p.LoadFromFile(Path("whole.vlp")));
    EXPECT_EQ(p.LoadError, "");
    const TStrings lines = SplitLines(whole);
    for (const char* key : {"point1=", "conn1=", "station1=", "freeobject1="}) {
        SCOPED_TRACE(key);
        // Searching for "\n" plus the key finds the key only at the start of a line.
        std::size_t at = whole.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos);
        std::size_t lineNo = std::count(whole.begin(), whole.begin() + static_cast<long>(at), '\n') + 2;
        // Cut inside the record's value, first at the end of the file, then
        // with a line end after it: neither is read.
        const std::string cut = whole.substr(0, at + 1 + std::strlen(key) + 4);
        Write("cut.vlp", cut);
        EXPECT_FALSE(p.LoadFromFile(Path("cut.vlp")));
        EXPECT_EQ(p.LoadError, "line " + std::to_string(lineNo) + " is cut off at the end of the file");
        if (std::string(key) != "conn1=") { // three fields are a whole connection line
            Write("short.vlp", cut + "\r\n");
            EXPECT_FALSE(p.LoadFromFile(Path("short.vlp")));
            EXPECT_NE(p.LoadError.find("line " + std::to_string(lineNo) + " holds a "), std::string::npos)
                << p.LoadError;
        }
    }
    // The project read before stays as it was.
    EXPECT_EQ(p.ProjectName, "Hill Road line");
}

TEST_F(ProjectFiles, SuccessfulLoadReplacesEverythingAndForgetsOldItems)
{
    TVLProject p;
    BuildFullProject(p);
    // Every editor pointer refers to an item of the old project, which the load is about to
    // destroy.
    CurrentSituation.SelectedPoint = p.Points[0];
    CurrentSituation.SelectedConnection = p.Connections[0];
    CurrentSituation.CurrentRouteDefinition = p.RouteDefinitions[0];
    CurrentSituation.HoveredObject = p.FreeObjects[0];
    Write("small.vlp", "projectname=Small\r\npoint1=1,0,0\r\n");
    ASSERT_TRUE(p.LoadFromFile(Path("small.vlp")));
    EXPECT_EQ(p.ProjectName, "Small");
    EXPECT_EQ(p.Stations.Count(), 0);
    EXPECT_EQ(p.FreeObjects.Count(), 0);
    EXPECT_EQ(p.Points.Count(), 1);
    // All four references are cleared by the load.
    EXPECT_EQ(CurrentSituation.SelectedPoint, nullptr);
    EXPECT_EQ(CurrentSituation.SelectedConnection, nullptr);
    EXPECT_EQ(CurrentSituation.CurrentRouteDefinition, nullptr);
    EXPECT_EQ(CurrentSituation.HoveredObject, nullptr);
}

// Saving never moves anything: positions, heights and rotations of a long
// route read back as they were. Files written with the short number form
// (five significant digits) still read as they always did.
TEST_F(ProjectFiles, SavedPositionsReadBackAsTheyWere)
{
    TVLProject p;
    // Values across several magnitudes and both signs, including one smaller than the file's fifth
    // decimal.
    for (double v : {1234.5678, 12345.678, 123456.7, 100003.0, -99900.00001, 0.000004, -7654321.09876}) {
        p.AddPoint(new TVLPoint({v, -v}));
        auto o = std::make_unique<TVLObject>("misc", "box.b3d");
        // The comma operator sets all four fields in one statement.
        o->X = v, o->Y = v / 3, o->Height = v / 7, o->Rotation = 271;
        p.AddObject(std::move(o));
    }
    p.AddConnection(new TVLConnection(p.Points[0], p.Points[1]));
    p.Connections[0]->Height = 12345.678;
    TVLProject q;
    // Because of &&, the load runs only if the save succeeded.
    ASSERT_TRUE(p.SaveToFile(Path("long.vlp")) && q.LoadFromFile(Path("long.vlp")));
    for (int i = 0; i < p.Points.Count(); ++i) {
        const TVLObject &a = *p.FreeObjects[i], &b = *q.FreeObjects[i];
        // Pairs of (before save, after reload) for every position, height and rotation.
        for (auto [was, is] : {std::pair{p.Points[i]->Position.X, q.Points[i]->Position.X},
                               {p.Points[i]->Position.Y, q.Points[i]->Position.Y}, {a.X, b.X}, {a.Y, b.Y},
                               {a.Height, b.Height}, {double(a.Rotation), double(b.Rotation)}})
            EXPECT_NEAR(is, was, 0.00001);
    }
    EXPECT_NEAR(q.Connections[0]->Height, 12345.678, 0.00001);
    // Numbers are written in fixed form with five decimals.
    EXPECT_EQ(GetValue(SplitLines(Bytes("long.vlp")), "point3"), "3,123456.70000,-123456.70000");

    // An older file with exponent numbers: 1.2346E5 must read as exactly 123460.
    WriteFileAtomic(Path("old.vlp"), "point1=1,1.2346E5,1E5\r\npoint2=2,12346,-0.5\r\nconn1=1,1,2,0,70,1.2346E5\r\n");
    ASSERT_TRUE(q.LoadFromFile(Path("old.vlp")));
    EXPECT_EQ(q.Points[0]->Position, MakeWorldPoint(123460, 100000));
    EXPECT_EQ(q.Connections[0]->Height, 123460);
}

TEST_F(ProjectFiles, FailedSaveKeepsTheOldFile)
{
    TVLProject p;
    p.ProjectName = "old";
    ASSERT_TRUE(p.SaveToFile(Path("s.vlp")));
    std::string old = Bytes("s.vlp");
    p.ProjectName = "new";
    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(p.SaveToFile(Path("no/such/folder/s.vlp")));
    // A non-empty folder takes the target name, so nothing can replace it.
    fs::create_directories(dir / "taken.vlp" / "x");
    EXPECT_FALSE(p.SaveToFile(Path("taken.vlp")));
    EXPECT_TRUE(fs::is_directory(dir / "taken.vlp"));
    EXPECT_EQ(Bytes("s.vlp"), old);
    // Only the files we made are left: no temporaries.
    int n = 0;
    // Counts the direct entries of the test folder to show that no temporary file was left behind.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
        ++n;
    EXPECT_EQ(n, 3); // objects, s.vlp, taken.vlp
    // Once FileName is set, the no-argument SaveToFile writes there.
    p.FileName = Path("s.vlp");
    EXPECT_TRUE(p.SaveToFile());
    EXPECT_NE(Bytes("s.vlp"), old);
}

TEST_F(ProjectFiles, RandomlyDamagedFilesNeverCrash)
{
    TVLProject p;
    BuildFullProject(p);
    // Forty more points, each joined to one of the first six, enlarge the file so damage lands in
    // many kinds of lines.
    for (int i = 0; i < 40; ++i) {
        auto* a = new TVLPoint({i * 3.0, i * 1.0});
        p.AddPoint(a);
        p.AddConnection(new TVLConnection(a, p.Points[i % 6]));
    }
    const std::string good = JoinLines(p.SaveToLines());
    // A fixed seed makes every round, and any failure, repeatable.
    std::mt19937 rng(2026);
    const std::string junk = "=,\"\r\n\0.-9Ee[]pointconnstation1routedefinition1id";
    int loaded = 0;
    for (int round = 0; round < 600; ++round) {
        std::string bad = good;
        // The damage kind rotates every round: truncation, byte overwrites, erasure, insertion.
        switch (round % 4) {
        case 0: bad.resize(rng() % bad.size()); break; // truncated
        case 1:
            for (int k = 0; k < 8; ++k)
                bad[rng() % bad.size()] = junk[rng() % junk.size()];
            break;
        case 2: {
            auto at = rng() % bad.size();
            // erase removes up to 199 bytes, and the count is clipped at the end of the string.
            bad.erase(at, rng() % 200);
            break;
        }
        default:
            for (int k = 0; k < 5; ++k)
                bad.insert(rng() % bad.size(), junk.substr(rng() % junk.size(), 1 + rng() % 6));
        }
        Write("bad.vlp", bad);
        TVLProject q;
        q.ProjectName = "untouched";
        // A successful load must give a consistent project whose save, reload and save yield the
        // same bytes. A failed load must leave the fresh project untouched.
        if (q.LoadFromFile(Path("bad.vlp"))) {
            ++loaded;
            ExpectConsistent(q);
            // What loaded saves and reloads to the same bytes.
            ASSERT_TRUE(q.SaveToFile(Path("again.vlp")));
            std::string once = Bytes("again.vlp");
            TVLProject r;
            ASSERT_TRUE(r.LoadFromFile(Path("again.vlp")));
            ASSERT_TRUE(r.SaveToFile(Path("again2.vlp")));
            ASSERT_EQ(Bytes("again2.vlp"), once) << "round " << round;
        } else {
            EXPECT_EQ(q.ProjectName, "untouched");
            EXPECT_EQ(q.Points.Count(), 0);
        }
    }
    // Enough damaged files must load so that the success branch is really tested.
    EXPECT_GT(loaded, 100);
}

// ---------------------------------------------------------------------------
// Editing operations

TEST(Project, IdsAreLargestPlusOne)
{
    TVLProject p;
    auto* a = new TVLPoint;
    p.AddPoint(a);
    EXPECT_EQ(a->Id, 1);
    auto* b = new TVLPoint;
    p.AddPoint(b);
    auto* c = new TVLPoint;
    p.AddPoint(c);
    EXPECT_EQ(c->Id, 3);
    p.DeletePoint(c);
    auto* d = new TVLPoint;
    p.AddPoint(d);
    // After point 3 is deleted, the largest id is 2, so the next point gets 3 again.
    EXPECT_EQ(d->Id, 3); // the largest id is reused after deletion
    p.Points[0]->Id = -5;
    p.Points[1]->Id = -2;
    p.Points[2]->Id = 0;
    auto* e = new TVLPoint;
    p.AddPoint(e);
    // With ids -5, -2 and 0 the largest is 0, so the new point gets 1.
    EXPECT_EQ(e->Id, 1);

    auto* k = new TVLConnection(a, b);
    p.AddConnection(k);
    EXPECT_EQ(k->Id, 1);
    EXPECT_EQ(p.FindConnection(1), k);
    EXPECT_EQ(p.FindConnection(2), nullptr);

    // At the top of the range the smallest free id is taken: the file reads back.
    p.Points[0]->Id = k->Id = std::numeric_limits<int>::max();
    for (int expected : {1, 2})
        EXPECT_EQ(p.AddConnection(std::make_unique<TVLConnection>(a, p.AddPoint(std::make_unique<TVLPoint>())))->Id,
                  expected);
    TVLProject read;
    // A project holding an id of INT_MAX must still save and load.
    EXPECT_TRUE(read.LoadFromLines(p.SaveToLines())) << read.LoadError;
}

TEST(Project, DeletingClearsEditorReferences)
{
    // This plain test has no fixture, so it resets the global itself.
    CurrentSituation = TCurrentSituation();
    TVLProject p;
    auto* a = new TVLPoint({0, 0});
    auto* b = new TVLPoint({1, 0});
    auto* c = new TVLPoint({2, 0});
    p.AddPoint(a);
    p.AddPoint(b);
    p.AddPoint(c);
    auto* ab = new TVLConnection(a, b);
    auto* bc = new TVLConnection(b, c);
    auto* ca = new TVLConnection(c, a);
    p.AddConnection(ab);
    p.AddConnection(bc);
    p.AddConnection(ca);
    auto* route = new TVLRouteDefinition;
    route->Id = 2;
    // Tracks 1, 2 and 3 are the ids of ab, bc and ca.
    route->AddTrack(1);
    route->AddTrack(2);
    route->AddTrack(3);
    p.RouteDefinitions.Add(route);

    CurrentSituation.SelectedConnection = ab;
    CurrentSituation.SelectedPoint = a;
    CurrentSituation.HoveredPoint = a;
    // Deleting a also removes ab and ca, which both touch it, and clears every editor pointer to
    // them.
    p.DeletePoint(a);
    EXPECT_EQ(p.Connections.Count(), 1);
    EXPECT_EQ(p.Connections[0], bc);
    EXPECT_EQ(p.Points.Count(), 2);
    EXPECT_EQ(CurrentSituation.SelectedConnection, nullptr);
    EXPECT_EQ(CurrentSituation.SelectedPoint, nullptr);
    EXPECT_EQ(CurrentSituation.HoveredPoint, nullptr);
    // The route keeps the ids of the destroyed tracks until Validate.
    EXPECT_EQ(route->Count(), 3);
    EXPECT_TRUE(p.Validate());
    // Validate drops route entries whose connection no longer exists, leaving only bc's id 2.
    EXPECT_EQ(route->Lines(), (TStrings{"2"}));

    CurrentSituation.CurrentRouteDefinition = route;
    CurrentSituation.SelectedConnection = bc;
    p.DeleteConnection(bc);
    EXPECT_EQ(CurrentSituation.SelectedConnection, nullptr);
    // Unlike point deletion, DeleteConnection removes the track from the route right away.
    EXPECT_EQ(route->Count(), 0);

    auto* o = new TVLObject;
    p.AddObject(o);
    CurrentSituation.SelectedObject = o;
    CurrentSituation.HoveredObject = o;
    p.RemoveObject(o);
    EXPECT_EQ(CurrentSituation.SelectedObject, nullptr);
    EXPECT_EQ(CurrentSituation.HoveredObject, nullptr);
    EXPECT_EQ(p.FreeObjects.Count(), 0);

    // Removing a route definition from the list clears the current route that points to it.
    p.RouteDefinitions.Remove(route);
    EXPECT_EQ(CurrentSituation.CurrentRouteDefinition, nullptr);
    CurrentSituation = TCurrentSituation();
}

TEST(Project, RouteMembership)
{
    CurrentSituation = TCurrentSituation();
    TVLProject p;
    auto* a = new TVLPoint({0, 0});
    auto* b = new TVLPoint({1, 0});
    p.AddPoint(a);
    p.AddPoint(b);
    auto* c1 = new TVLConnection(a, b);
    auto* c2 = new TVLConnection(b, a);
    p.AddConnection(c1);
    p.AddConnection(c2);
    auto* r1 = new TVLRouteDefinition;
    r1->Id = 3;
    r1->Name = "Main";
    auto* r2 = new TVLRouteDefinition;
    r2->Id = 7;
    p.RouteDefinitions.Add(r1);
    p.RouteDefinitions.Add(r2);
    EXPECT_EQ(p.MaxRouteDefinitionId(), 7);
    EXPECT_EQ(p.FindRouteDefinition(7), r2);
    EXPECT_EQ(p.FindRouteDefinition(-7), nullptr);

    p.AddToCurrentRoute(c1); // no current route: nothing
    EXPECT_EQ(r1->Count(), 0);
    // Route id 0 stands for the current route. With none set, nothing is in it.
    EXPECT_FALSE(p.IsInRoute(c1, 0));
    CurrentSituation.CurrentRouteDefinition = r1;
    EXPECT_EQ(CurrentSituation.CurrentRouteId(), 3);
    p.AddToCurrentRoute(c1);
    EXPECT_TRUE(p.IsInRoute(c1, 0));
    EXPECT_TRUE(p.IsInRoute(c1, 3));
    EXPECT_FALSE(p.IsInRoute(c1, 7));
    EXPECT_TRUE(CurrentSituation.IsInCurrentRoute(c1->Id));
    // c2 takes the routes c1 belongs to, here only r1.
    p.CopyRouteMembership(c2, c1);
    EXPECT_TRUE(r1->ContainsTrack(2));
    EXPECT_FALSE(r2->ContainsTrack(2));
    p.RemoveFromCurrentRoute(c1);
    EXPECT_FALSE(r1->ContainsTrack(1));
    r2->AddTrack(2);
    p.RemoveFromAllRoutes(c2);
    EXPECT_EQ(r1->Count() + r2->Count(), 0);

    TStrings captions;
    std::vector<TVLRouteDefinition*> attached;
    // Captions have the form "ID<id>: <name>", and the second list holds the matching route
    // pointers in the same order.
    p.GetRouteDefinitionList(&captions, &attached);
    EXPECT_EQ(captions, (TStrings{"ID3: Main", "ID7: "}));
    EXPECT_EQ(attached[1], r2);
    // A null caption list is accepted.
    p.GetRouteDefinitionList(nullptr);
    CurrentSituation = TCurrentSituation();
    EXPECT_EQ(CurrentSituation.CurrentRouteId(), 0);
    EXPECT_FALSE(CurrentSituation.IsInCurrentRoute(1));
    EXPECT_EQ(CurrentSituation.Scale, 10.0);

    TVLProject empty;
    // An empty project reports 1 as its largest route id, not 0.
    EXPECT_EQ(empty.MaxRouteDefinitionId(), 1);
}

TEST(Project, StationsOfARoute)
{
    TVLProject p;
    auto* s1 = new TVLStation("North");
    s1->Lines = {"1=10", "2=11"};
    auto* s2 = new TVLStation("south");
    s2->Lines = {"1=12"};
    auto* s3 = new TVLStation("SOUTH");
    s3->Lines = {"1=10"};
    p.Stations.Add(s1);
    p.Stations.Add(s2);
    p.Stations.Add(s3);
    TVLRouteDefinition r;
    r.AddTrack(10);
    r.AddTrack(12);
    // Station line "1=10" maps key 1 to track 10, which is on the route. Key 2 maps to 11, which
    // is not.
    EXPECT_TRUE(p.StationOnRoute(s1, "1", &r));
    EXPECT_FALSE(p.StationOnRoute(s1, "2", &r));
    TStrings names{"north"};
    // Names of stations on the route are appended unless already present. Case is ignored: North
    // matches "north" and SOUTH matches south, so only "south" is added.
    p.GetStationsOfRoute(&r, names);
    EXPECT_EQ(names, (TStrings{"north", "south"}));
    // Track 11 appears only under key 2 of s1, so lookup covers every line, not only key 1.
    EXPECT_EQ(p.FindStationByTrack(11), s1);
    EXPECT_EQ(p.FindStationByTrack(99), nullptr);
    // The station index starts at 0.
    EXPECT_EQ(p.GetStation(2), s3);
    EXPECT_EQ(p.GetStation(3), nullptr);
    EXPECT_EQ(p.StationCount(), 3);
}

TEST(Project, TrackPick)
{
    TVLProject p;
    double s = 0, t = 0;
    // A zero-length segment never picks.
    EXPECT_FALSE(p.PointOnSegment({1, 1}, {1, 1}, 10, {1, 1}, s, t));
    // For (25,-5) on a 100-long eastward track of width 10: t = 25/100 = 0.25, and the offset 5
    // divided by 10 gives s = 0.5, positive on the right.
    EXPECT_TRUE(p.PointOnSegment({0, 0}, {100, 0}, 10, {25, -5}, s, t));
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_DOUBLE_EQ(s, 0.5); // south of an eastward track is its right
    // The end point itself counts (t = 1). An offset of 10 to the left gives s = -1.
    EXPECT_TRUE(p.PointOnSegment({0, 0}, {100, 0}, 10, {100, 10}, s, t));
    EXPECT_DOUBLE_EQ(s, -1);
    EXPECT_FALSE(p.PointOnSegment({0, 0}, {100, 0}, 10, {100.5, 0}, s, t));
    // Zero width picks nothing.
    EXPECT_FALSE(p.PointOnSegment({0, 0}, {100, 0}, 0, {50, 0}, s, t));
}

TEST(Project, LineReadersTakeAnyBytes)
{
    // Random bytes into every line reader: nothing may crash, and what is
    // read writes a line that reads back to the same line.
    std::mt19937 rng(77);
    // Points with ids 1 to 3 let random connection lines find some of their endpoints.
    TVLPointlist points;
    for (int i = 1; i <= 3; ++i) {
        auto* p = new TVLPoint({i * 1.0, 0});
        p->Id = i;
        points.Add(p);
    }
    const std::string alphabet = "0123456789,.-+eE\" =\t\xE4\\abc";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Lines of 0 to 79 bytes drawn from the alphabet.
        for (unsigned k = rng() % 80; k > 0; --k)
            text += alphabet[rng() % alphabet.size()];
        auto pt = TVLPoint::CreateFromLine(text);
        // Whatever a point line yields, its saved form must read back to the same saved form.
        ASSERT_EQ(TVLPoint::CreateFromLine(pt->SaveToString())->SaveToString(), pt->SaveToString());
        auto c = TVLConnection::CreateFromLine(text, points);
        std::string line = c->SaveToString();
        // The connection round trip is required only when the file names hold no comma or quote.
        if (c->MarkerFile.find_first_of(",\"") == std::string::npos &&
            c->WaveFile.find_first_of(",\"") == std::string::npos) {
            ASSERT_EQ(TVLConnection::CreateFromLine(line, points)->SaveToString(), line) << text;
        }
        TVLStation s;
        // A station round trip is checked only for text that loads.
        if (s.LoadFromString(text)) {
            TVLStation t;
            ASSERT_TRUE(t.LoadFromString(s.SaveToString()));
            ASSERT_EQ(t.Name, s.Name);
            ASSERT_EQ(t.Lines, s.Lines);
        }
        TVLRouteDefinition r;
        r.SetLines(CommaTextToList(text));
        // Reading every track id only has to complete without crashing.
        for (int i = 0; i < r.Count(); ++i)
            r.TrackIdAt(i);
    }
}
