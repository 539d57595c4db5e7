/*
 * Puts step results, checks, numbers and durations into short texts. StepLine and ResultText are
 * built from the same two parts, readings and outcome, and leave out a reading that the supply did
 * not send. Readings keep the text they came with, while bounds are formatted from their values.
 */
#include "sequence/run_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace sequence {
namespace {

// The reading's text when the supply sent it, with its unit.
std::string ReadingPart(const std::optional<Reading>& reading, const char* unit) {
    if (!reading || !reading->fromSupply || reading->text.empty()) return {};
    return reading->text + " " + unit;
}

std::string ReadingsPart(const StepResult& result) {
    std::string text = ReadingPart(result.voltage, "V");
    const std::string current = ReadingPart(result.current, "A");
    if (!text.empty() && !current.empty()) text += ' ';
    return text + current;
}

// Only a failure carries its detail: "fail: no reading".
std::string OutcomePart(const StepResult& result) {
    std::string text = OutcomeText(result.outcome);
    if (result.outcome == Outcome::Fail && !result.detail.empty()) text += ": " + result.detail;
    return text;
}

// The unit stands where the value would: 11.5 and 12.5 give "11.5 ≤ V ≤ 12.5", a maximum alone
// gives "V ≤ 12.5".
void AppendBounds(std::string& out, const Bounds& bounds, const char* unit) {
    if (!bounds.IsSet()) return;
    if (!out.empty()) out += ", ";
    if (bounds.min) out += NumberText(*bounds.min) + " ≤ ";
    out += unit;
    if (bounds.max) out += " ≤ " + NumberText(*bounds.max);
}

}  // namespace

std::string StepLine(const StepResult& result, std::size_t stepCount, int repeat) {
    std::string line = "step " + std::to_string(result.step + 1) + "/" + std::to_string(stepCount);
    if (repeat > 1) line += " round " + std::to_string(result.round) + "/" + std::to_string(repeat);
    const std::string readings = ReadingsPart(result);
    if (!readings.empty()) line += " " + readings;
    return line + " " + OutcomePart(result);
}

std::string ResultText(const StepResult& result) {
    const std::string readings = ReadingsPart(result);
    if (result.outcome == Outcome::Pass && !readings.empty()) return OutcomePart(result) + " " + readings;
    return OutcomePart(result);
}

std::string ChecksText(const Step& step) {
    std::string text;
    AppendBounds(text, step.voltageCheck, "V");
    AppendBounds(text, step.currentCheck, "A");
    if (!text.empty() && step.onFail == OnFail::Continue) text += ", on fail continue";
    return text;
}

// Without a format, to_chars writes the shortest digits that read back as the same double, with a
// point in any locale: 5 gives "5". The buffer holds the longest such text, so the error code is
// not looked at.
std::string NumberText(double value) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

std::string DurationText(std::chrono::steady_clock::duration duration) {
    using namespace std::chrono;
    // Rounded up, so 0.2 s shows as 0:00:01 and zero appears only when no time is left; a negative
    // duration counts as zero. 3725 s gives 1:02:05.
    const auto total = duration_cast<seconds>(ceil<seconds>(std::max(duration, steady_clock::duration::zero())));
    const long long s = total.count();
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buffer.data();
}

}  // namespace sequence
