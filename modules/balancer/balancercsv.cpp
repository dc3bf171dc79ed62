// The semicolon-separated report of a balancer project.

#include <locale>
#include <ostream>

#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "modules/balancer/projectbalancer.h"

namespace k7700
{

namespace
{

std::string unit_text(const Unit& unit)
{
    // A unit without text becomes "-", so its column is never empty.
    const std::string text = unit.IsNone() ? std::string() : unit.ToStringA();
    return text.empty() ? "-" : text;
}

// Writes groups of report columns to a stream it does not own. The methods put semicolons between
// their columns but none after the last one, so the caller adds the separator or the line end.
class CsvWriter
{
  public:
    CsvWriter(std::ostream& out, bool againstRotation) : out_(out), against_(againstRotation)
    {
        // The classic locale keeps the decimal point and leaves out digit grouping whatever the
        // program's language. With no float format set, precision 4 means four significant digits:
        // 1234.56 is written as 1235 and 0.123456 as 0.1235. The settings stay on the caller's
        // stream after the report.
        out_.imbue(std::locale::classic());
        out_.unsetf(std::ios::floatfield);
        out_.precision(4);
    }

    void Number(double x)
    {
        if (is_defined(x))
            out_ << x;
        else
            out_ << '-';
    }
    // Q: 0 or no value as "-", else converted; then the unit.
    void Quantity(double x, const Unit& from, const Unit& to)
    {
        // Zero is tested before the conversion, so a unit with an offset cannot turn an unset
        // quantity into a number.
        if (!is_defined(x) || x == 0.0) {
            out_ << '-';
        } else {
            double factor = 1.0;
            double offset = 0.0;
            if (!unit_conversion(&from, &to, factor, offset)) {
                factor = 1.0;
                offset = 0.0;
            }
            // With a factor of 60 and an offset of 0, a speed of 50 Hz is written as 3000.
            out_ << factor * x + offset;
        }
        out_ << ';' << unit_text(to);
    }
    // AP: amplitude; unit [detection]; phase; degree sign and direction.
    void AmpPhase(double amplitude, double phase, const Unit& unit, uint32_t detection)
    {
        // Fills four columns. Amplitude 2.5 with detection 3 and phase 90 gives 2.5, the unit
        // followed by RMS, 90, and the degree sign with the direction.
        Number(amplitude);
        out_ << ';' << unit_text(unit);
        static const char* const kDetections[] = {nullptr, "0P", "PP", "RMS"};
        // Weights and dynamic factors pass 0 and get no detection text. The test also keeps the
        // null entry of the table from being written.
        if (detection >= 1 && detection <= 3)
            out_ << ' ' << kDetections[detection];
        out_ << ';';
        Number(phase);
        out_ << ';' << '\xB0' << Direction();
    }
    // CP: mass; unit; position; direction.
    void MassPosition(double mass, int position, const Unit& unit)
    {
        Number(mass);
        out_ << ';' << unit_text(unit) << ';' << position << ';' << Direction();
    }
    const char* Direction() const { return against_ ? "ar" : "wr"; }
    std::ostream& out() { return out_; }

  private:
    std::ostream& out_;
    bool against_;
};

} // namespace

// Writes the settings first and then a section for each run up to the last complete one, with
// every label taken from keys. Missing values become "-" and their lines stay, so the settings
// part has the same lines for a given number of planes.
void ProjectBalancer::WriteCsvReport(std::ostream& stream, const std::string& dateText,
                                     const BalancerCsvKeys& keys) const
{
    const BalancerRecord& rec = record_;
    CsvWriter w(stream, rec.angles_against_rotation != 0);
    std::ostream& out = w.out();
    const int planes = GetPlaneCount();
    auto planeLabel = [&](int i) { out << keys.plane << ' ' << i + 1 << ';'; };
    auto pointLabel = [&](int j) { out << keys.point << ' ' << static_cast<char>('A' + j) << ';'; };

    out << keys.name << ';' << to_utf8(name_) << '\n';
    out << keys.dateTime << ';' << dateText << '\n';
    out << keys.planes << ';' << planes << '\n';
    out << keys.operatingSpeed << ';';
    w.Quantity(rec.operating_speed, units::Hz, rec.speed_unit);
    out << '\n' << keys.balancingSpeed << ';';
    w.Quantity(rec.balancing_speed, units::Hz, rec.speed_unit);
    out << '\n' << keys.rotorMass << ';';
    w.Quantity(rec.rotor_mass, units::kg, rec.rotor_mass_unit);
    out << '\n' << keys.correctionRadius << '\n';
    for (int i = 0; i < planes; ++i) {
        planeLabel(i);
        w.Quantity(GetPlaneRadius(i), units::mm, rec.radius_unit);
        out << '\n';
    }
    out << keys.qualityGrade << ';';
    // A grade of 0 means that none is set. It is turned into the undefined value so that Number
    // writes "-".
    w.Number(rec.quality_grade != 0.0 ? rec.quality_grade : undef_value());
    out << '\n' << keys.permissibleUnbalance << ';';
    const double permissible = GetPermissibleUnbalance(0, 0);
    w.Number(permissible != 0.0 ? permissible : undef_value());
    out << ';' << unit_text(rec.unbalance_unit) << '\n';
    out << keys.removeTrialWeight << '\n';
    for (int i = 0; i < planes; ++i) {
        planeLabel(i);
        // The line answers whether the trial weight is removed, so a kept weight gives 0 and a
        // removed one 1. "-" means that the plane has no trial weight.
        if (!HasTrialWeight(i))
            out << '-';
        else
            out << (KeepsTrialWeight(i) ? 0 : 1);
        out << '\n';
    }
    out << keys.components << '\n';
    for (int i = 0; i < planes; ++i) {
        planeLabel(i);
        // The argument is true for the second plane only. Counts of 2 or less are written as "-".
        const int n = ComponentsOf(i == 1);
        if (n > 2)
            out << n;
        else
            out << '-';
        out << '\n';
    }
    for (int t = 1; t <= planes; ++t) {
        for (int j = 0; j < planes; ++j) {
            // The label counts trial and point from 1 while the call counts from 0: df12 comes
            // from GetDynamicFactor(0, 1). Both values start undefined, so a factor that is not
            // known appears as "-".
            out << "df" << t << j + 1 << ';';
            double a = undef_value();
            double ph = undef_value();
            GetDynamicFactor(t - 1, j, a, ph);
            w.AmpPhase(a, ph, units::None, 0);
            out << '\n';
        }
    }

    // Run 0 is the initial run, the next runs are one trial run per plane, and the rest are
    // correction runs. With two planes, runs 1 and 2 are trial runs and run 3 is correction run 1.
    for (int n = 0; n <= GetLastCompleteRun(); ++n) {
        if (n == 0) {
            out << keys.initialRun << '\n';
        } else if (n <= planes) {
            // Trial run n carries the weight of plane n, which has index n - 1.
            double mass = 0.0;
            double angle = 0.0;
            GetTrialWeight(n - 1, mass, angle);
            out << keys.trialWeight << ' ' << n << ';';
            w.AmpPhase(mass, angle, rec.mass_unit, 0);
            out << '\n' << keys.trialRun << ' ' << n << '\n';
        } else {
            out << keys.correctionRun << ' ' << n - planes << '\n';
        }
        for (int j = 0; j < planes; ++j) {
            pointLabel(j);
            double a = 0.0;
            double ph = 0.0;
            double s = 0.0;
            if (GetReadout(n, j, a, ph, s))
                w.AmpPhase(a, ph, rec.amplitude_unit, rec.EffectiveDetection());
            else
                out << '-';
            out << '\n';
        }
        const BalancerRunEntry* first = GetEntry(n, 0);
        // The unbalance and the correction weights need the initial run and all trial runs, so
        // they start at run number planes. An undefined mass in the first entry means that there
        // is no correction to report.
        if (n < planes || first == nullptr || !is_defined(first->correction_mass))
            continue;
        double quality = undef_value();
        double unbalance = undef_value();
        GetUnbalanceAndQuality(n, quality, unbalance);
        // With two planes, run 2 gives the initial unbalance and correction weight 1; run 3 gives
        // the residual unbalance and correction weight 2.
        out << (n == planes ? keys.initialUnbalance : keys.residualUnbalance) << ';';
        w.Number(unbalance);
        out << ';' << unit_text(rec.unbalance_unit) << ';';
        w.Number(quality);
        // The verdict needs both a quality and a grade, and without them the column is left out. A
        // quality equal to the grade is within it: 6.3 against 6.3 passes.
        if (is_defined(quality) && rec.quality_grade > 0.0)
            out << ';' << (rec.quality_grade >= quality ? keys.withinGrade : keys.outsideGrade);
        out << '\n' << keys.correctionWeight << ' ' << n - planes + 1 << '\n';
        for (int i = 0; i < planes; ++i) {
            planeLabel(i);
            BalancerCorrection c;
            GetCorrection(n, i, c);
            switch (c.kind) {
            case BalancerCorrection::SplitAngles:
                // A split correction puts two groups of four columns on the line, where an unsplit
                // one has a single group.
                w.AmpPhase(c.mass1, c.angle1, rec.mass_unit, 0);
                out << ';';
                w.AmpPhase(c.mass2, c.angle2, rec.mass_unit, 0);
                break;
            case BalancerCorrection::SplitComponents:
                w.MassPosition(c.mass1, c.position1, rec.mass_unit);
                out << ';';
                w.MassPosition(c.mass2, c.position2, rec.mass_unit);
                break;
            default:
                w.AmpPhase(c.mass, c.angle, rec.mass_unit, 0);
                break;
            }
            out << '\n';
        }
    }
}

} // namespace k7700
