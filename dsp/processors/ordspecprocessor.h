#pragma once
// Spectra over shaft orders: the order spectrum of one channel takes the
// windowed spectrum of the order analyzer's resampled block, so its
// abscissa runs in orders with a step of 1 / N (N revolutions per block);
// the order time record is the resampled block itself, one block of N
// revolutions per record, lined up with the shaft angle.

#include "dsp/averagers.h"
#include "dsp/avgspec.h"
#include "dsp/bands.h"
#include "dsp/processors/dependentprocessor.h"
#include "dsp/processors/ordanalyzer.h"
#include "dsp/signal.h"

#include <memory>
#include <vector>

namespace SignalAnalysis
{

// Revolutions per block of an order spectrum of `lines` lines up to order
// `orders`: the largest power of two not above lines / orders, kept within
// 4 … 4096.
int order_spectrum_revolutions(int lines, double orders);

// The unit conversion of one order line at angular frequency w (rad/s):
// the amplitude ÷ w per integration (t > 0), × w per differentiation, left
// as it is when w^|t| is below 1e-15; the complex line turned by 90° each
// time, −90° per integration (+90° with "angles counting").
void convert_order_line(double& amplitude, double& re, double& im, double w, int t);
// The amplitudes of an averager's minimum or maximum powers (one per line
// of `out`): √power × scale, converted like the averaged lines with line i
// at f0 + i·df (Hz).
void envelope_amplitudes(const std::vector<double>& powers, std::vector<double>& out, double scale, double f0,
                         double df, int t);

class DataProcessorOrdSpecNew : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    // Registers the windowed spectrum at the master (made for this cell's
    // channel, fmax and revolutions); false without one.
    bool SetDependencyInput(DataProcessorOrdAnalyzer* master);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }
    // Of the last reading, per line (order i / N).
    const std::vector<double>& Amplitude() const { return amplitude_; }
    // The overall value of the lines.
    void StoreResult(ProcessorOutput& out) override;
    // The amplitudes of the last reading as a spectrum in hertz at the
    // speed of its last block (line i at i · speed / N), so that the
    // harmonics of that speed fall on the orders; energies are divided by
    // the window's energy factor. In orders while no block had a speed.
    // Throws std::runtime_error before SetDependencyInput.
    const Signal& GetSignal() const;

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    const OrderSpectrumResult* result_ = nullptr;
    const double* speed_ = nullptr;
    std::unique_ptr<AvgSpec> averager_;
    int lines_ = 0;
    int averages_ = 1;
    // Hz, 0: none. The lines below the cell's lowest frequency and, when
    // the cell's fmax is not one of the standard ranges the blocks are
    // resampled for, the lines above it show 0.
    double lowLimit_ = 0.0;
    double highLimit_ = 0.0;
    std::vector<double> amplitude_;
    // Complex lines (re, im pairs) whose phases are shown: the sums of the
    // averaged readings, turned by the unit conversion.
    std::vector<double> sums_;
    std::vector<double> lineTransform_;
    std::vector<double> minimum_, maximum_; // envelopes of a time-limited reading
    AbscissaRecord abscissa_;
    std::unique_ptr<Signal> signal_; // over amplitude_ and abscissa_
};

class DataProcessorOrdTime : public DataProcessorDependent
{
  public:
    using DataProcessorDependent::DataProcessorDependent;

    bool SetDependencyInput(DataProcessorOrdAnalyzer* master);
    bool SetDependencyInput(ProcessorProvider& module, std::vector<CString>& errors) override;
    unsigned GetScalarCount() const override { return 1; }
    // √(Σ v² ÷ L) of the block.
    void StoreResult(ProcessorOutput& out) override
    {
        const std::complex<double> scalar(result_ ? rms(result_->samples, result_->count) : 0.0, 0.0);
        out.SetScalarValues(&scalar, 1);
    }

  protected:
    void Restart() override;
    void ComputeFromInputs() override;

  private:
    const OrderSpectrumResult* result_ = nullptr;
    std::vector<uint8_t> marks_;
};

} // namespace SignalAnalysis
