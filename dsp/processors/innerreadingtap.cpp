#include "dsp/processors/innerreadingtap.h"

namespace SignalAnalysis
{

void InnerReadingTap::Lock()
{
    if (downstream)
        downstream->Lock();
}

void InnerReadingTap::Unlock()
{
    if (downstream)
        downstream->Unlock();
}

void InnerReadingTap::SetAbscissa(int lines, double lineSpacing, double x0)
{
    if (downstream)
        downstream->SetAbscissa(lines, lineSpacing, x0);
}

void InnerReadingTap::SetSpectrum(const double* amplitude, const double* transform, int lines)
{
    if (downstream)
        downstream->SetSpectrum(amplitude, transform, lines);
}

void InnerReadingTap::SetTimeRecord(const double* samples, const uint8_t* marks, int n)
{
    if (downstream)
        downstream->SetTimeRecord(samples, marks, n);
}

void InnerReadingTap::SetValue(double v, double raw)
{
    value = v;
    if (downstream)
        downstream->SetValue(v, raw);
}

void InnerReadingTap::SetRecordValues(const double* values, int n)
{
    if (downstream)
        downstream->SetRecordValues(values, n);
}

void InnerReadingTap::StoreReading(const ReadingHeader& header, bool complete, bool forced)
{
    if (complete) {
        status = header.status;
        speed = header.speed;
        ++completed;
    }
    if (downstream)
        downstream->StoreReading(header, complete, forced);
}

} // namespace SignalAnalysis
