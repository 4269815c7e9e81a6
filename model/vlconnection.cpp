/*
 * Reads, writes, copies and measures one track piece between two points. A comma line is parsed
 * into a connection whose ends are looked up by id in a point list, and SaveToString writes the
 * same fields in the same order, with the ends as ids. AssignProperties copies all properties or
 * one group of them, and it and Reverse both call NotePlanChange first. Every geometric method
 * works from StartPosition and EndPosition.
 */
#include "model/vlconnection.h"

#include <utility>

// The copy is built on the source's StartPoint and EndPoint. Mode 0 then copies every property
// except the id, the marker file and its duration, and Direction.
std::unique_ptr<TVLConnection> TVLConnection::CreateCopy(const TVLConnection& source)
{
    auto c = std::make_unique<TVLConnection>(source.StartPoint, source.EndPoint);
    c->AssignProperties(source, 0);
    return c;
}

// Fields are 1-based. A line with fewer fields leaves the rest at 0, 0.0 or empty, so "5,1,2" sets
// only the id and the two end ids.
std::unique_ptr<TVLConnection> TVLConnection::CreateFromLine(std::string_view text, const TVLPointlist& points)
{
    auto c = std::make_unique<TVLConnection>();
    const auto fields = SplitTokens(text, ',');
    auto token = [&](int n) {
        // Field n is at index n - 1, and any n beyond the count gives an empty view.
        return n <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(n - 1)] : std::string_view();
    };
    auto field = [&](int n) { return StrToIntDef(token(n), 0); };
    c->Id = field(1);
    int startId = field(2);
    int endId = field(3);
    c->TrackType = field(4);
    c->SpeedLimit = field(5);
    // The height uses a dot decimal, and any text StrToFloatDot rejects gives 0.0.
    c->Height = StrToFloatDot(token(6));
    c->Adhesion = field(7);
    c->Accuracy = field(8);
    c->BackgroundId = field(9);
    c->GroundId = field(10);
    c->Fog = field(11);
    c->MarkerFile = RemoveQuotes(token(12));
    c->MarkerDuration = field(13);
    c->WaveFile = RemoveQuotes(token(14));
    c->PlatformSide = field(15);
    c->PlatformId = field(16);
    c->Pole = field(17);
    // Only the low 8 bits are kept: 257 becomes 1 and -1 becomes 255.
    c->TrackKind = static_cast<std::uint8_t>(field(18) & 0xFF);
    c->WallLeftId = field(19);
    c->WallRightId = field(20);
    c->RoofId = field(21);
    c->StartPoint = points.FindById(startId);
    c->EndPoint = points.FindById(endId);
    return c;
}

// A missing end is written as id 0, the height with five decimals, and both texts inside quotes.
// The last field has no trailing comma.
std::string TVLConnection::SaveToString() const
{
    std::string s;
    s.reserve(96);
    auto add = [&](int v) {
        s += std::to_string(v);
        s += ',';
    };
    add(Id);
    add(StartPoint ? StartPoint->Id : 0);
    add(EndPoint ? EndPoint->Id : 0);
    add(TrackType);
    add(SpeedLimit);
    s += FixedToStrDot(Height);
    s += ',';
    add(Adhesion);
    add(Accuracy);
    add(BackgroundId);
    add(GroundId);
    add(Fog);
    s += '"' + MarkerFile + "\",";
    add(MarkerDuration);
    s += '"' + WaveFile + "\",";
    add(PlatformSide);
    add(PlatformId);
    add(Pole);
    add(TrackKind);
    add(WallLeftId);
    add(WallRightId);
    s += std::to_string(RoofId);
    return s;
}

// Modes 1 to 6 each copy one group: ground, background, speed limit, pole, track type, or both
// walls. Any other mode copies nothing, but NotePlanChange is still called.
void TVLConnection::AssignProperties(const TVLConnection& source, int mode)
{
    NotePlanChange();
    switch (mode) {
    case 0:
        TrackType = source.TrackType;
        SpeedLimit = source.SpeedLimit;
        Height = source.Height;
        Adhesion = source.Adhesion;
        Accuracy = source.Accuracy;
        BackgroundId = source.BackgroundId;
        GroundId = source.GroundId;
        Fog = source.Fog;
        Pole = source.Pole;
        PlatformId = source.PlatformId;
        PlatformSide = source.PlatformSide;
        TrackKind = source.TrackKind;
        WaveFile = source.WaveFile;
        WallLeftId = source.WallLeftId;
        WallRightId = source.WallRightId;
        RoofId = source.RoofId;
        break;
    case 1: GroundId = source.GroundId; break;
    case 2: BackgroundId = source.BackgroundId; break;
    case 3: SpeedLimit = source.SpeedLimit; break;
    case 4: Pole = source.Pole; break;
    case 5: TrackType = source.TrackType; break;
    case 6:
        WallLeftId = source.WallLeftId;
        WallRightId = source.WallRightId;
        break;
    default: break;
    }
}

double TVLConnection::Length() const
{
    return Distance(StartPosition(), EndPosition());
}

// The result is the own whole-degree bearing minus the other's, not normalised. Without another
// piece it is the own bearing.
double TVLConnection::AngleTo(const TVLConnection* other) const
{
    double own = Bearing(StartPosition(), EndPosition());
    if (!other)
        return own;
    return own - Bearing(other->StartPosition(), other->EndPosition());
}

// A speed limit below 1 becomes 70, and the result is always true.
bool TVLConnection::Validate()
{
    if (SpeedLimit < 1)
        SpeedLimit = 70;
    return true;
}

// From the start point this returns the end, and from any other point the start. A piece whose two
// ends are the same point gives nullptr when asked from that point.
TVLPoint* TVLConnection::OtherEnd(const TVLPoint* p) const
{
    if (p != StartPoint)
        return StartPoint;
    return EndPoint != p ? EndPoint : nullptr;
}

// A positive platform side s becomes 3 - s, so 1 and 2 swap; 0 and negative sides stay.
void TVLConnection::Reverse()
{
    NotePlanChange();
    std::swap(StartPoint, EndPoint);
    Pole = -Pole;
    Direction = -Direction;
    if (PlatformSide > 0)
        PlatformSide = 3 - PlatformSide;
    std::swap(WallLeftId, WallRightId);
}

TWorldPoint TVLConnection::PointAt(double t) const
{
    return TVLPoint::LinearPoint(StartPosition(), EndPosition(), t);
}

// OffsetPoint moves by k times the vector to EndPosition turned a quarter turn counterclockwise,
// so k = offset / Length shifts by offset units to the side. A zero-length piece returns the point
// on it unmoved.
TWorldPoint TVLConnection::OffsetPointFromStart(double offset, double t) const
{
    double l = Length();
    if (l == 0.0)
        return PointAt(t);
    return OffsetPoint(PointAt(t), EndPosition(), offset / l);
}

// Here t runs back from EndPosition and the side is taken facing the start, so the same offset
// lands on the opposite side from OffsetPointFromStart.
TWorldPoint TVLConnection::OffsetPointFromEnd(double offset, double t) const
{
    double l = Length();
    if (l == 0.0)
        return PointAt(1.0 - t);
    return OffsetPoint(PointAt(1.0 - t), StartPosition(), offset / l);
}

// The direction vectors are not normalised. The sign tells whether the pieces run the same way,
// and perpendicular pieces give 0.
double TVLConnection::DotProduct(const TVLConnection& other) const
{
    TWorldPoint a = StartPosition(), b = EndPosition();
    TWorldPoint c = other.StartPosition(), d = other.EndPosition();
    return (b.X - a.X) * (d.X - c.X) + (b.Y - a.Y) * (d.Y - c.Y);
}
