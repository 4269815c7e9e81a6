#pragma once
// Checks a written route file the way a BVE-compatible simulator reads it:
// every structure index used on the track is defined, every file named is in
// the file list and exists in the object library, secondary rails are 1..15
// and run from a rail command to their rail end, a pole end follows a pole, stops follow their station,
// times are valid h.mmss with at most four decimals, positions never negative nor out of order, and
// the track runs on past the last stop, ending at the destination and heading as the plan does.
// As the simulator reads them, ";" begins a comment expression, $chr() is expanded
// before arguments split at ";", and a rail's fifth argument can only be "id=0".

#include "platform/textlines.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// $chr() calls expanded; Unsupported receives the first other "$" call.
std::string ExpandRouteText(const std::string& text, std::string* unsupported = nullptr);

// What the plan says of the route's end: the station it must end at (the
// chosen destination, as the simulator reads its name), and the degrees the
// track turns to the right from its first block to the end of its last; and
// at each block's start after the first, the degrees turned by the plan's
// pieces that end and begin there (its heading lies between the two).
struct TPlanEnd {
    std::string Destination;
    std::optional<double> Turn;
    std::map<double, std::pair<double, double>> TurnAtBlock;
};

// Route file lines, the writer's file list, the object library folder (native
// path) and the sub-folder the route was written with; Beyond, when not 0,
// the metres of track the route must run on past its last stop, less one
// block; Plan, where given, what the last station and the heading at the end
// and at each station must be (within half a degree). Returns one sentence per problem found; empty when the route is
// sound.
class TVLExport_Mod;

// The plan's end of a finished export: its destination, and the turn of the
// main track's pieces from the first block's last piece to the last piece.
TPlanEnd PlanEndOf(const TVLExport_Mod& writer);

std::vector<std::string> CheckRoute(const TStrings& route, const TStrings& fileList, const std::string& libraryFolder,
                                    const std::string& subDir, double beyond = 0, const TPlanEnd& plan = {});
