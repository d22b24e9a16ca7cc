// The editing session on the largest project (255 pictures of 255 organs):
// what one recorded edit costs, and a picture moved and taken back.
#include "BenchProject.h"
#include "core/model/Editing.h"
#include "core/model/Organs.h"
#include "core/session/EditSession.h"
#include "core/session/PictureOrder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<grix::CProject> largestProject() {
    auto p = std::make_unique<grix::CProject>();
    p->initialise();
    grix::bench::activateWideScreen(*p, 8);
    grix::bench::activatePlc(*p);
    for (int pic = 1; pic <= grix::kMaxPictures; ++pic) {
        if (pic > 1)
            p->addPicture(pic - 1);
        for (int i = 0; i < grix::kMaxOrgans; ++i)
            p->newOrgan(i % grix::kOrganTypeCount, i % 400, i % 140);
        p->commitPicture();
    }
    p->switchPicture(1);
    return p;
}

// One organ nudged and recorded as a step: the cost of every edit.
void BM_RecordOrganEdit(benchmark::State &state) {
    auto p = largestProject();
    grix::EditSession session(*p);
    grix::setSelected(p->current()[1], true);
    p->selectedCount = 1;
    const grix::BitmapList none;
    int d = 1;
    for (auto _ : state) {
        grix::nudgeX(*p, none, d);
        d = -d;
        benchmark::DoNotOptimize(session.record("移动元件", grix::kOrgansChanged));
    }
}
BENCHMARK(BM_RecordOrganEdit)->Unit(benchmark::kMicrosecond);

// The first picture moved to the end (every jump followed) and recorded,
// then undone.
void BM_MovePictureAndUndo(benchmark::State &state) {
    auto p = largestProject();
    grix::EditSession session(*p);
    for (auto _ : state) {
        const grix::PictureListEdit edit = grix::movePicture(*p, 1, grix::kMaxPictures);
        session.record("移动画面", grix::kPictureListChanged, grix::EditScope::AllPictures, edit.origin);
        session.undo();
    }
}
BENCHMARK(BM_MovePictureAndUndo)->Unit(benchmark::kMillisecond);

} // namespace
