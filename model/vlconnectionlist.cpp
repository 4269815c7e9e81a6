#include "model/vlconnectionlist.h"

#include <algorithm>
#include <cmath>

int TVLConnectionlist::GetConnectionsAt(const TVLPoint* point, std::vector<TVLConnection*>& list,
                                        const TVLConnection* except) const
{
    list.clear();
    for (TVLConnection* c : *this)
        if (c != except && (c->StartPoint == point || c->EndPoint == point))
            list.push_back(c);
    return static_cast<int>(list.size());
}

int TVLConnectionlist::GetConnectionsAt(const TVLPoint* point, TVLConnectionlist& list,
                                        const TVLConnection* except) const
{
    if (list.OwnsObjects())
        return 0;
    list.Clear();
    for (TVLConnection* c : *this)
        if (c != except && (c->StartPoint == point || c->EndPoint == point))
            list.Add(c);
    return list.Count();
}

TVLConnection* TVLConnectionlist::FindMostParallel(const TVLConnection* c) const
{
    TVLConnection* result = nullptr;
    double best = 999;
    for (TVLConnection* item : *this) {
        double d = std::fabs(item->AngleTo(c));
        if (d < best) {
            best = d;
            result = item;
        }
    }
    return result;
}

TVLConnectionlist::TCurveNeighbour TVLConnectionlist::ChooseNeighbourEnd(
    const std::vector<TVLConnection*>& neighbours, const TVLPoint* at, const TVLPoint* to)
{
    TCurveNeighbour chosen;
    double b = 90;
    TWorldPoint atPos = at->Position;
    TWorldPoint toPos = to ? to->Position : TWorldPoint{};
    for (TVLConnection* n : neighbours) {
        // A piece with both ends on the shared point gives no direction.
        const TVLPoint* far = n->OtherEnd(at);
        if (!far)
            continue;
        if (!chosen.Far)
            chosen = {far, n->IsCurved()}; // the first usable neighbour, unless a better one follows
        double a = AngleAt(atPos, far->Position, toPos);
        if (std::fabs(180 - a) < b) {
            chosen = {far, n->IsCurved()};
            b = std::fabs(180 - a);
        }
    }
    return chosen;
}

int TVLConnectionlist::Subdivide(const TVLConnection* c, int n, std::vector<TWorldPoint>& positions) const
{
    TCurveNeighbour na, nb;
    if (c && n > 1 && c->IsCurved() && c->StartPoint && c->EndPoint) {
        std::vector<TVLConnection*> neighbours;
        GetConnectionsAt(c->StartPoint, neighbours, c);
        na = ChooseNeighbourEnd(neighbours, c->StartPoint, c->EndPoint);
        if (na.Far) {
            GetConnectionsAt(c->EndPoint, neighbours, c);
            nb = ChooseNeighbourEnd(neighbours, c->EndPoint, c->StartPoint);
        }
    }
    return SubdivideBetween(c, n, na, nb, positions);
}

namespace {

double Cross(const TWorldPoint& u, const TWorldPoint& v)
{
    return u.X * v.Y - u.Y * v.X;
}

double Dot(const TWorldPoint& u, const TWorldPoint& v)
{
    return u.X * v.X + u.Y * v.Y;
}

// The unit direction in which a curve leaves AT towards TO, following the
// neighbour whose far end is FAR: straight on from it, or, where it is
// curved too, along the circle through FAR, AT and TO. False where the
// neighbour gives no direction.
bool LeavingDirection(const TWorldPoint& at, const TWorldPoint& far, const TWorldPoint& to, bool curved,
                      TWorldPoint& direction)
{
    TWorldPoint in{at.X - far.X, at.Y - far.Y};
    const double lin = std::hypot(in.X, in.Y);
    if (!(lin > 0.0))
        return false;
    direction = in;
    if (curved) {
        // The circle's tangent at AT: the two chords' directions, each
        // weighted by the other chord's length.
        TWorldPoint out{to.X - at.X, to.Y - at.Y};
        const double lout = std::hypot(out.X, out.Y);
        if (lout > 0.0)
            direction = {in.X * lout / lin + out.X * lin / lout, in.Y * lout / lin + out.Y * lin / lout};
    }
    const double l = std::hypot(direction.X, direction.Y);
    if (!(l > 0.0) || !std::isfinite(l))
        return false;
    direction = {direction.X / l, direction.Y / l};
    return true;
}

} // namespace

int TVLConnectionlist::SubdivideBetween(const TVLConnection* c, int n, const TCurveNeighbour& nearStart,
                                        const TCurveNeighbour& nearEnd, std::vector<TWorldPoint>& positions)
{
    positions.clear();
    if (!c || n <= 1)
        return 0;
    const TWorldPoint a = c->StartPosition();
    const TWorldPoint b = c->EndPosition();
    const double length = c->Length();
    TWorldPoint u0, u3; // the handles' directions, away from a and from b
    bool curved = c->IsCurved() && c->StartPoint && c->EndPoint && nearStart.Far && nearEnd.Far && length > 0.0 &&
                  LeavingDirection(a, nearStart.Far->Position, b, nearStart.Curved, u0) &&
                  LeavingDirection(b, nearEnd.Far->Position, a, nearEnd.Curved, u3);
    const bool chain = nearStart.Curved || nearEnd.Curved;
    const double tension = curved ? 21.0 / std::sqrt(length) : 0.0;
    double h0 = 0, h3 = 0;
    if (curved) {
        const TWorldPoint chord{b.X - a.X, b.Y - a.Y};
        if (chain) {
            // The handles of a circular arc that turns by the angle between
            // the two end directions: a third of the chord for a gentle one.
            const double cosTurn = std::clamp(-Dot(u0, u3), -1.0, 1.0);
            h0 = h3 = 2 * length / (3 * (1 + std::sqrt((1 + cosTurn) / 2)));
        } else {
            h0 = h3 = 100.0 / tension;
        }
        // Where both end directions point to one side, at a corner ahead of
        // both ends, a handle beyond it makes the curve turn past the way
        // it leaves and back.
        const double turn = Cross(u0, u3);
        if (std::fabs(turn) > 1e-12) {
            const double toCornerFromA = Cross(chord, u3) / turn;
            const double toCornerFromB = Cross(chord, u0) / turn;
            if (toCornerFromA > 0 && toCornerFromB > 0) {
                const double allowed = chain ? 0.0 : length / 2;
                h0 = std::min(h0, std::max(toCornerFromA, allowed));
                h3 = std::min(h3, std::max(toCornerFromB, allowed));
            }
        }
        // Never back along the chord: the speed along it is a quadratic
        // whose end values are p0 and p3 and whose middle one is
        // length - p0 - p3; it stays at 0 or above while that is at least
        // -sqrt(p0 * p3).
        const double p0 = h0 * std::max(0.0, Dot(u0, chord)) / length;
        const double p3 = h3 * std::max(0.0, -Dot(u3, chord)) / length;
        const double reach = p0 + p3 - std::sqrt(p0 * p3);
        if (reach > length) {
            h0 *= length / reach;
            h3 *= length / reach;
        }
    }
    positions.reserve(static_cast<std::size_t>(n - 1));
    const bool asDrawn = curved && !chain && h0 == 100.0 / tension && h3 == h0;
    const TWorldPoint c1{a.X + h0 * u0.X, a.Y + h0 * u0.Y};
    const TWorldPoint c2{b.X + h3 * u3.X, b.Y + h3 * u3.Y};
    for (int i = 1; i < n; ++i) {
        double t = static_cast<double>(i) / n;
        if (asDrawn) {
            positions.push_back(
                TVLPoint::CurvePoint(a, b, tension, t, nearEnd.Far->Position, nearStart.Far->Position));
        } else if (curved) {
            const double s = 1.0 - t;
            const double w0 = s * s * s, w1 = 3.0 * t * s * s, w2 = 3.0 * t * t * s, w3 = t * t * t;
            positions.push_back(
                {w0 * a.X + w1 * c1.X + w2 * c2.X + w3 * b.X, w0 * a.Y + w1 * c1.Y + w2 * c2.Y + w3 * b.Y});
        } else {
            positions.push_back(TVLPoint::LinearPoint(a, b, t));
        }
    }
    return static_cast<int>(positions.size());
}

int TVLConnectionlist::Subdivide(const TVLConnection* c, int n, std::vector<std::unique_ptr<TVLPoint>>& points) const
{
    std::vector<TWorldPoint> positions;
    Subdivide(c, n, positions);
    points.clear();
    for (const auto& p : positions)
        points.push_back(std::make_unique<TVLPoint>(p));
    return static_cast<int>(points.size());
}
