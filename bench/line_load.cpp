// The program against the simulated supply answering at 2400 baud, for a while:
// every reply field that reached the panel within the collected-text limit
// must be on its display after the decode, and memory must stay flat. The
// program runs in this process on the real port table; a port of the bench
// sees each receive read of the poll tick. Prints "name value" lines.
//   line_load SECONDS
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "in_process.h"
#include "link/posix_comm_port.h"
#include "panel/zeltrik.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"
#include "readings/reading_table.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

using protocol::kFields;

// Where each reply field is drawn, in protocol::kFields order.
constexpr std::array<int, protocol::kFieldCount> kFieldControl = [] {
    std::array<int, protocol::kFieldCount> controls{};
    for (std::size_t f = 0; f < protocol::kFieldCount; ++f)
        controls[f] = kReadings[ReadingOfField(static_cast<protocol::FieldIndex>(f))].display;
    return controls;
}();

struct Lamp {
    int id;
    bool decode::Status::*flag;
    bool litWhenSet;
};
constexpr Lamp kStatusLamps[] = {
    {kIdLampOff, &decode::Status::output, false},       {kIdLampOn, &decode::Status::output, true},
    {kIdLampOvertemp, &decode::Status::overtemp, true}, {kIdLampFine, &decode::Status::fine, true},
    {kIdLampRemote, &decode::Status::remote, true},     {kIdLampLocked, &decode::Status::locked, true},
};

// Reply fields in text: every reply starts with its tag, and nothing else in a
// reply is a letter.
std::size_t TagsIn(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return c == protocol::kStatusTag ||
               std::any_of(kFields.begin(), kFields.end(), [c](const auto& f) { return f.tag == c; });
    }));
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The text each display last painted: what is on the screen. A display that
// is given the text it shows already is not painted again.
class PaintedText : public QObject {
public:
    std::map<QObject*, std::string> text;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) text[watched] = GetDrawnText(static_cast<QWidget*>(watched)).text;
        return QObject::eventFilter(watched, event);
    }
};

struct Counts {
    std::size_t arrived = 0;    // fields in the bytes the panel read
    std::size_t overLimit = 0;  // fields in text dropped past the collected-text limit
    std::size_t inLimit = 0;    // fields in the text of a decode that was checked
    std::size_t shown = 0;      // of those, fields the panel showed after the decode
    std::size_t cycles = 0;     // decodes checked
};

// Sees every receive read the poll tick makes. On the decoding tick it works
// out the text the decode is about to search from the program's own collected
// text; on the next read it checks what the decode showed.
class WatchedPort : public PosixCommPort {
public:
    Counts counts;
    PaintedText painted;
    std::function<HWND(int)> control;
    std::function<const supply::SupplySession&()> session;

    int ReadComm(int id, char* buffer, int size) override {
        const int count = PosixCommPort::ReadComm(id, buffer, size);
        const std::string_view bytes(buffer, static_cast<std::size_t>(std::max(count, 0)));
        if (pending_) Check(*pending_);
        pending_.reset();
        counts.arrived += TagsIn(bytes);
        std::string text = session().RxDataBuf;
        if (!bytes.empty()) {
            if (text.size() + bytes.size() > decode::kMaxCollected) counts.overLimit += TagsIn(text) + TagsIn(bytes);
            decode::AppendReceived(text, bytes);
        }
        if (session().CycleDone != 0) {
            pending_ = decode::DecodeCycle(text);
        }
        return count;
    }

private:
    void Check(const decode::CycleReply& reply) {
        ++counts.cycles;
        // A later field on the same display is drawn over an earlier one.
        std::map<int, std::string> expected;
        for (std::size_t f = 0; f < kFields.size(); ++f)
            if (reply.fields[f]) expected[kFieldControl[f]] = *reply.fields[f];
        for (std::size_t f = 0; f < kFields.size(); ++f) {
            if (!reply.fields[f]) continue;
            ++counts.inLimit;
            HWND display = control(kFieldControl[f]);
            const std::string& want = expected[kFieldControl[f]];
            if (GetDrawnText(display).text == want && painted.text[display] == want) ++counts.shown;
        }
        if (reply.status) {
            ++counts.inLimit;
            const bool lampsRight = std::all_of(std::begin(kStatusLamps), std::end(kStatusLamps), [&](const Lamp& l) {
                return IsWindowEnabled(control(l.id)) == ((*reply.status).*l.flag == l.litWhenSet);
            });
            if (lampsRight) ++counts.shown;
        }
    }

    std::optional<decode::CycleReply> pending_;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const qint64 firstSampleMs = std::min(10'000, seconds * 500);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QTemporaryDir simDir;
    const QString log = simDir.path() + "/sim.log";
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(SUPPLY_SIM_PATH, {"--baud", "2400", "--log", log, "--state", simDir.path() + "/supply.state"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "line_load: supply-sim did not start\n");
        return 1;
    }
    qputenv("ZELTRIK_COM2", sim.readLine().trimmed());

    WatchedPort port;
    InProcessPanel panel(port);
    port.control = [&panel](int id) { return panel.Control(id); };
    port.session = [&panel]() -> const supply::SupplySession& { return panel.Session(); };
    QElapsedTimer running;
    long firstKb = 0, lastKb = 0;
    const bool ran = panel.Run(
        {
            {[] { return true; },
             [&] {
                 for (int id : kFieldControl) panel.Control(id)->installEventFilter(&port.painted);
                 running.start();
             }},
            {[&] { return running.elapsed() >= firstSampleMs; }, [&] { firstKb = ResidentKb(); }},
            {[&] { return running.elapsed() >= seconds * 1000LL; }, [&] { lastKb = ResidentKb(); }},
        },
        seconds * 1000 + 5000);
    sim.terminate();
    sim.waitForFinished(3000);
    if (!ran) {
        std::fprintf(stderr, "line_load: the run did not finish\n");
        return 1;
    }

    std::size_t replies = 0;
    std::ifstream in(log.toStdString());
    for (std::string line; std::getline(in, line);) {
        const std::string received = line.substr(line.find(' ') + 1);
        replies += std::count(protocol::kQueries.begin(), protocol::kQueries.end(), received);
    }

    const Counts& c = port.counts;
    std::printf("load_seconds %d\n", seconds);
    std::printf("load_cycles %zu\n", c.cycles);
    std::printf("load_sim_replies %zu\n", replies);
    std::printf("load_fields_arrived %zu\n", c.arrived);
    std::printf("load_fields_over_limit %zu\n", c.overLimit);
    std::printf("load_fields_in_limit %zu\n", c.inLimit);
    std::printf("load_fields_shown %zu\n", c.shown);
    std::printf("load_rss_first_kb %ld\n", firstKb);
    std::printf("load_rss_end_kb %ld\n", lastKb);
    return 0;
}
