// The mini map's background pictures: creating the default new picture
// (3 km by 20 km at 250 pixels per km, 750 by 5000 pixels) and writing it as
// a JPEG should take well under half a second; the largest one the dialog
// writes (65,500 pixels a side) is written a band of lines at a time, so
// its memory stays that of a few lines (run it alone under /usr/bin/time -v
// for the peak). Showing a 10,000 by 10,000 pixel JPEG with its far corner
// in view decodes only that part, at every zoom in the memory of a view
// (each zoom alone under /usr/bin/time -v). On the largest picture the
// dialog writes, a page step at the bottom of the map panel should show
// within about half a second at every zoom, in the same memory: the
// picture's restart markers let each part decode from its own lines.
// Progressive pictures (as other programs write them) decode whole for any
// part: eight wheel notches down an 8000 pixel square one at 1:8 should
// decode it once, and a 20,000 pixel square one, whose decoding would hold
// about 1.2 GB, is refused in the memory of a view (run it alone and see
// "peak MB": /usr/bin/time would count the child that writes the picture).

#include "editor/formnewbgimage.h"
#include "editor/frmeditor.h"
#include "editor/jpegwriter.h"
#include "editor/mappicture.h"
#include "model/vlproject.h"
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path BenchFolder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("velkast_bgmap_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// Creates the picture of x by y km at r pixels per km through the dialog;
// the size of the file written is counted.
void CreateBackground(benchmark::State& state, const char* x, const char* y, const char* r)
{
    TVLProject project;
    project.ProjectName = "Bench";
    project.FileName = (BenchFolder() / "bench.vlp").string();
    TFormNewBGImage dialog;
    dialog.Project = &project;
    dialog.FormShow();
    dialog.edX->setText(x);
    dialog.EdY->setText(y);
    dialog.EdResolution->setText(r);
    // Each time after the first, the picture written before is replaced.
    TScopedDialogResponder replace([](const TDialogRequest&) { return TDialogAnswer{mrYes, ""}; });
    for (auto _ : state) {
        project.BackgroundMapFileName.clear();
        dialog.bCreateClick();
        if (project.BackgroundMapFileName.empty()) {
            state.SkipWithError("the picture was not written");
            return;
        }
    }
    state.counters["MB written"] = static_cast<double>(fs::file_size(project.BackgroundMapFileName)) / 1e6;
    fs::remove(project.BackgroundMapFileName);
}

void BM_CreateDefaultBackground(benchmark::State& state) { CreateBackground(state, "3", "20", "250"); }
BENCHMARK(BM_CreateDefaultBackground)->Unit(benchmark::kMillisecond);

// 131 km at 500 pixels per km: 65,500 pixels a side.
void BM_CreateLargestBackground(benchmark::State& state) { CreateBackground(state, "131", "131", "500"); }
BENCHMARK(BM_CreateLargestBackground)->Unit(benchmark::kSecond)->Iterations(1);

// A grid picture of x by y km at r pixels per km written band by band, so
// that the memory measured is the view's; "" when it cannot be written.
std::string GridJpeg(const char* name, int x, int y, int r)
{
    const fs::path path = BenchFolder() / name;
    const TGridMapLines grid(x, y, r);
    QFile out(QString::fromStdString(path.string()));
    QString error;
    if (!out.open(QIODevice::WriteOnly) ||
        !WriteJpegByLines(out, grid.Width(), grid.Height(), 80,
                          [&grid](int line, unsigned char* rgb) { grid.Line(line, rgb); }, error))
        return std::string();
    return path.string();
}

// A 10,000 pixel square JPEG (40 km at 250 pixels per km), made once.
std::string HugeJpeg()
{
    static const std::string file = GridJpeg("huge.jpg", 40, 40, 250);
    return file;
}

// Shows the picture at a zoom (1 to 4: 1:1 to 1:8) with the far corner of
// it in a view of the map panel's size.
void BM_ShowHugeJpegAtZoom(benchmark::State& state)
{
    const std::string file = HugeJpeg();
    const int zoom = static_cast<int>(state.range(0));
    TFrmEditor frame;
    frame.SetProject(std::make_unique<TVLProject>());
    frame.Project->BackgroundMapFileName = file;
    frame.Project->BackgroundMapScale = 100;
    frame.tbMapClick(); // shows the panel at 1:8
    frame.tbMapZoom->setValue(zoom);
    const int side = 10000 >> (zoom - 1);
    QImage view(150, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        // Shown anew each time: the picture kept would be shown already.
        frame.Image1->Clear();
        frame.SetMap();
        frame.Image1->render(&view, QPoint(), QRegion(side - 150, side - 400, 150, 400));
    }
    if (frame.Image1->width() != side)
        state.SkipWithError("the picture was not shown at the zoom's scale");
}
BENCHMARK(BM_ShowHugeJpegAtZoom)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// The largest picture the dialog writes (131 km at 500 pixels per km,
// 65,500 pixels a side, about 600 MB), made once.
std::string LargestJpeg()
{
    static const std::string file = GridJpeg("largest.jpg", 131, 131, 500);
    return file;
}

// Shows the largest picture at a zoom (1 to 4: 1:1 to 1:8), scrolled to
// its bottom; each iteration is one page step upwards in a view of the map
// panel's size (a new part is decoded for each). The showing itself (the
// first read through the file) is counted apart, as "show s".
void BM_PageStepAtTheBottomOfTheLargest(benchmark::State& state)
{
    const std::string file = LargestJpeg();
    if (file.empty()) {
        state.SkipWithError("the picture was not written");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    TFrmEditor frame;
    frame.SetProject(std::make_unique<TVLProject>());
    frame.Project->BackgroundMapFileName = file;
    frame.Project->BackgroundMapScale = 200;
    const auto start = std::chrono::steady_clock::now();
    frame.tbMapClick(); // shows the panel at 1:8
    frame.tbMapZoom->setValue(zoom);
    const int side = frame.Image1->height();
    QImage view(150, 400, QImage::Format_RGB32);
    frame.Image1->render(&view, QPoint(), QRegion(side - 150, side - 400, 150, 400));
    state.counters["show s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (side != (65500 + (1 << (zoom - 1)) - 1) >> (zoom - 1)) {
        state.SkipWithError("the picture was not shown at the zoom's scale");
        return;
    }
    int top = side - 400;
    for (auto _ : state) {
        top = top >= 800 ? top - 400 : side - 400;
        frame.Image1->render(&view, QPoint(), QRegion(side - 150, top, 150, 400));
    }
}
BENCHMARK(BM_PageStepAtTheBottomOfTheLargest)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->Iterations(10);

// A progressive JPEG of side by side pixels: the grid of a picture at 250
// pixels per km, with some noise as a photograph has. It is written by a
// child process, since the encoder holds the whole picture, and that
// memory is not the viewer's.
std::string ProgressiveJpeg(const char* name, int side)
{
    const fs::path path = BenchFolder() / name;
    const pid_t child = ::fork();
    if (child == 0) {
        const TGridMapLines grid(side / 250, side / 250, 250);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, out);
        info.image_width = static_cast<JDIMENSION>(grid.Width());
        info.image_height = static_cast<JDIMENSION>(grid.Height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 80, TRUE);
        jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        std::vector<unsigned char> line(static_cast<std::size_t>(grid.Width()) * 3);
        unsigned noise = 1;
        for (int y = 0; y < grid.Height(); ++y) {
            grid.Line(y, line.data());
            for (unsigned char& c : line) {
                noise = noise * 1103515245u + 12345u;
                c = static_cast<unsigned char>(std::clamp(c + static_cast<int>(noise >> 28) - 8, 0, 255));
            }
            JSAMPROW row = line.data();
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        std::fclose(out);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0)
        return std::string();
    return path.string();
}

// An editor frame with the map panel shown at 1:8 on a project whose
// picture is file.
std::unique_ptr<TFrmEditor> MapShowing(const std::string& file)
{
    auto frame = std::make_unique<TFrmEditor>();
    frame->SetProject(std::make_unique<TVLProject>());
    frame->Project->BackgroundMapFileName = file;
    frame->Project->BackgroundMapScale = 400;
    frame->tbMapClick();
    return frame;
}

double PeakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Shows an 8000 pixel square progressive picture at 1:8 in a view of the map
// panel's size at its top, then turns the mouse wheel by eight notches
// downwards (60 pixels each, three steps of the scroll box), painting the
// view after each, as the map panel does.
void BM_WheelNotchesOverAProgressivePicture(benchmark::State& state)
{
    static const std::string file = ProgressiveJpeg("progressive8000.jpg", 8000);
    if (file.empty()) {
        state.SkipWithError("the picture was not written");
        return;
    }
    QImage view(150, 400, QImage::Format_RGB32);
    bool shown = true;
    for (auto _ : state) {
        const auto frame = MapShowing(file);
        shown = shown && frame->Image1->height() == 1000;
        for (int notch = 0; notch <= 8; ++notch)
            frame->Image1->render(&view, QPoint(), QRegion(0, notch * 60, 150, 400));
    }
    if (!shown)
        state.SkipWithError("the picture was not shown at 1:8");
}
BENCHMARK(BM_WheelNotchesOverAProgressivePicture)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shows a 20,000 pixel square progressive picture at 1:8 (or is told why
// it is not shown) and paints a view of it; "peak MB" is the process's.
void BM_ShowALargeProgressivePicture(benchmark::State& state)
{
    static const std::string file = ProgressiveJpeg("progressive20000.jpg", 20000);
    if (file.empty()) {
        state.SkipWithError("the picture was not written");
        return;
    }
    int told = 0;
    TScopedDialogResponder answer([&told](const TDialogRequest&) {
        ++told;
        return TDialogAnswer{mrOk, ""};
    });
    QImage view(150, 400, QImage::Format_RGB32);
    bool shown = false;
    for (auto _ : state) {
        const auto frame = MapShowing(file);
        frame->Image1->render(&view, QPoint(), QRegion(0, 0, 150, 400));
        shown = frame->Image1->height() == 2500;
    }
    state.counters["shown"] = shown ? 1 : 0;
    state.counters["told"] = told;
    state.counters["peak MB"] = PeakMegabytes();
}
BENCHMARK(BM_ShowALargeProgressivePicture)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(BenchFolder());
    return 0;
}
