#pragma once
// The list of track pieces of a project (owning) or of a temporary selection
// (not owning), with the lookups the editor and the route writer need and the
// subdivision that bends a curved piece along its neighbours.

#include "model/vlconnection.h"
#include "model/vlobjectlist.h"
#include "model/vlpoint.h"

#include <memory>
#include <vector>

class TVLConnectionlist : public TVLObjectList<TVLConnection> {
public:
    explicit TVLConnectionlist(bool ownsObjects = true) : TVLObjectList<TVLConnection>(ownsObjects) {}

    // Clears list and collects, in list order, every connection that starts
    // or ends at point, except `except`. Returns the count.
    int GetConnectionsAt(const TVLPoint* point, std::vector<TVLConnection*>& list,
                         const TVLConnection* except) const;
    // The same into a list that does not own its items (an owning list is
    // left alone and 0 is returned, since clearing it would destroy tracks).
    int GetConnectionsAt(const TVLPoint* point, TVLConnectionlist& list, const TVLConnection* except) const;

    // The item at index; nothing outside the list.
    TVLConnection* GetConnection(int index) const { return Items(index); }
    int AddConnection(TVLConnection* connection) { return Add(connection); }
    int AddConnection(std::unique_ptr<TVLConnection> connection) { return Add(std::move(connection)); }
    void InsertConnection(TVLConnection* connection, int index) { Insert(index, connection); }

    // The piece whose bearing differs least from c's (first of equals wins;
    // differences are not normalised, so 179 and -179 are 358 apart).
    TVLConnection* FindMostParallel(const TVLConnection* c) const;

    // The n - 1 positions that cut c into n parts: on the curve through the
    // neighbours when c is curved and has neighbours at both ends, else on
    // the chord. Returns their count.
    int Subdivide(const TVLConnection* c, int n, std::vector<TWorldPoint>& positions) const;
    // The same as new points (Id 0) for the caller to own.
    int Subdivide(const TVLConnection* c, int n, std::vector<std::unique_ptr<TVLPoint>>& points) const;

    // The neighbour a curved track follows at one of its ends: that track's
    // far end, and whether it is itself curved (then the two are one bend).
    struct TCurveNeighbour {
        const TVLPoint* Far = nullptr;
        bool Curved = false;
        bool operator==(const TCurveNeighbour&) const = default;
    };

    // The two steps of Subdivide for a caller that knows the neighbours.
    // Of the pieces at `at` (c excluded, in list order), the one that best
    // continues c straight through `at` (away from `to`); no far end when no
    // neighbour has one.
    static TCurveNeighbour ChooseNeighbourEnd(const std::vector<TVLConnection*>& neighbours, const TVLPoint* at,
                                              const TVLPoint* to);
    // The n - 1 cut positions of c on its curve (below); on the chord when c
    // is not curved or either neighbour end is missing.
    //
    // The curve leaves each end in the direction the neighbour there comes
    // in: straight on from a straight, fixed or switch track; along the
    // circle through the neighbour's far end, the joint and c's other end
    // where the neighbour is curved too, so that both curved tracks leave
    // their joint the same way and a chain of them is one smooth bend. Its
    // handles are 100 * sqrt(Length) / 21 metres between two tracks that are
    // not curved, and those of a circular arc in a chain. Where the two end
    // directions meet at a corner ahead of both ends, a handle does not
    // reach past it (between tracks that are not curved, a handle of up to
    // half the chord is kept), so that the curve does not turn past the way
    // it leaves; and the curve never runs back along its chord.
    static int SubdivideBetween(const TVLConnection* c, int n, const TCurveNeighbour& nearStart,
                                const TCurveNeighbour& nearEnd, std::vector<TWorldPoint>& positions);
};
