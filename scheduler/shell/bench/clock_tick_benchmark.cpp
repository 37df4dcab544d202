// The cost of one clock tick within a minute: one layer copy and the second hand.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "clock_face.h"
#include "settings_store.h"

namespace {

klw::SettingsForm BenchmarkForm(bool triangleSecondHand) {
    klw::SettingsForm form;
    klw::ClockPalette palette;
    klw::IconPosition position;
    // The path names no file, so the form, palette and position stay at whatever LoadSettings
    // gives without one.
    klw::LoadSettings(form, palette, position, "/nonexistent/KLOCKWRD.INI");
    if (triangleSecondHand) {
        form.SecondLine = 0;
        form.SecondTriangle = 1;
        form.SecondWidth.Position = 3;
    }
    return form;
}

void Tick(benchmark::State& state, bool triangleSecondHand) {
    const klw::SettingsForm form = BenchmarkForm(triangleSecondHand);
    const klw::ClockPalette palette;
    klw::ClockFace face;
    face.SetClientSize(36, 36);
    // This paint saves both layers before timing starts. The loop keeps the same hour and minute,
    // so each timed pass only restores the minute layer and draws the second hand.
    face.PaintClock(form, palette, {10, 8, 0});
    int second = 1;
    for (auto _ : state) {
        face.PaintClock(form, palette, {10, 8, second});
        // Runs through 1 to 59 and back to 1, since 59 % 59 + 1 = 1.
        second = second % 59 + 1;
        benchmark::DoNotOptimize(face.WindowDC().constBits());
    }
    // The one expected save comes from the paint before the loop; another would mean the loop
    // timed more than a plain tick.
    if (face.Counts().minuteLayerSaves != 1) {
        state.SkipWithError("a tick rebuilt the minute layer");
    }
}

void BM_TickLineSecondHand(benchmark::State& state) {
    Tick(state, false);
}
void BM_TickTriangleSecondHand(benchmark::State& state) {
    Tick(state, true);
}

// A full redraw, for comparison: background, three hands and both layers.
void BM_FullRedraw(benchmark::State& state) {
    const klw::SettingsForm form = BenchmarkForm(false);
    const klw::ClockPalette palette;
    klw::ClockFace face;
    face.SetClientSize(36, 36);
    for (auto _ : state) {
        // Without this the unchanged time would take the short path from the second pass on.
        face.ForceFullRedraw();
        face.PaintClock(form, palette, {10, 8, 30});
        benchmark::DoNotOptimize(face.WindowDC().constBits());
    }
}

BENCHMARK(BM_TickLineSecondHand);
BENCHMARK(BM_TickTriangleSecondHand);
BENCHMARK(BM_FullRedraw);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin here, so the variable has to be set earlier; the 0 in that call
    // keeps a value the caller already set.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
