// The simulated supply as a child process on a real pseudo-terminal, and the
// lines it logged.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

struct LoggedLine {
    long ms;
    std::string line;
};

class SimProcess {
public:
    explicit SimProcess(const QString& dir, const QString& name = "sim", const QStringList& extra = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const QString& Device() const { return device_; }
    std::vector<LoggedLine> Log() const;
    // The logged lines that are poll queries, in order.
    std::vector<LoggedLine> Queries() const;
    // What the supply was sent besides the poll's queries, in order.
    std::vector<std::string> Commands() const;

private:
    QProcess process_;
    QString device_;
    QString log_;
};

// Serves Qt events until done() holds or timeoutMs passes; done()'s last answer.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Starts the built program, headless, in its own working directory, with its
// COM2 on device.
void StartPanelBinary(QProcess& panel, const QString& dir, const QString& device, const QStringList& arguments = {});

// The built program as StartPanelBinary starts it, until done() holds (at most
// 8 s); then it is stopped.
void RunPanelBinaryUntil(const QString& dir, const QString& device, const std::function<bool()>& done,
                         const QStringList& arguments = {});
