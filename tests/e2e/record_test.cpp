// --record against the simulated supply: the rows hold what it sent.
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/sim_process.h"
#include "readings/panel_snapshot.h"
#include "supply_model.h"

namespace {

// Keeps empty parts: "a,,b" cut at "," gives "a", "" and "b", and text that ends in the separator
// gives a last empty part. Empty text gives one empty part, so the result is never empty. The
// separator must not be empty, or start would never move on.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + separator.size())
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The finished rows of the file, each cut into its fields.
std::vector<std::vector<std::string>> Rows(const QString& path, std::string* header) {
    // The test polls this while the program may not have made the file yet: the stream then yields
    // nothing, Split returns one empty part, and pop_back leaves no rows.
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines = Split(text, "\r\n");
    lines.pop_back();  // after the last line end: empty, or a row still being written
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 && header) *header = lines[0];
        if (i > 0) rows.push_back(Split(lines[i], ","));
    }
    return rows;
}

// What the simulator answers, started as the test starts it: the field after the tag.
std::array<std::string, kReadingCount> SentReadings() {
    sim::SupplyModel model{sim::PowerOn{}};
    std::array<std::string, kReadingCount> sent;
    const char* queries = "VAWUIPBD";  // in the order of the reading columns
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string reply = model.Handle(std::string(1, queries[i]));
        // Cuts off the tag in front and the last two characters: of an 8-character reply,
        // characters 1 to 5 stay, such as 12.00.
        sent[i] = reply.substr(1, reply.size() - 3);
    }
    return sent;
}

// Field 0 is the time and 9 to 14 are the flags, so the eight readings are fields 1 to 8; one left
// empty makes the row incomplete.
bool Complete(const std::vector<std::string>& row) {
    if (row.size() != 15) return false;
    for (std::size_t i = 1; i <= 8; ++i)
        if (row[i].empty()) return false;
    return true;
}

TEST(RecordRun, RowsHoldTheValuesTheSimulatorSent) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    const QString file = dir.path() + "/readings.csv";
    // The relative name after --record lands in dir because the program's working directory is set
    // to it, so file names the same path.
    RunPanelBinaryUntil(dir.path(), sim.Device(),
                        [&] {
                            int complete = 0;
                            for (const auto& row : Rows(file, nullptr)) complete += Complete(row) ? 1 : 0;
                            return complete >= 3;
                        },
                        {"--record", "readings.csv"});

    std::string header;
    const auto rows = Rows(file, &header);
    EXPECT_EQ(header,
              "time,voltage_V,current_A,power_W,voltage_limit_V,current_limit_A,power_limit_W,margin_plus_pct,"
              "margin_minus_pct,output_on,overtemp,fine,remote,locked,online");
    const auto sent = SentReadings();
    EXPECT_EQ(sent[0], "12.00") << "the simulator's own start";
    const QRegularExpression isoTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    int complete = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 15u);
        EXPECT_TRUE(isoTime.match(QString::fromStdString(row[0])).hasMatch()) << row[0];
        // Rows not marked online have had their width and time checked above, but their values are
        // not compared.
        if (row[14] != "1") continue;
        // Reading i stands in column i + 1, after the time.
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (!row[i + 1].empty()) {
                EXPECT_EQ(row[i + 1], sent[i]) << "column " << i + 1;
            }
        if (!Complete(row)) continue;
        ++complete;
        // The simulator starts in remote with its output on: F100010.
        EXPECT_EQ(std::vector<std::string>(row.begin() + 9, row.end()),
                  (std::vector<std::string>{"1", "0", "0", "1", "0", "1"}));
    }
    // Without this floor, a file with no complete row would pass the loop unnoticed.
    EXPECT_GE(complete, 3);
}

}  // namespace
