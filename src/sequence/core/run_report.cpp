/*
 * Writes a run as CSV text, one row per event: the start, the recording's name if there is one,
 * the step results and the closing status. Setpoints typed during the run are merged in between
 * the results by the number of results that stood when each was typed. Both lists are walked once,
 * front to back, which works because the run appends to them in time order. The run itself is only
 * read.
 */
#include "sequence/run_report.h"

#include <initializer_list>

#include "csv/csv_field.h"
#include "csv/local_time.h"
#include "sequence/run_texts.h"

namespace sequence {
namespace {

constexpr const char* kLineEnd = "\r\n";

// Empty cells are written too, so each value stays under its own header column.
void AppendRow(std::string& out, std::initializer_list<std::string_view> cells) {
    bool first = true;
    for (const std::string_view cell : cells) {
        if (!first) out += ',';
        first = false;
        csv::AppendField(out, cell);
    }
    out += kLineEnd;
}

// A row that belongs to no step's setpoints: the result and its detail.
void AppendNote(std::string& out, std::string_view round, std::string_view step, std::string_view result,
                std::string_view detail) {
    AppendRow(out, {round, step, "", "", "", "", result, "", "", detail});
}

std::string ReadingText(const std::optional<Reading>& reading) { return reading ? reading->text : std::string(); }

}  // namespace

std::string ReportCsv(const SequenceRun& run, std::chrono::system_clock::time_point started,
                      std::string_view recordingFile) {
    std::string out = std::string(kReportHeader) + kLineEnd;
    AppendNote(out, "", "", "started", IsoLocalTime(started));
    if (!recordingFile.empty()) AppendNote(out, "", "", "recording", recordingFile);
    const std::vector<TypedSetpoint>& typed = run.typedSetpoints();
    auto nextTyped = typed.begin();
    auto appendTypedBefore = [&](std::size_t results) {
        // A setpoint typed when two results stood has resultsBefore 2, so it lands after results 0
        // and 1 and ahead of result 2.
        for (; nextTyped != typed.end() && nextTyped->resultsBefore <= results; ++nextTyped) {
            AppendNote(out, std::to_string(nextTyped->round), std::to_string(nextTyped->step + 1), "typed setpoint",
                       nextTyped->command);
        }
    };
    const std::vector<StepResult>& results = run.results();
    for (std::size_t i = 0; i < results.size(); ++i) {
        appendTypedBefore(i);
        const StepResult& r = results[i];
        const Step& step = run.steps()[r.step];
        AppendRow(out, {std::to_string(r.round), std::to_string(r.step + 1), std::to_string(step.line),
                        NumberText(step.voltage), NumberText(step.current),
                        step.power ? std::to_string(*step.power) : std::string(), OutcomeText(r.outcome),
                        ReadingText(r.voltage), ReadingText(r.current), r.detail});
    }
    // Setpoints typed after the last result, as in a step that was stopped midway, are still left
    // over here.
    appendTypedBefore(results.size());
    AppendNote(out, "", "", "end", run.StatusText());
    return out;
}

}  // namespace sequence
