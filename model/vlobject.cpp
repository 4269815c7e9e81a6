/*
 * Scenery objects placed on the plan. Each one names a model file below ObjectsRoot, reads that
 * file's text lines when it is built, and derives from the vertex lines a footprint box that
 * GetCorners turns by the object's rotation. CreateFromLine and SaveToString read and write the
 * six comma fields of a project record in the same order: folder, file, X, Y, rotation and height.
 * The metadata getters read keyed lines of the loaded model text. MoveBy bumps PlanRevision so the
 * editor rebuilds what it derived from the plan.
 */
#include "model/vlobject.h"

#include "model/vlobjectlist.h"

#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Folder that every object's Folder and FileName are resolved against; it has to be set before
// objects are built for the constructor to find their files.
std::string ObjectsRoot;

TVLObject::TVLObject(std::string_view folder, std::string_view fileName) : Folder(folder), FileName(fileName)
{
    // Two empty names build a bare object that reads nothing from disk; otherwise a missing or
    // unreadable file leaves Lines empty and the bounds are not computed.
    if (folder.empty() && fileName.empty())
        return;
    std::string path = DiskPath(ObjectsRoot, Folder + "\\" + FileName);
    if (FileExists(path) && LoadLines(path, Lines))
        CalcBounds();
}

std::unique_ptr<TVLObject> TVLObject::CreateCopy(const TVLObject& source)
{
    // Builds through the constructor, so the model file is read again from disk rather than taken
    // from source; the position is not copied, only rotation and height.
    auto o = std::make_unique<TVLObject>(source.Folder, source.FileName);
    o->Rotation = source.Rotation;
    o->Height = source.Height;
    if (!o->Lines.empty())
        o->CalcBounds();
    return o;
}

std::unique_ptr<TVLObject> TVLObject::CreateFromLine(std::string_view text)
{
    std::string folder = RemoveQuotes(GetToken(text, ",", 1));
    std::string fileName = RemoveQuotes(GetToken(text, ",", 2));
    // A record with both names empty still yields an object by falling back to a fixed default
    // model.
    if (folder.empty() && fileName.empty()) {
        folder = "misc";
        fileName = "kuh1.b3d";
    }
    auto o = std::make_unique<TVLObject>(folder, fileName);
    o->X = StrToFloatDot(GetToken(text, ",", 3));
    o->Y = StrToFloatDot(GetToken(text, ",", 4));
    // Rotation is kept in whole degrees: 89.6 in the file becomes 90.
    o->Rotation = Round(StrToFloatDot(GetToken(text, ",", 5)));
    o->Height = StrToFloatDot(GetToken(text, ",", 6));
    return o;
}

std::string TVLObject::SaveToString() const
{
    // Field order matches CreateFromLine; the quotes around the names are stripped again by
    // RemoveQuotes on reading.
    return "\"" + Folder + "\",\"" + FileName + "\"," + FixedToStrDot(X) + "," + FixedToStrDot(Y) + "," +
           FixedToStrDot(Rotation) + "," + FixedToStrDot(Height);
}

std::string TVLObject::GetAuthor() const
{
    return GetValue(Lines, ";author");
}

std::string TVLObject::GetDescription() const
{
    return GetValue(Lines, ";description");
}

std::string TVLObject::GetCopyright() const
{
    return GetValue(Lines, ";copyright");
}

void TVLObject::GetAuthors(TStrings& strings) const
{
    std::string author = GetAuthor();
    for (int i = 1;; ++i) {
        // Fields are taken until the first empty one, so an author "A,,B" adds only A; strings is
        // appended to, not cleared, and a name already present in any letter case is skipped.
        std::string piece = RemoveQuotes(GetToken(author, ",", i));
        if (piece.empty())
            break;
        bool known = std::any_of(strings.begin(), strings.end(), [&](const std::string& s) { return SameText(s, piece); });
        if (!known)
            strings.push_back(piece);
    }
}

void TVLObject::GetTextureFiles(TStrings& strings) const
{
    strings.clear();
    // The list is kept sorted by the upper-cased name, so lower_bound finds both where a name
    // belongs and whether an equal one, in any letter case, is already there.
    auto less = [](const std::string& a, const std::string& b) { return AnsiUpperCase(a) < AnsiUpperCase(b); };
    for (const auto& l : Lines) {
        if (l.size() < 4 || !SameText(std::string_view(l).substr(0, 4), "load"))
            continue;
        // The texture name is the second blank-separated field of a load line.
        std::string name = GetToken(l, " ", 2);
        auto it = std::lower_bound(strings.begin(), strings.end(), name, less);
        if (it == strings.end() || !SameText(*it, name))
            strings.insert(it, name);
    }
}

void TVLObject::CalcBounds()
{
    // Start values that any real vertex replaces; with no vertex line they stay as they are.
    MaxX = MaxY = MaxZ = -999.0;
    MinX = MinY = MinZ = 999.0;
    for (const auto& l : Lines) {
        if (l.size() < 6 || !SameText(std::string_view(l).substr(0, 6), "vertex"))
            continue;
        // The text after the keyword holds x, y and z, separated by commas.
        std::string rest = Trim(std::string_view(l).substr(6));
        double x = StrToFloatDot(Trim(GetToken(rest, ",", 1)));
        double y = StrToFloatDot(Trim(GetToken(rest, ",", 2)));
        double z = StrToFloatDot(Trim(GetToken(rest, ",", 3)));
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
        MinZ = std::min(MinZ, z);
        MaxZ = std::max(MaxZ, z);
    }
    // A footprint narrower than 1 m on X or Z is widened on its minimum side, so the drawn box
    // never collapses: vertices all at x = 2 give MinX 1 and MaxX 2. Y is not widened, since the
    // footprint uses only X and Z.
    if (std::fabs(MaxX - MinX) < 1.0)
        MinX = MaxX - 1.0;
    if (std::fabs(MaxZ - MinZ) < 1.0)
        MinZ = MaxZ - 1.0;
}

std::string TVLObject::GetRelativePath() const
{
    return Folder + "\\" + FileName;
}

std::array<TWorldPoint, 4> TVLObject::GetCorners() const
{
    // Turns the footprint's X/Z corners counter-clockwise by Rotation degrees about the object's
    // own origin; at 90 degrees (1, 0) becomes (0, 1). The corners are not moved to the object's
    // X, Y.
    double r = Rotation * std::numbers::pi / 180.0;
    double c = std::cos(r), s = std::sin(r);
    auto turn = [&](double x, double z) { return TWorldPoint{x * c - z * s, x * s + z * c}; };
    return {turn(MaxX, MaxZ), turn(MinX, MaxZ), turn(MinX, MinZ), turn(MaxX, MinZ)};
}

void TVLObject::MoveBy(double dx, double dy)
{
    NotePlanChange();
    X += dx;
    Y += dy;
}
