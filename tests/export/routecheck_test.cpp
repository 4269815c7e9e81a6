// Whole exports of larger generated plans, read back the way a simulator
// reads them: every index defined, every file present, rails 1..15 started
// and ended, stops after their stations, positions in order.

#include "tests/export/exportplan.h"
#include "tests/export/vlexport_tool/routecheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Turns drawn as radians below are measured against this.
constexpr double Pi = 3.14159265358979323846;

// A winding main line with stations, curved and switch pieces, sidings that
// leave and rejoin it, a loop of secondary track and scenery beside it.
struct TGeneratedPlan : TPlan {
    // Stations are appended as their pieces are laid, so they follow route order. With 24 segments
    // they sit on pieces 1, 5, 9, 13, 17 and 21, six in all.
    std::vector<TVLStation*> StationList;
    // Only main-line pieces are kept here, in route order; sidings and the loop are left out.
    std::vector<TVLConnection*> Main;

    // Every value comes from one mt19937 seeded with seed, so within one build the same seed and
    // segment count give the same plan. Adding or reordering a draw changes every later piece.
    explicit TGeneratedPlan(unsigned seed, int segments)
    {
        std::mt19937 rng(seed);
        // A fresh distribution is built on each call, but all of them draw from the shared rng, so
        // call order matters.
        auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };

        // The line starts at the origin in a random direction.
        double heading = uni(-Pi, Pi);
        TVLPoint* at = Pt(0, 0);
        // Route definition 1 collects every main piece in order, and the export follows it.
        auto rd = new TVLRouteDefinition();
        rd->Id = 1;
        rd->Name = "Generated";
        Project.RouteDefinitions.Add(rd);
        for (int i = 0; i < segments; ++i) {
            // Pieces run 20 to 160 m, and the heading drifts by at most 0.08 rad per piece.
            double length = uni(20, 160);
            heading += uni(-0.08, 0.08);
            TVLPoint* next = Pt(at->Position.X + length * std::cos(heading), at->Position.Y + length * std::sin(heading));
            // Speed limits run from 40 to 120 in steps of 10.
            TVLConnection* c = Track(at, next, pick(4, 12) * 10);
            c->TrackType = pick(0, 8);
            // Six draws in ten give kind 0 or 1, the rest 2 to 6. Each branch draws again, so both
            // arms consume random numbers.
            c->TrackKind = static_cast<std::uint8_t>(pick(0, 9) < 6 ? pick(0, 1) : pick(2, 6));
            c->GroundId = pick(1, 5);
            c->BackgroundId = pick(1, 5);
            c->Height = uni(-2, 2);
            c->Fog = pick(0, 3) == 0 ? pick(50, 200) : 0;
            if (pick(0, 3) == 0)
                c->Pole = pick(1, 5) * (pick(0, 1) ? 1 : -1);
            if (pick(0, 4) == 0) {
                c->WallLeftId = pick(0, 5);
                c->WallRightId = pick(0, 5);
            }
            if (pick(0, 5) == 0)
                c->WaveFile = pick(0, 1) ? "bell.wav" : "chime.wav";
            rd->AddTrack(c->Id);
            Main.push_back(c);
            // Station pieces are forced back to kind 0 and get a platform on side 1 or 2.
            if (i % 4 == 1) {
                c->PlatformSide = pick(1, 2);
                c->PlatformId = pick(1, 5);
                c->RoofId = pick(0, 5);
                c->TrackKind = 0;
                StationList.push_back(Station("Station " + std::to_string(i), c));
            }
            // A siding to either side: leaves at this point, runs beside the
            // next stretch of line and sometimes comes back.
            if (i % 3 == 0 && i + 1 < segments) {
                double side = pick(0, 1) ? 1 : -1;
                // The offset is 3.5 to 6 m, signed by the side drawn.
                double off = uni(3.5, 6) * side;
                // (nx, ny) is the unit normal to the left of the heading, so a positive off moves
                // the point left.
                double nx = -std::sin(heading), ny = std::cos(heading);
                // A switch piece runs from the current point to 25 m ahead plus the sideways
                // offset. It is not added to the route definition.
                TVLPoint* a = Pt(at->Position.X + 25 * std::cos(heading) + off * nx,
                                 at->Position.Y + 25 * std::sin(heading) + off * ny);
                TVLConnection* sw = Track(at, a, 40);
                sw->TrackKind = static_cast<std::uint8_t>(pick(2, 6));
                // The siding then runs 30 to 200 m parallel to the heading from the switch's end.
                double run = uni(30, 200);
                TVLPoint* b = Pt(a->Position.X + run * std::cos(heading), a->Position.Y + run * std::sin(heading));
                TVLConnection* s = Track(a, b, 40);
                s->PlatformSide = pick(0, 2);
                s->PlatformId = pick(1, 5);
                s->WallRightId = pick(0, 2);
                s->Pole = pick(-2, 2);
            }
            if (pick(0, 3) == 0) {
                // About a quarter of the points get a scenery object within 60 m in x and y, with
                // a random whole-degree rotation.
                auto* o = new TVLObject(pick(0, 1) ? "misc" : "signs", pick(0, 1) ? "tree1.b3d" : "ne5.b3d");
                o->X = at->Position.X + uni(-60, 60);
                o->Y = at->Position.Y + uni(-60, 60);
                o->Rotation = pick(0, 359);
                Project.AddObject(o);
            }
            at = next;
        }
        // A loop of track nowhere near the route's ends.
        TVLPoint* q[4] = {Pt(40, 30), Pt(140, 30), Pt(140, 90), Pt(40, 90)};
        // The four tracks close a 100 by 60 m rectangle; none of them is in the route definition.
        for (int i = 0; i < 4; ++i)
            Track(q[i], q[(i + 1) % 4], 30);
        // This replaces the list TPlan cleared with a single stop sign entry.
        Project.DefaultObjects = {"stopsign=signs\\ne5.b3d"};
    }
};

// An ASSERT failure here leaves only this helper, so the calling loop goes on with the next seed.
void ExportAndCheck(TGeneratedPlan& plan, TVLStation* start, TVLStation* dest, bool smoothing)
{
    // The smoothing flag is passed straight to the writer's constructor.
    TVLExport_Mod w(smoothing, plan.Services());
    plan.Wire(w, start, dest);
    // With TKeyLookup as the message lookup, StopMessageKey in a failure shows the very key the
    // writer stopped on.
    ASSERT_TRUE(w.Export("train", "gen", 0)) << w.StopMessageKey;
    DumpIfAsked(plan);
    EXPECT_TRUE(w.DestinationReached);
    // The station order it returns is not needed here; only its expectations count.
    ExpectStopsAlongPlatforms(plan, w);
    // Switch pieces on the line turn by their objects' radius, long ones
    // far off the plan, and the blocks after them take a while to turn back:
    // of the plan's end only the destination is checked here.
    TPlanEnd end = PlanEndOf(w);
    end.Turn.reset();
    end.TurnAtBlock.clear();
    // "gen" and 0 repeat the arguments given to Export.
    std::vector<std::string> problems =
        CheckRoute(plan.Output, plan.FileList, SampleProgramFolder() + "lib", "gen", 0, end);
    // At most 20 problems are reported one by one; the total count still shows in the check below.
    for (std::size_t i = 0; i < problems.size() && i < 20; ++i)
        ADD_FAILURE() << problems[i];
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems";
}

} // namespace

TEST(RouteCheck, GeneratedRoutesForwardAndBackward)
{
    // Five fixed seeds with 24 segments give six stations each, enough for the assert below.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TGeneratedPlan plan(seed, 24);
        ASSERT_GE(plan.StationList.size(), 4u);
        ExportAndCheck(plan, plan.StationList.front(), plan.StationList.back(), true);
        // The plan is rebuilt from the same seed for the second export. It runs from the last
        // station back to the second, with smoothing on even seeds only.
        TGeneratedPlan back(seed, 24);
        ExportAndCheck(back, back.StationList.back(), back.StationList[1], seed % 2 == 0);
    }
}

// More seeds on request (VLSEEDS=n), for a longer hunt than the suite's.
TEST(RouteCheck, ManySeedsOnRequest)
{
    // With VLSEEDS unset or not a number, n is 0 and the seed loop below does not run.
    const char* env = std::getenv("VLSEEDS");
    int n = env ? std::atoi(env) : 0;
    // VLBIG exports one plan of seed 7 with that many segments and prints its line count.
    if (const char* big = std::getenv("VLBIG")) {
        TGeneratedPlan plan(7, std::atoi(big));
        ExportAndCheck(plan, plan.StationList.front(), plan.StationList.back(), true);
        std::printf("%zu lines\n", plan.Output.size());
    }
    // Seeds start at 100, away from the suite's fixed seeds.
    for (int seed = 100; seed < 100 + n; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TGeneratedPlan plan(static_cast<unsigned>(seed), 40);
        // Every third seed exports with curved secondary tracks.
        plan.Settings.CurvedSecondaryValue = seed % 3 == 0;
        std::size_t k = plan.StationList.size();
        // The start is station seed % k and the destination (seed*7+1) % k, moved to (seed+1) % k
        // if the two would coincide. For seed 100, 40 segments give k = 10, so the export runs
        // from StationList[0] to StationList[1].
        ExportAndCheck(plan, plan.StationList[seed % k], plan.StationList[(seed * 7 + 1) % k == seed % k ? (seed + 1) % k : (seed * 7 + 1) % k], seed % 2 == 0);
    }
}

TEST(RouteCheck, CurvedSecondaryTracks)
{
    // Seed 11 with 30 segments puts stations on pieces 1, 5, ..., 29, eight in all, so indices 1
    // and 5 exist.
    TGeneratedPlan plan(11, 30);
    plan.Settings.CurvedSecondaryValue = true;
    plan.Settings.DistanceBeyondLastValue = 0;
    ExportAndCheck(plan, plan.StationList[1], plan.StationList[5], true);
}

TEST(RouteCheck, CheckerFindsFaults)
{
    // The hand-written route is built to trip the checker. For instance, ".rail 16" lies outside
    // 1..15, "-5.00000" is a negative position behind 20, and "$" appears in a ".back" command.
    TStrings route = {"with Structure", ".rail(0) gen\\tracks\\brown.b3d", ".freeobj(0) gen\\misc\\nothere.b3d",
                      "", "with Track", "0.00000, .railtype 0;1 , .height 0.00000", "10.00000, .rail 16;1;0;0",
                      "5.00000, .stop 1", "20.00000, .Sta X;25.00000;9.00000;1;-1;0;ATS;0;30;100",
                      "-5.00000, .wall 2;-1;0", "30.00000, .rail 3;0;0;0;id=14, ;id=14", "30.00000, .back Preis $",
                      "40.00000, .Sta Y;9.01;9.02;1;-1;0;ATS;0;30;100", "55.00000, .stop 0",
                      "75.00000, .railtype 0;0 , .height 0.00000", "80.00000, .Sta Z;9.03;9.04;1;-1;0;ATS;0;30;100"};
    TStrings files = {"tracks\\brown.b3d", "misc\\nothere.b3d"};
    // The curve is added after Z, beyond the destination.
    route.push_back("85.00000, .curve 300.00000;0.00000");
    std::vector<std::string> problems =
        CheckRoute(route, files, SampleProgramFolder() + "lib", "gen", 100, TPlanEnd{"Y", 4.5, {{80, {3, 4}}}});
    // has() matches problems by prefix, using rfind from position 0.
    auto has = [&](const std::string& start) {
        for (const auto& p : problems)
            if (p.rfind(start, 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has("listed file not in the object library"));
    EXPECT_TRUE(has("file not in the object library"));
    EXPECT_TRUE(has("undefined rail index 1"));
    EXPECT_TRUE(has("secondary rail outside 1..15"));
    EXPECT_TRUE(has("position out of order"));
    EXPECT_TRUE(has("stop before its station"));
    EXPECT_TRUE(has("bad station time"));
    EXPECT_TRUE(has("negative position"));
    EXPECT_TRUE(has("rail 2 not running here"));
    EXPECT_TRUE(has("undefined wallL index 0"));
    EXPECT_TRUE(has("last station has no stop"));
    EXPECT_TRUE(has("station without a stop: 40.00000, .Sta Y;"));
    EXPECT_TRUE(has("track ends 45.00000 m after the last stop, not 100.00000 m"));
    EXPECT_TRUE(has("bad rail: 30.00000, .rail 3"));
    EXPECT_TRUE(has("unsupported directive $"));
    EXPECT_TRUE(has("station \"Z\" written beyond the destination \"Y\""));
    EXPECT_TRUE(has("the route turns 2.864"));
    EXPECT_TRUE(has("the route's heading is 3.00000 degrees off the plan's: 80.00000, .Sta Z"));
}

TEST(RouteCheck, StationNamesDoorsAndSidingIdsReadBackAsThePlanMeansThem)
{
    // Platforms right, left and none; ";" cannot pass the simulator's argument
    // split and becomes a comma. A station on the siding puts its track's id
    // on a secondary rail.
    const std::vector<std::string> names = {"Nord;S\374d", "Preis $Chr(36)", "A, B (C)"};
    // a = 1 exports the three stations forwards, and a = -1 exports them backwards.
    for (int a : {1, -1}) {
        TPlan plan;
        // The route starts empty and gets its tracks as the loop lays them.
        TVLRouteDefinition* route = plan.Route({});
        std::vector<TVLStation*> stops;
        for (int i = 0; i < 3; ++i) {
            // Three 100 m pieces are laid end to end along x, with platform side 1, 2 and 0 in
            // turn.
            TVLConnection* c = plan.Track(plan.Pt(100.0 * i, 0), plan.Pt(100.0 * (i + 1), 0));
            c->PlatformSide = i < 2 ? i + 1 : 0;
            c->PlatformId = 1;
            route->AddTrack(c->Id);
            stops.push_back(plan.Station(names[i], c));
        }
        // The siding runs 4 m below the line, alongside the second piece. Its station is not on
        // the route.
        TVLConnection* siding = plan.Track(plan.Pt(77, -4), plan.Pt(182, -4));
        plan.Station("Siding", siding);
        TVLExport_Mod w(false, plan.Services());
        plan.Wire(w, a > 0 ? stops.front() : stops.back(), a > 0 ? stops.back() : stops.front());
        ASSERT_TRUE(w.Export("t", "sub", 0));
        DumpIfAsked(plan);
        // The checker runs with its default trailing arguments.
        EXPECT_EQ(CheckRoute(plan.Output, plan.FileList, SampleProgramFolder() + "lib", "sub"), TStrings{});
        std::string read;
        for (const auto& l : plan.Commands(".Sta ")) {
            // Route text is expanded before the fields are split. Field 5 reads 1, -1, -1 forwards
            // and -1, 1, -1 backwards, and field 11 reads empty in both directions.
            std::string args = ExpandRouteText(l.substr(l.find(".Sta ") + 5));
            read += GetToken(args, ";", 1) + "|" + GetToken(args, ";", 5) + "|" + GetToken(args, ";", 11) + " ";
        }
        EXPECT_EQ(read, a > 0 ? "Nord,S\374d|1| Preis $Chr(36)|-1| A, B (C)|-1| "
                              : "A, B (C)|-1| Preis $Chr(36)|1| Nord,S\374d|-1| ");
        // Only the forward export is required to name the siding's id on a command.
        EXPECT_TRUE(a < 0 || !plan.Commands(", ;id=" + std::to_string(siding->Id)).empty()) << plan.Dump();
    }
}
