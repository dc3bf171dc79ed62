/*
 * Derives from the wideband level of one channel how far greasing has got, and keeps that
 * channel's spectrum beside it. Configure creates both buffers and resets; after that each Update
 * takes a new level record, and the first positive level becomes the reference. Ratio and State
 * compute their answers from the stored levels and change nothing. newRecord is raised here, and
 * lowering it is left to the reader.
 */
#include "modules/unguo/unguomeasurement.h"

#include "core/base/units.h"
#include "model/buffer/bufferproject.h"
#include "model/buffer/databuffer_kinds.h"

#include <mutex>

namespace
{

std::unique_ptr<k7700::DataBuffer> buffer_of(const k7700::DataCellTypeParam& cell, int32_t id,
                                             const wchar_t* name)
{
    k7700::MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam = cell;
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

} // namespace

k7700::DataCellTypeParam UnguoMeasurement::LevelCell(uint8_t channel)
{
    k7700::DataCellTypeParam cell;
    cell.SetType(k7700::DT_WIDEBAND, 0, true);
    cell.SetChannel(&channel);
    cell.SetUnit(&k7700::units::gAcc);
    k7700::WidebandParams& p = cell.params.wideband;
    p.fmin = 500.0f;
    p.samples = 65536;
    p.avgnum = 1;
    p.fmax = 25600.0f;
    return cell;
}

k7700::DataCellTypeParam UnguoMeasurement::SpectrumCell(uint8_t channel)
{
    k7700::DataCellTypeParam cell;
    cell.SetType(k7700::DT_SPEC, 0, true);
    cell.SetChannel(&channel);
    cell.SetUnit(&k7700::units::gAcc);
    k7700::SpecParams& p = cell.params.spec;
    p.fmin = 10.0f;
    p.fmax = 25600.0f;
    p.lines = 25600;
    p.avgnum = 1;
    return cell;
}

void UnguoMeasurement::Configure(uint8_t ch)
{
    channel = ch;
    level = buffer_of(LevelCell(ch), 1, L"level");
    spectrum = buffer_of(SpectrumCell(ch), 2, L"spectrum");
    Reset();
}

void UnguoMeasurement::Reset()
{
    lastRecordTime = sys::FILETIME{};
    // Raised so that a display also redraws for the emptied measurement.
    newRecord = true;
    levelValid = false;
    initialLevel = 0.0;
    currentLevel = 0.0;
    for (k7700::DataBuffer* b : {level.get(), spectrum.get()})
        if (b) {
            std::lock_guard<sys::CriticalSection> guard(b->GetLock());
            b->Clear();
        }
}

void UnguoMeasurement::GetBuffers(std::vector<k7700::DataBuffer*>& list) const
{
    list.clear();
    if (level)
        list.push_back(level.get());
    if (spectrum)
        list.push_back(spectrum.get());
}

void UnguoMeasurement::Update()
{
    if (!level || !level->GetRecordTimeIfDifferent(lastRecordTime))
        return;
    newRecord = true;
    {
        std::lock_guard<sys::CriticalSection> guard(level->GetLock());
        // A buffer of another kind gives null here and is handled like a lost record.
        auto* values = dynamic_cast<k7700::DataBufferStatic*>(level.get());
        if (values && level->hasRecord) {
            levelValid = true;
            currentLevel = values->value;
        } else {
            // A lost record: the next valid level is the new reference.
            levelValid = false;
            initialLevel = 0.0;
            currentLevel = 0.0;
        }
    }
    // A level of 0 cannot serve as reference, so the next one is tried: 0, 4, 1 gives the
    // reference 4 and a ratio of 25. The negated test catches NaN too.
    if (!(initialLevel > 0.0))
        initialLevel = currentLevel;
}

double UnguoMeasurement::Ratio() const
{
    if (!levelValid || !(initialLevel > 0.0))
        return 0.0;
    return currentLevel / initialLevel * 100.0;
}

UnguoState UnguoMeasurement::State(bool measuring) const
{
    if (!measuring)
        return UnguoState::Static;
    // Tested before the level limit, since an invalid level is stored as 0 and would pass for
    // Greased.
    if (!levelValid)
        return UnguoState::None;
    // The absolute limit goes before the ratio: a start at 0.2 g has a ratio of 100 but needs no
    // grease.
    if (currentLevel < kGreasedLevel || !(initialLevel > 0.0))
        return UnguoState::Greased;
    const double ratio = Ratio();
    // The limits lie just below two thirds and one third, so 2 g of an initial 3 g, 66.667 per
    // cent, already counts as fast.
    if (ratio > kFastAbove)
        return UnguoState::GreaseFast;
    if (ratio > kSlowAbove)
        return UnguoState::Grease;
    return UnguoState::Greased;
}
